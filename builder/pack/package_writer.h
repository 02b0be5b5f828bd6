#pragma once
#include <stdint.h>
#include <string>
#include <vector>

#include "builder/compress/block_compressor.h"
#include "package/keystream.h"
#include "package/package_checksum.h"

// Builds a package stream node by node in pre-order: a node's head and data,
// then its children. Scrambles everything behind the header at the end.
// The stream is kept in pieces (large node data as it came, without a copy)
// and put together once, at the end.
struct PackageWriter {
    CompressLevel level = CompressLevel::Best;
    uint32_t seed = 0;
    // The block format of compressed nodes: 1, each node on its own, or 2,
    // solid blocks that copy from the ones before (builder/compress/solid_encoder.h).
    unsigned format = 1;
    std::string error;  // set once a node does not fit the format
    // The streamed form: the checksum covers the stored bytes, and only the
    // files' contents are second-format blocks (set before Begin, with a
    // checksum and format 2).
    bool streamed = false;
    // The code page the package's texts are in, recorded in the checksum
    // node (which is then written even without a checksum); 0 records none.
    // Set before the first node.
    uint32_t textCodePage = 0;

    // With `checksum`, the checksum node follows the root as its first child
    // (count it among the root's children) and is filled in at the end.
    void Begin(uint32_t packageSeed, CompressLevel compressLevel, bool checksum = false);
    // Whether a node of n bytes is offered to the compressor: never at the
    // store level, nor for 32 bytes or less (the reader never expands those).
    bool Compresses(size_t n) const;
    // Adds a node whose `childCount` children are added next. Stores the data
    // compressed only when that is smaller. `what` names the node's source for
    // the error message.
    bool AddNode(uint32_t key, const uint8_t* data, size_t n, uint32_t childCount,
                 const std::string& what);
    // The same for data already coded at this writer's level (`block` is
    // empty when the data is not to be compressed). Takes both, keeps the one
    // stored: the smaller, but always a second-format block, since the
    // blocks after it may copy from its data.
    bool AddCodedNode(uint32_t key, std::vector<uint8_t>&& data, std::vector<uint8_t>&& block,
                      uint32_t childCount, const std::string& what);
    // The same in two steps, for a node whose block is coded after the
    // nodes that follow it have been read: counts the node's data in the
    // checksum, in stream order, and later puts it, stored as `stored` (a
    // second-format block when `compressed`, else the data itself).
    // `codeFiltered`: the node goes through the code filter (HeldTwice).
    void CountNode(uint32_t key, const uint8_t* data, size_t n, uint32_t childCount,
                   bool codeFiltered = false);
    bool PutCountedNode(uint32_t key, std::vector<uint8_t>&& stored, bool compressed,
                        uint32_t childCount, const std::string& what);
    // Bytes of the stream so far.
    uint64_t Size() const { return size_; }
    // Bytes of the nodes coded through the code filter: a setup holds them
    // twice while it loads, filtered for the blocks after them and plain.
    uint64_t HeldTwice() const { return heldTwice_; }
    // Scrambles the stream and hands out the finished package.
    bool Finish(std::vector<uint8_t>& package);
    // Scrambles the stream and writes it to `path` through a temporary file,
    // piece by piece: the package is never held twice.
    bool WriteTo(const std::string& path, std::string& errorOut);

private:
    bool Put(uint32_t key, const uint8_t* stored, size_t storedSize, bool compressed,
             uint32_t childCount, const std::string& what, std::vector<uint8_t>* owner);
    std::vector<uint8_t>& Tail();
    void Scramble();
    void FillChecksum();
    void FillStoredChecksum(const KeystreamTable& table);
    void PutChecksumData(const uint32_t words[2], uint8_t* at) const;
    std::vector<std::vector<uint8_t>> pieces_;
    bool withChecksum_ = false;
    uint64_t nodesPut_ = 0;
    uint32_t checksum_ = CRC32C_START;           // running, over the plain nodes in stream order
    size_t checksumPiece_ = 0, checksumAt_ = 0;  // where the checksum node's data is
    bool tailOpen_ = false;                      // the last piece takes small writes
    uint64_t size_ = 0;
    uint64_t heldTwice_ = 0;
};
