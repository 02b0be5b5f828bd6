// Bytes put together from pieces: the small parts made here are owned, large
// parts that are already in memory elsewhere (a package) are only pointed
// at, so a setup program is written out without ever being held whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Bytes owned by someone else.
struct ByteSpan {
    const uint8_t* bytes = nullptr;
    size_t size = 0;
};

struct BytePieces {
    // Copies the bytes in.
    void Append(const uint8_t* bytes, size_t n);
    void AppendZeros(size_t n);
    // Points at bytes the caller keeps alive and unchanged while these
    // pieces are in use.
    void Borrow(ByteSpan span);
    // Adds `other`'s pieces: its owned bytes copied, its borrowed ones borrowed.
    void Append(const BytePieces& other);
    uint64_t Size() const { return size_; }
    // The n bytes at `offset` when they lie in one owned piece (so they can
    // be changed in place), else null.
    uint8_t* OwnedAt(uint64_t offset, size_t n);
    // The bytes in order, owned and borrowed alike.
    std::vector<ByteSpan> Spans() const;
    // All pieces in one buffer.
    std::vector<uint8_t> Join() const;

private:
    struct Piece {
        uint64_t start = 0;
        std::vector<uint8_t> owned;
        ByteSpan borrowed;  // used when `isBorrowed`
        bool isBorrowed = false;
    };
    std::vector<uint8_t>& OwnedTail();
    std::vector<Piece> pieces_;
    uint64_t size_ = 0;
};
