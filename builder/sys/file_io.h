#pragma once
#include <stdint.h>
#include <functional>
#include <string>
#include <vector>

#include "builder/sys/byte_pieces.h"

// Largest file or package the 32-bit sizes of the format can describe.
const uint64_t kMaxPackageBytes = 0xFFFFFFFFu;

// Reads a whole file. On failure `error` is one line naming the file and the problem.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// Writes the pieces one after the other, wherever they lie (no copy), through
// a temporary file beside `path` and renames it into place, so a failure
// never leaves a half-written file under the final name.
bool WriteFileAtomically(const std::string& path, const std::vector<ByteSpan>& pieces,
                         std::string& error);
// The same for pieces held in vectors.
bool WriteFileAtomically(const std::string& path, const std::vector<std::vector<uint8_t>>& pieces,
                         std::string& error);

// Writes a file, creating the folders above it first.
bool WriteFileCreatingFolders(const std::string& path, const std::vector<uint8_t>& bytes,
                              std::string& error);
bool WriteFileCreatingFolders(const std::string& path, const uint8_t* bytes, size_t n,
                              std::string& error);
// The same for bytes that come in pieces: `produce` hands each to `write`
// in order, and answers false when it stops short (it then sets `error`)
// or when `write` did.
typedef std::function<bool(const uint8_t* bytes, size_t n)> PieceWriter;
bool WriteFileCreatingFolders(const std::string& path,
                              const std::function<bool(const PieceWriter& write)>& produce,
                              std::string& error);
