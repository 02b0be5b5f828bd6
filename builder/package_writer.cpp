/*
 * Builds a package in memory: Begin writes the header, each AddNode appends one node, and Finish
 * scrambles the bytes and moves them out. The first error sticks, and later AddNode and Finish
 * calls return false until the next Begin. The caller must add exactly as many children as it
 * announced, as nothing here counts them.
 */
#include "builder/package_writer.h"

#include <memory>

#include "builder/file_io.h"
#include "package/keystream.h"
#include "package/package_node.h"
#include "package/package_reader.h"
#include "package/unpack_block.h"

namespace {

// Low byte first on every machine: 258 becomes 02 01 00 00.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

void PackageWriter::Begin(uint32_t packageSeed, CompressLevel compressLevel) {
    bytes.clear();
    error.clear();
    seed = packageSeed;
    level = compressLevel;
    PutU32(bytes, PACKAGE_MAGIC);
    PutU32(bytes, seed);
}

bool PackageWriter::AddNode(uint32_t key, const uint8_t* data, size_t n, uint32_t childCount,
                            const std::string& what) {
    if (!error.empty()) return false;
    std::vector<uint8_t> block;
    bool compressed = false;
    if (level != CompressLevel::Store && n > BLOCK_PLAIN_LIMIT) {
        block = PackBlock(data, n, level);
        compressed = block.size() < n;
    }
    const uint8_t* stored = compressed ? block.data() : data;
    size_t storedSize = compressed ? block.size() : n;
    // Summed in 64 bits, as a 32-bit sum could wrap and pass.
    if (uint64_t(bytes.size()) + NODE_MIN_STREAM_SIZE + storedSize > kMaxPackageBytes) {
        error = what + ": package would grow past 4 GiB";
        return false;
    }
    PutU32(bytes, uint32_t(storedSize));
    PutU32(bytes, key);
    PutU32(bytes, 0);  // reserved
    PutU32(bytes, compressed ? NODE_FLAG_COMPRESSED : 0);
    bytes.insert(bytes.end(), stored, stored + storedSize);
    PutU32(bytes, childCount);
    return true;
}

bool PackageWriter::Finish(std::vector<uint8_t>& package) {
    if (!error.empty()) return false;
    auto table = std::make_unique<KeystreamTable>();  // 16 KB: not for the stack
    table->Build(seed);
    // The header stays unscrambled, as it holds the seed the table is built from.
    table->Apply(bytes.data() + PACKAGE_HEADER_SIZE, uint32_t(bytes.size() - PACKAGE_HEADER_SIZE),
                 PACKAGE_HEADER_SIZE);
    package = std::move(bytes);
    bytes.clear();
    return true;
}
