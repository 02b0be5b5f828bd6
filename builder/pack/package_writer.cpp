#include "builder/pack/package_writer.h"

#include <string.h>

#include <memory>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "builder/sys/file_io.h"
#include "package/keystream.h"
#include "package/package_node.h"
#include "package/package_reader.h"
#include "package/unpack_block.h"
#include "package/unpack_solid.h"

namespace {

// Node data up to this size is copied into the running piece; larger data
// becomes a piece of its own.
const size_t kSmallData = 64 * 1024;

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

void PackageWriter::Begin(uint32_t packageSeed, CompressLevel compressLevel, bool checksum)
{
    withChecksum_ = checksum;
    nodesPut_ = 0;
    checksum_ = CRC32C_START;
    pieces_.clear();
    tailOpen_ = false;
    error.clear();
    seed = packageSeed;
    level = compressLevel;
    std::vector<uint8_t>& tail = Tail();
    PutU32(tail, PACKAGE_MAGIC);
    PutU32(tail, seed);
    size_ = tail.size();
}

bool PackageWriter::Compresses(size_t n) const
{
    return level != CompressLevel::Store && n > BLOCK_PLAIN_LIMIT;
}

std::vector<uint8_t>& PackageWriter::Tail()
{
    if (!tailOpen_)
        pieces_.emplace_back();
    tailOpen_ = true;
    return pieces_.back();
}

bool PackageWriter::AddNode(uint32_t key, const uint8_t* data, size_t n, uint32_t childCount,
                            const std::string& what)
{
    if (!error.empty())
        return false;
    checksum_ = UpdateNodeChecksum(checksum_, key, data, uint32_t(n), childCount);
    std::vector<uint8_t> block;
    if (Compresses(n))
        block = PackBlock(data, n, level);
    bool compressed = !block.empty() && block.size() < n;
    if (compressed)
        return Put(key, block.data(), block.size(), true, childCount, what, &block);
    return Put(key, data, n, false, childCount, what, nullptr);
}

bool PackageWriter::AddCodedNode(uint32_t key, std::vector<uint8_t>&& data,
                                 std::vector<uint8_t>&& block, uint32_t childCount,
                                 const std::string& what)
{
    CountNode(key, data.data(), data.size(), childCount);
    bool keepBlock = !block.empty() && (block.size() < data.size() || format == 2);
    std::vector<uint8_t>& stored = keepBlock ? block : data;
    std::vector<uint8_t>& dropped = &stored == &block ? data : block;
    std::vector<uint8_t>().swap(dropped);
    return PutCountedNode(key, std::move(stored), keepBlock, childCount, what);
}

void PackageWriter::CountNode(uint32_t key, const uint8_t* data, size_t n, uint32_t childCount,
                              bool codeFiltered)
{
    checksum_ = UpdateNodeChecksum(checksum_, key, data, uint32_t(n), childCount);
    if (codeFiltered)
        heldTwice_ += n;
}

bool PackageWriter::PutCountedNode(uint32_t key, std::vector<uint8_t>&& stored, bool compressed,
                                   uint32_t childCount, const std::string& what)
{
    if (!error.empty())
        return false;
    return Put(key, stored.data(), stored.size(), compressed, childCount, what, &stored);
}

bool PackageWriter::Put(uint32_t key, const uint8_t* stored, size_t storedSize, bool compressed,
                        uint32_t childCount, const std::string& what, std::vector<uint8_t>* owner)
{
    if (size_ + NODE_MIN_STREAM_SIZE + storedSize > kMaxPackageBytes) {
        error = what + ": package would grow past 4 GiB";
        return false;
    }
    std::vector<uint8_t>* tail = &Tail();
    PutU32(*tail, uint32_t(storedSize));
    PutU32(*tail, key);
    PutU32(*tail, 0);  // reserved
    PutU32(*tail, compressed ? NODE_FLAG_COMPRESSED : 0);
    if (storedSize <= kSmallData) {
        tail->insert(tail->end(), stored, stored + storedSize);
    } else {
        if (owner) {
            // A block is coded into room for the whole input; kept as it
            // is, that room would count as much as the file itself.
            owner->shrink_to_fit();
            pieces_.push_back(std::move(*owner));
        } else
            pieces_.emplace_back(stored, stored + storedSize);
        tailOpen_ = false;
        tail = &Tail();
    }
    PutU32(*tail, childCount);
    size_ += NODE_MIN_STREAM_SIZE + storedSize;
    if (nodesPut_++ == 0 && (withChecksum_ || textCodePage)) {
        // The checksum node, plain, right after the root; FillChecksum writes its data.
        static const uint8_t kBlank[CHECKSUM_NODE_SIZE] = {};
        if (!Put(NODE_CHECKSUM, kBlank, CHECKSUM_NODE_SIZE, false, 0, what, nullptr))
            return false;
        checksumPiece_ = pieces_.size() - 1;
        checksumAt_ = pieces_.back().size() - 4 - CHECKSUM_NODE_SIZE;
    }
    return true;
}

void PackageWriter::PutChecksumData(const uint32_t words[2], uint8_t* at) const
{
    for (int i = 0; i < 8; ++i)
        at[i] = uint8_t(words[i / 4] >> (8 * (i % 4)));
}

void PackageWriter::FillChecksum()
{
    if (!(withChecksum_ || textCodePage) || nodesPut_ < 2)
        return;
    ChecksumMark mark;
    mark.algorithm = withChecksum_ ? CHECKSUM_CRC32C : CHECKSUM_NONE;
    mark.codePage = textCodePage;
    const uint32_t words[2] = {ChecksumMarkWord(mark),
                               withChecksum_ ? checksum_ ^ CRC32C_START : 0};
    PutChecksumData(words, pieces_[checksumPiece_].data() + checksumAt_);
}

// Runs after the scrambling, over the bytes as they will be stored; the
// checksum's own 8 bytes are left out and then written, scrambled.
void PackageWriter::FillStoredChecksum(const KeystreamTable& table)
{
    if (!withChecksum_ || nodesPut_ < 2)
        return;
    uint64_t at = checksumAt_;
    for (size_t i = 0; i < checksumPiece_; ++i)
        at += pieces_[i].size();
    uint32_t crc = CRC32C_START;
    for (size_t i = 0; i < pieces_.size(); ++i) {
        const std::vector<uint8_t>& piece = pieces_[i];
        if (i != checksumPiece_) {
            crc = UpdateCrc32c(crc, piece.data(), piece.size());
            continue;
        }
        crc = UpdateCrc32c(crc, piece.data(), checksumAt_);
        const size_t after = checksumAt_ + CHECKSUM_NODE_SIZE;
        crc = UpdateCrc32c(crc, piece.data() + after, piece.size() - after);
    }
    ChecksumMark mark;
    mark.algorithm = CHECKSUM_CRC32C_STORED;
    mark.codePage = textCodePage;
    const uint32_t words[2] = {ChecksumMarkWord(mark), crc ^ CRC32C_START};
    uint8_t bytes[CHECKSUM_NODE_SIZE];
    PutChecksumData(words, bytes);
    table.Apply(bytes, CHECKSUM_NODE_SIZE, uint32_t(at));
    memcpy(pieces_[checksumPiece_].data() + checksumAt_, bytes, CHECKSUM_NODE_SIZE);
}

void PackageWriter::Scramble()
{
    if (!streamed)
        FillChecksum();
    auto table = std::make_unique<KeystreamTable>();  // 24 KB: not for the stack
    table->Build(seed);
    uint32_t offset = 0;
    for (std::vector<uint8_t>& piece : pieces_) {
        uint32_t skip = offset < PACKAGE_HEADER_SIZE ? PACKAGE_HEADER_SIZE - offset
                                                     : 0;  // the header stays plain
        if (piece.size() > skip)
            table->Apply(piece.data() + skip, uint32_t(piece.size() - skip), offset + skip);
        offset += uint32_t(piece.size());
    }
    if (streamed)
        FillStoredChecksum(*table);
}

namespace {

// The pieces were allocated by the coding threads, in their own heaps. Once
// freed, the C library keeps their pages for later allocations, so without
// handing them back the copy would hold the package twice.
const size_t kTrimEvery = 16 << 20;

void ReturnFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

}  // namespace

bool PackageWriter::Finish(std::vector<uint8_t>& package)
{
    if (!error.empty())
        return false;
    Scramble();
    // Each piece is released as soon as it is copied: the pieces and the
    // package together stay near the package's size.
    package.clear();
    package.shrink_to_fit();
    package.reserve(size_t(size_));
    size_t freed = 0;
    for (std::vector<uint8_t>& piece : pieces_) {
        package.insert(package.end(), piece.begin(), piece.end());
        freed += piece.size();
        std::vector<uint8_t>().swap(piece);
        if (freed >= kTrimEvery) {
            ReturnFreedMemory();
            freed = 0;
        }
    }
    pieces_.clear();
    tailOpen_ = false;
    return true;
}

bool PackageWriter::WriteTo(const std::string& path, std::string& errorOut)
{
    if (!error.empty()) {
        errorOut = error;
        return false;
    }
    Scramble();
    bool ok = WriteFileAtomically(path, pieces_, errorOut);
    pieces_.clear();
    tailOpen_ = false;
    return ok;
}
