// Putting the package into the installer stub as its resource "BIN" / 101,
// and reading it back out of a setup program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "builder/sys/byte_pieces.h"

// Finds the resource of the named type "BIN" (any case), id 101, in any
// language (1033 preferred), and copies its bytes into `package`, or the
// package after the image that they locate.
bool ReadPackageFromPE(const std::vector<uint8_t>& file, std::vector<uint8_t>& package,
                       std::string& error);

// True when the bytes start with an MZ header that leads to a PE signature.
bool LooksLikePE(const std::vector<uint8_t>& file);

// Makes a setup program: `stub` with `package` as resource "BIN" / 101 /
// language 1033 (replacing any earlier package), every other resource kept.
// With `afterImage` (the streamed form) the package goes after the image,
// at the end of the file, and the resource holds its locator
// (shared/package_locator.h).
// On failure `error` says what is wrong with the stub, without its name.
// `setup` points at the package's bytes rather than copying them: keep
// them until the setup is written.
// With `asInvoker` (a package for the current user only) the setup's
// manifest asks for the invoker's rights instead of an administrator's;
// without it, a manifest an earlier embed changed so (a setup made into a
// setup again) asks for an administrator's again.
bool EmbedPackage(const std::vector<uint8_t>& stub, ByteSpan package, BytePieces& setup,
                  std::string& error, bool afterImage = false, bool asInvoker = false);
// The same, the setup in one buffer.
bool EmbedPackage(const std::vector<uint8_t>& stub, const std::vector<uint8_t>& package,
                  std::vector<uint8_t>& setup, std::string& error, bool afterImage = false,
                  bool asInvoker = false);

// Makes a program's manifest ask for the invoker's rights instead of an
// administrator's, in place: the manifest's bytes rewritten at the same
// length, the checksum made anew, the rest as it was (the uninstaller of a
// setup for the current user only, which that user must be able to run). A
// program whose manifest asks for no administrator stays as it is. False,
// with `error`, for a signed program: the change would break its signature.
bool AskForInvokersRightsInPlace(std::vector<uint8_t>& program, std::string& error);

// True when `stub` is a tEvo installer: a Windows program carrying the
// resources the installer cannot run without, its icon (102) and its three
// step dialogs (103, 104, 105). Otherwise `error` says what is missing,
// without the file's name.
bool CheckInstallerStub(const std::vector<uint8_t>& stub, std::string& error);

// The block formats a stub reads, bit f for format f: the digits of its
// RCDATA resource 106, and STUB_READS_STREAMED for an "S" there. A stub
// without it (made before the second format) reads format 1 only.
const uint32_t STUB_READS_STREAMED = 1u << 31;
// A "U" there: the stub installs for the current user only when its package
// says so (scope=user). Also what a package asks of the stub.
const uint32_t STUB_READS_USER_SCOPE = 1u << 30;
// A "W" there: the stub reads a package that records its texts' code page
// (a Unicode setup, or an ANSI one made with --codepage), through the wide
// interfaces. Also what such a package asks of the stub.
const uint32_t STUB_READS_CODE_PAGES = 1u << 29;
uint32_t StubBlockFormats(const std::vector<uint8_t>& stub);
