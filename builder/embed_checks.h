#pragma once
// The checks of embed, shared with setup (which packs and embeds in one go).
#include <stdint.h>

#include <string>
#include <vector>

#include "builder/pe/program_arch.h"

// Before anything is read: the stub and the package are regular files, and
// the output is neither of them. False with a one-line `error`.
bool CheckEmbedPlan(const std::string& stubPath, const std::string& packagePath,
                    const std::string& output, std::string& error);

// The architecture of the setup a stub makes, read from its headers. With
// `archGiven` the stub must be of `arch` (--arch and --stub agree), else
// `arch` becomes the stub's. False with a one-line `error`.
bool CheckStubArch(const std::string& stubPath, bool archGiven, ProgramArch& arch,
                   std::string& error);

// The stub is a tEvo installer (its icon and step dialogs are there).
bool CheckStub(const std::string& stubPath, const std::vector<uint8_t>& stub, std::string& error);

// The installer takes the package (package/package_acceptance.h): it loads
// fully, its checksum matches, it has a script and every path is safe. A
// setup with a package it refuses only shows the installer's damaged message.
// `formats` (when given) gets bit f set for each block format f the
// package's nodes use, and STUB_READS_STREAMED for the streamed form; `uninstaller` (when given) the uninstaller's bytes
// (empty without one).
bool CheckInstallerTakesPackage(const std::string& packagePath, const std::vector<uint8_t>& package,
                                std::string& error, uint32_t* formats = nullptr,
                                std::vector<uint8_t>* uninstaller = nullptr);

// The package's uninstaller (when it is a Windows program) is of the
// stub's architecture: the setup copies it for its own kind of products,
// and a 64-bit one cannot run where a 32-bit setup may.
bool CheckUninstallerArch(const std::string& packagePath, const std::vector<uint8_t>& uninstaller,
                          const std::string& stubPath, const std::vector<uint8_t>& stub,
                          std::string& error);

// The stub reads every block format the package uses (`formats` from
// CheckInstallerTakesPackage).
bool CheckStubReadsFormats(const std::string& stubPath, const std::vector<uint8_t>& stub,
                           uint32_t formats, std::string& error);
