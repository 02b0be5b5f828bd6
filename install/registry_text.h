#pragma once
#include <stdint.h>

// Makes a registry text value of `length` bytes read into buffer (size bytes)
// a terminated text. False when it holds no terminator and no room is left
// for one: such a value was cut by the read and must not be used.
bool TerminateRegistryText(char* buffer, uint32_t size, uint32_t length);
