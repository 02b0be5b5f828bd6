#pragma once

#include <string>

// The full path of the running program, or empty when the system cannot say.
std::string ExecutablePath();
