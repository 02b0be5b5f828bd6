#pragma once
#include <stdint.h>
#include <string>
#include <vector>

#include "builder/block_compressor.h"

// Builds a package stream node by node in pre-order: a node's head and data,
// then its children. Scrambles everything behind the header at the end.
struct PackageWriter {
    std::vector<uint8_t> bytes;
    CompressLevel level = CompressLevel::Best;
    uint32_t seed = 0;
    std::string error;  // set once a node does not fit the format

    void Begin(uint32_t packageSeed, CompressLevel compressLevel);
    // Adds a node whose `childCount` children are added next. Stores the data
    // compressed only when that is smaller (and never for 32 bytes or less).
    // `what` names the node's source for the error message.
    bool AddNode(uint32_t key, const uint8_t* data, size_t n, uint32_t childCount, const std::string& what);
    // Scrambles the stream and hands out the finished package.
    bool Finish(std::vector<uint8_t>& package);
};
