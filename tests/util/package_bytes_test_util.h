#pragma once
// Test-only helpers: hand-built node streams, scrambled into packages, and
// hand-built coded blocks. Deliberately simple so that a test reads like the
// bytes it produces.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "package/crc32c.h"
#include "package/keystream.h"
#include "package/little_endian.h"
#include "package/package_checksum.h"
#include "package/package_node.h"
#include "package/package_reader.h"
#include "package/solid_format.h"

namespace testpkg {

using Bytes = std::vector<uint8_t>;

inline void PutU32(Bytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back((uint8_t)(v >> (8 * i)));
}

inline Bytes BytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// A heap copy of exactly the given bytes, so that ASan reports any read
// past them (a vector's spare capacity would hide it).
struct ExactCopy {
    uint8_t* bytes;
    uint32_t size;

    explicit ExactCopy(const Bytes& source)
        : bytes((uint8_t*)malloc(source.empty() ? 1 : source.size())), size((uint32_t)source.size())
    {
        if (!source.empty())
            memcpy(bytes, source.data(), source.size());
    }
    ~ExactCopy() { free(bytes); }
    ExactCopy(const ExactCopy&) = delete;
    ExactCopy& operator=(const ExactCopy&) = delete;
};

// A node as the stream stores it. `count` overrides the child count written
// (to fake counts that do not match the children that follow).
struct Node {
    uint32_t key = 0;
    uint32_t flags = 0;
    Bytes data;
    std::vector<Node> children;
    uint32_t reserved = 0;
    int64_t count = -1;
};

inline Node Leaf(uint32_t key, const Bytes& data, uint32_t flags = 0)
{
    Node n;
    n.key = key;
    n.data = data;
    n.flags = flags;
    return n;
}

inline Node Parent(uint32_t key, std::vector<Node> children)
{
    Node n;
    n.key = key;
    n.children = std::move(children);
    return n;
}

inline void SerializeNode(const Node& node, Bytes& out)
{
    PutU32(out, (uint32_t)node.data.size());
    PutU32(out, node.key);
    PutU32(out, node.reserved);
    PutU32(out, node.flags);
    out.insert(out.end(), node.data.begin(), node.data.end());
    PutU32(out, node.count >= 0 ? (uint32_t)node.count : (uint32_t)node.children.size());
    for (const Node& child : node.children)
        SerializeNode(child, out);
}

// Header plus the scrambled stream. Scrambling is the same XOR as reading.
inline Bytes ScramblePackage(const Bytes& stream, uint32_t seed = 0x1234ABCDu)
{
    Bytes out = {'t', 'E', 'v', 'o'};
    PutU32(out, seed);
    out.insert(out.end(), stream.begin(), stream.end());
    KeystreamTable table;
    table.Build(seed);
    table.Apply(out.data() + PACKAGE_HEADER_SIZE, (uint32_t)stream.size(), PACKAGE_HEADER_SIZE);
    return out;
}

inline Bytes MakePackage(const Node& root, uint32_t seed = 0x1234ABCDu)
{
    Bytes stream;
    SerializeNode(root, stream);
    return ScramblePackage(stream, seed);
}

// Writes fields least significant bit first, as coded blocks store them.
struct BitWriter {
    Bytes bytes;
    uint64_t bitCount = 0;

    void Put(uint32_t value, uint32_t width)
    {
        for (uint32_t i = 0; i < width; ++i) {
            if (bitCount % 8 == 0)
                bytes.push_back(0);
            if ((value >> i) & 1)
                bytes.back() |= (uint8_t)(1u << (bitCount % 8));
            ++bitCount;
        }
    }
};

inline uint32_t BitLengthOf(uint32_t v)
{
    uint32_t n = 0;
    for (; v; v >>= 1)
        ++n;
    return n;
}

// Builds a coded block item by item over a given alphabet.
struct BlockBuilder {
    std::vector<uint8_t> alphabet;
    BitWriter bits;

