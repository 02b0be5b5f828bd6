/*
 * Builds one logical byte sequence out of owned runs and borrowed spans. Each call adds at the end
 * and advances the running size, which gives the next piece its start offset. Spans and Join then
 * walk the pieces in order.
 */
#include "builder/sys/byte_pieces.h"

// Opens a new owned piece after a borrowed one, so that small appends in a row share one buffer
// and the order of bytes is kept.
std::vector<uint8_t>& BytePieces::OwnedTail()
{
    if (pieces_.empty() || pieces_.back().isBorrowed) {
        pieces_.emplace_back();
        pieces_.back().start = size_;
    }
    return pieces_.back().owned;
}

void BytePieces::Append(const uint8_t* bytes, size_t n)
{
    if (n == 0)
        return;
    std::vector<uint8_t>& tail = OwnedTail();
    tail.insert(tail.end(), bytes, bytes + n);
    size_ += n;
}

void BytePieces::AppendZeros(size_t n)
{
    if (n == 0)
        return;
    std::vector<uint8_t>& tail = OwnedTail();
    tail.resize(tail.size() + n, 0);
    size_ += n;
}

void BytePieces::Borrow(ByteSpan span)
{
    if (span.size == 0)
        return;
    Piece piece;
    piece.start = size_;
    piece.borrowed = span;
    piece.isBorrowed = true;
    pieces_.push_back(std::move(piece));
    size_ += span.size;
}

void BytePieces::Append(const BytePieces& other)
{
    for (const Piece& piece : other.pieces_) {
        if (piece.isBorrowed)
            Borrow(piece.borrowed);
        else
            Append(piece.owned.data(), piece.owned.size());
    }
}

// With 10 owned bytes, 100 borrowed and then an owned piece starting at 110, offset 112 gives
// index 2 of the third piece. A range that crosses a piece boundary gives null. Later appends may
// move the buffer, so use the pointer before adding more.
uint8_t* BytePieces::OwnedAt(uint64_t offset, size_t n)
{
    for (Piece& piece : pieces_) {
        if (piece.isBorrowed || offset < piece.start)
            continue;
        const uint64_t at = offset - piece.start;
        if (at <= piece.owned.size() && piece.owned.size() - at >= n)
            return piece.owned.data() + at;
    }
    return nullptr;
}

std::vector<ByteSpan> BytePieces::Spans() const
{
    std::vector<ByteSpan> spans;
    for (const Piece& piece : pieces_)
        spans.push_back(piece.isBorrowed ? piece.borrowed
                                         : ByteSpan{piece.owned.data(), piece.owned.size()});
    return spans;
}

std::vector<uint8_t> BytePieces::Join() const
{
    std::vector<uint8_t> all;
    all.reserve(size_t(size_));
    for (const ByteSpan& span : Spans())
        all.insert(all.end(), span.bytes, span.bytes + span.size);
    return all;
}
