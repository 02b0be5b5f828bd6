#pragma once
#include <cstdio>
#include <string>
#include <vector>

// Checks a setup script before it is packed and warns on err, as
// "FILE:LINE: warning: ...", about what the installer would silently ignore
// or refuse: lines that are no entry of "appname=", "title=", "icon=" or
// "del=", values over their field's limit, zero bytes inside values, repeated
// single-value keys, "icon=" and "del=" paths that leave the install
// directory (or shortcut names that leave the Start-menu folder), and a
// script without "appname=". Lines are split as the installer splits them.
// Returns false only when strict and at least one warning was given.
// The warnings, one "FILE:LINE: problem" (or "FILE: problem") each.
void LintScript(const std::string& scriptPath, const std::string& bytes,
                std::vector<std::string>& warnings);
bool LintScript(const std::string& scriptPath, const std::string& bytes, bool strict,
                std::FILE* err);