    explicit BlockBuilder(const std::vector<uint8_t>& values) : alphabet(values)
    {
        uint8_t presence[32] = {};
        for (uint8_t v : values)
            presence[v >> 3] |= (uint8_t)(1u << (v & 7));
        for (uint8_t b : presence)
            bits.Put(b, 8);
    }
    uint32_t Width() const { return BitLengthOf((uint32_t)alphabet.size()); }
    // A literal run of raw symbols (which may be out of range on purpose).
    BlockBuilder& Symbols(const std::vector<uint32_t>& symbols)
    {
        bits.Put(1, 1);
        bits.Put((uint32_t)symbols.size(), 6);
        for (uint32_t s : symbols)
            bits.Put(s, Width());
        return *this;
    }
    // A literal run of bytes, each looked up in the alphabet.
    BlockBuilder& Literals(const std::string& text)
    {
        std::vector<uint32_t> symbols;
        for (char c : text) {
            uint32_t s = 0;
            while (s < alphabet.size() && alphabet[s] != (uint8_t)c)
                ++s;
            symbols.push_back(s);
        }
        return Symbols(symbols);
    }
    BlockBuilder& Match(uint32_t length, uint32_t distance)
    {
        bits.Put(0, 1);
        bits.Put(length - 4, 4);
        bits.Put(distance, 15);
        return *this;
    }
    BlockBuilder& End()
    {
        bits.Put(1, 1);
        bits.Put(0, 6);
        return *this;
    }
    // The stored bytes, padded with `fill` bytes (which follow the end item
    // and must not matter) up to at least `minSize`.
    Bytes Stored(size_t minSize = 33, uint8_t fill = 0) const
    {
        Bytes out = bits.bytes;
        while (out.size() < minSize)
            out.push_back(fill);
        return out;
    }
};

// A second-format block of one raw chunk holding `content`, with a window
// (version 4) or without (version 2).
inline Bytes RawSolidBlock(const Bytes& content, bool windowed = true)
{
    Bytes block(SOLID_ZERO_BYTES, 0);
    block.insert(block.end(), SOLID_TAG, SOLID_TAG + sizeof SOLID_TAG);
    block.push_back(uint8_t(windowed ? SOLID_VERSION_WINDOWED : SOLID_VERSION));
    PutU32(block, uint32_t(content.size()));
    if (windowed) {
        block.push_back(SOLID_MIN_WINDOW_BITS);
        block.push_back(SOLID_NO_FILTER);
    }
    // Raw chunks of at most the chunk limit each.
    size_t at = 0;
    do {
        const size_t n = std::min<size_t>(content.size() - at, SOLID_CHUNK_LIMIT);
        block.push_back(SOLID_CHUNK_RAW);
        PutU32(block, uint32_t(n));
        PutU32(block, uint32_t(n));
        block.insert(block.end(), content.begin() + at, content.begin() + at + n);
        at += n;
    } while (at < content.size());
    return block;
}

// The streamed form: a checksum node of the stored bytes first, its value
// the CRC of the scrambled package with its own 8 bytes left out.
inline Bytes StreamedPackage(std::vector<Node> children)
{
    children.insert(children.begin(), Leaf(NODE_CHECKSUM, Bytes(8, 0)));
    Bytes package = MakePackage(Parent(0, children));
    // header, the root's head and child count, the checksum node's head
    const size_t at = PACKAGE_HEADER_SIZE + 16 + 4 + 16;
    uint32_t crc = UpdateCrc32c(CRC32C_START, package.data(), at);
    crc = UpdateCrc32c(crc, package.data() + at + 8, package.size() - at - 8) ^ CRC32C_START;
    Bytes fields;
    PutU32(fields, CHECKSUM_CRC32C_STORED);
    PutU32(fields, crc);
    KeystreamTable table;
    table.Build(LittleEndian32(package.data() + 4));
    table.Apply(fields.data(), 8, uint32_t(at));
    std::copy(fields.begin(), fields.end(), package.begin() + at);
    return package;
}

// A version-2 block without code ranges as a windowed (version-4) one.
inline Bytes ToWindowed(const Bytes& block, uint8_t bits)
{
    Bytes out(block.begin(), block.begin() + SOLID_HEADER_BYTES);
    out[SOLID_ZERO_BYTES + 4] = SOLID_VERSION_WINDOWED;
    out.push_back(bits);
    out.push_back(SOLID_NO_FILTER);
    out.insert(out.end(), block.begin() + SOLID_HEADER_BYTES, block.end());
    return out;
}

}  // namespace testpkg
