#include "package/unpack_block.h"

#include <stdlib.h>
#include <string.h>

#include "package/package_memory.h"

uint32_t ReadBits(const uint8_t* block, uint32_t length, uint32_t position, uint32_t w)
{
    if (w == 0)
        return 0;
    // Gather the (at most five) bytes the field touches; bytes past the end
    // of the block count as zero, so nothing outside it is read.
    uint32_t first = position >> 3;
    uint64_t window = 0;
    for (uint32_t k = 0; k < 5 && first < length && k < length - first; ++k)
        window |= (uint64_t)block[first + k] << (8 * k);
    window >>= position & 7u;
    return w >= 32 ? (uint32_t)window : (uint32_t)window & ((1u << w) - 1);
}

const char* BlockFailureText(BlockFailure failure)
{
    switch (failure) {
    case BLOCK_EXPANDS:
        return "expands";
    case BLOCK_OUT_OF_MEMORY:
        return "not enough memory for its expansion";
    case BLOCK_TOO_LARGE:
        return "its expansion would exceed 4 GB";
    case BLOCK_CUT_OFF:
        return "its stored bytes end inside an item or a head";
    case BLOCK_SYMBOL_OUTSIDE_ALPHABET:
        return "a symbol lies outside the block's alphabet";
    case BLOCK_DISTANCE_BEFORE_START:
        return "a match reaches back before the block's first byte";
    case BLOCK_DISTANCE_BELOW_LENGTH:
        return "a match distance is shorter than its length";
    case BLOCK_UNKNOWN_VERSION:
        return "a second-format block of an unknown version";
    case BLOCK_UNKNOWN_TOKEN:
        return "a token of a kind the format does not have";
    case BLOCK_SIZES_DISAGREE:
        return "its chunks do not add up to its size";
    case BLOCK_MATCH_PAST_CHUNK:
        return "a match runs past the end of its chunk";
    case BLOCK_NOT_SOLID:
        return "its head is not a second-format block's";
    case BLOCK_UNKNOWN_CHUNK_KIND:
        return "a chunk of a kind the format does not have";
    case BLOCK_STREAM_UNFINISHED:
        return "a coded chunk does not end where its stream ends";
    case BLOCK_UNKNOWN_FILTER:
        return "a code filter the format does not have";
    case BLOCK_BAD_CODE_RANGES:
        return "its code ranges are out of order or outside the block";
    case BLOCK_BAD_WINDOW:
        return "its window is smaller or larger than the format allows";
    case BLOCK_DISTANCE_BEYOND_WINDOW:
        return "a match reaches back further than the block's window";
    case BLOCK_WORDS_RUN_OUT:
        return "a coded chunk's payload ends before its tokens do";
    case BLOCK_UNREADABLE:
        return "its stored bytes could not be read";
    }
    return "unknown";
}

namespace {

// Bytes allocated beyond the expansion, so that matches can be copied in
// whole 8-byte chunks (up to 24 bytes for a 19-byte match) without a byte loop.
const uint32_t BLOCK_COPY_SLACK = 32;
const uint32_t RUN_HEADER_MASK = (1u << BLOCK_RUN_HEADER_BITS) - 1;
const uint32_t MATCH_ITEM_MASK = (1u << BLOCK_MATCH_ITEM_BITS) - 1;
const uint32_t LENGTH_MASK = (1u << BLOCK_LENGTH_BITS) - 1;

const uint32_t KEY_PERIOD_BYTES = KEYSTREAM_PERIOD_WORDS * 4;

// The key of a block that is not scrambled: XOR with zeros (one period, plus
// the eight bytes a load may reach past its end).
const uint8_t kNoKey[KEY_PERIOD_BYTES + 8] = {};

// The bit reader's buffer: 64 bits on 64-bit hosts, 32 in the 32-bit
// installer, where 64-bit shifts cost several instructions each.
typedef uintptr_t BitWord;
const uint32_t WORD_BITS = 8 * sizeof(BitWord);

// Where the key bytes of a block's stored bytes come from: byte i of the
// block is XORed with keyBytes[(startOffset + i) % 8192], and keyBytes holds
// eight more bytes past the period so that a whole BitWord is loaded at once.
struct BlockKey {
    const uint8_t* keyBytes;
    const uint8_t* blockStart;
    uint32_t startOffset;

    uint32_t PeriodOffset(const uint8_t* at) const
    {
        return (startOffset + (uint32_t)(at - blockStart)) % KEY_PERIOD_BYTES;
    }
    BitWord Word(const uint8_t* at) const
    {
        BitWord key;
        memcpy(&key, keyBytes + PeriodOffset(at), sizeof key);
        return key;
    }
    uint8_t Byte(const uint8_t* at) const { return keyBytes[PeriodOffset(at)]; }
};

enum ItemKind { ITEM_CUT_OFF, ITEM_END, ITEM_RUN, ITEM_MATCH };

// Little-endian bit reader that refills a machine word at a time,
// descrambling the bytes as it takes them. `count` bits of `bits` are
// valid; fields are taken from the low end. An item needs at most 20 bits,
// a symbol 9: one refill covers either.
struct BitReader {
    BitWord bits;
    uint32_t count;
    const uint8_t* next;
    const uint8_t* end;
    BlockKey key;

    // Afterwards at least WORD_BITS - 8 bits are valid, unless the stored
    // bytes ran out.
    void Refill()
    {
        if ((size_t)(end - next) >= sizeof(BitWord)) {
            BitWord word;
            memcpy(&word, next, sizeof word);
            word ^= key.Word(next);
            bits |= word << count;
            next += (WORD_BITS - 1 - count) >> 3;
            count |= WORD_BITS - 8;
        } else {
            RefillTail();
        }
    }
    // The last few stored bytes, one at a time: out of line, so that the
    // refills inlined in the loops stay short.
    __attribute__((noinline)) void RefillTail()
    {
        while (count <= WORD_BITS - 8 && next < end) {
            bits |= (BitWord)(uint8_t)(*next ^ key.Byte(next)) << count;
            ++next;
            count += 8;
        }
    }
    uint32_t Peek(uint32_t w) const { return (uint32_t)bits & ((1u << w) - 1); }
    void Skip(uint32_t w)
    {
        bits >>= w;
        count -= w;
    }
    // Takes the next item's header: a run's length (the end item is a run
    // of none), or a match's length and distance. ITEM_CUT_OFF when the
    // stored bytes end inside the header.
    ItemKind TakeItem(uint32_t* length, uint32_t* distance)
    {
        Refill();
        if (count < BLOCK_FLAG_BITS)
            return ITEM_CUT_OFF;
        if (Peek(BLOCK_FLAG_BITS)) {
            if (count < BLOCK_RUN_HEADER_BITS)
                return ITEM_CUT_OFF;
            *length = Peek(BLOCK_RUN_HEADER_BITS) >> BLOCK_FLAG_BITS;
            Skip(BLOCK_RUN_HEADER_BITS);
            return *length ? ITEM_RUN : ITEM_END;
        }
        if (count < BLOCK_MATCH_ITEM_BITS)
            return ITEM_CUT_OFF;
        uint32_t item = Peek(BLOCK_MATCH_ITEM_BITS);
        Skip(BLOCK_MATCH_ITEM_BITS);
        *length = ((item >> BLOCK_FLAG_BITS) & LENGTH_MASK) + BLOCK_MIN_MATCH;
        *distance = item >> (BLOCK_FLAG_BITS + BLOCK_LENGTH_BITS);
        return ITEM_MATCH;
    }
    // Bits not yet taken, counting those still in the stored bytes.
    uint64_t BitsLeft() const { return count + 8ull * (uint64_t)(end - next); }
    // Skips w bits that may run far beyond the word held (a run's symbols).
    void SkipFar(uint64_t w)
    {
        if (w <= count) {
            Skip((uint32_t)w);
            return;
        }
        w -= count;
        next += w / 8;
        bits = 0;
        count = 0;
        Refill();
        Skip((uint32_t)(w % 8));
    }
};

uint8_t* CopyPlain(const uint8_t* stored, uint32_t n, const BlockKey& key, uint32_t* expandedSize,
                   BlockFailure* failure)
{
    uint8_t* copy = (uint8_t*)PackageAllocate(n ? n : 1);
    if (!copy) {
        *failure = BLOCK_OUT_OF_MEMORY;
        return nullptr;
    }
    for (uint32_t i = 0; i < n; ++i)
        copy[i] = stored[i] ^ key.Byte(stored + i);
    *expandedSize = n;
    return copy;
}

// The quick pass: adds up the runs' and matches' lengths up to the end item
// without reading a symbol. Only the items' shape is checked here (fields
// within the stored bytes, a size 32-bit sizes can count); the full decode
// finds everything else.
BlockFailure MeasureExpansion(BitReader in, uint32_t symbolWidth, uint32_t* total)
{
    uint64_t produced = 0;
    for (;;) {
        uint32_t length, distance;
        ItemKind kind = in.TakeItem(&length, &distance);
        if (kind == ITEM_CUT_OFF)
            return BLOCK_CUT_OFF;
        if (kind == ITEM_END)
            break;
        if (kind == ITEM_RUN) {
            uint64_t symbolBits = (uint64_t)length * symbolWidth;
            if (symbolBits > in.BitsLeft())
                return BLOCK_CUT_OFF;
            in.SkipFar(symbolBits);
        }
        produced += length;
        if (produced + BLOCK_COPY_SLACK > 0xFFFFFFFFu || produced + BLOCK_COPY_SLACK > (size_t)-1)
            return BLOCK_TOO_LARGE;
    }
    *total = (uint32_t)produced;
    return BLOCK_EXPANDS;
}

// Expands the items of a coded block into `out`, which holds `capacity`
// bytes (plus the copy slack). The measuring pass sized it, so running out
// of room means the block changed under us and fails like a cut-off one.
BlockFailure DecodeItems(BitReader& in, const uint8_t* alphabet, uint32_t alphabetSize,
                         uint8_t* out, uint32_t capacity, uint32_t* produced)
{
    const uint32_t w = BlockSymbolWidth(alphabetSize);
    const uint32_t symbolMask = (1u << w) - 1;
    uint32_t done = 0;
    for (;;) {
        uint32_t length, distance;
        ItemKind kind = in.TakeItem(&length, &distance);
        if (kind == ITEM_CUT_OFF)
            return BLOCK_CUT_OFF;
        if (kind == ITEM_END) {
            *produced = done;
            return BLOCK_EXPANDS;
        }
        if (kind == ITEM_RUN) {
            if (length > capacity - done)
                return BLOCK_CUT_OFF;
            uint8_t* dst = out + done;
            uint32_t bad = 0;
            for (uint32_t i = 0; i < length; ++i) {
                if (in.count < w) {
                    in.Refill();
                    if (in.count < w)
                        return BLOCK_CUT_OFF;
                }
                uint32_t symbol = (uint32_t)in.bits & symbolMask;
                in.Skip(w);
                bad |= symbol >= alphabetSize;
                dst[i] = alphabet[symbol];
            }
            // The alphabet table has 512 entries, so a bad symbol was read
            // harmlessly above; the block fails as a whole here.
            if (bad)
                return BLOCK_SYMBOL_OUTSIDE_ALPHABET;
        } else {
            if (distance > done)
                return BLOCK_DISTANCE_BEFORE_START;
            if (distance < length)
                return BLOCK_DISTANCE_BELOW_LENGTH;
            if (length > capacity - done)
                return BLOCK_CUT_OFF;
            uint8_t* dst = out + done;
            const uint8_t* src = dst - distance;
            // distance >= length, so the bytes that matter are never written
            // before they are read; chunks past `length` land in the slack and
            // are overwritten later.
            for (uint32_t copied = 0; copied < length; copied += 8) {
                uint64_t chunk;
                memcpy(&chunk, src + copied, 8);
                memcpy(dst + copied, &chunk, 8);
            }
        }
        done += length;
    }
}

BlockFailure ExpandRunsAndMatches(const uint8_t* stored, uint32_t n, const BlockKey& key,
                                  uint8_t** result, uint32_t* expandedSize)
{
    // A block this long was always refused (its first buffer, twice its
    // size, could not be counted in 32 bits); it stays refused.
    if (2ull * n + BLOCK_COPY_SLACK > 0xFFFFFFFFu)
        return BLOCK_TOO_LARGE;

    uint8_t alphabet[512];  // symbols are at most 9 bits wide
    memset(alphabet, 0, sizeof alphabet);
    uint32_t alphabetSize = 0;
    for (uint32_t value = 0; value < 256; ++value) {
        const uint8_t* presence = stored + (value >> 3);
        if ((*presence ^ key.Byte(presence)) & (1u << (value & 7u)))
            alphabet[alphabetSize++] = (uint8_t)value;
    }

    const BitReader start = {0, 0, stored + BLOCK_PRESENCE_BYTES, stored + n, key};
    uint32_t total = 0;
    BlockFailure measured = MeasureExpansion(start, BlockSymbolWidth(alphabetSize), &total);
    if (measured != BLOCK_EXPANDS)
        return measured;
    uint8_t* out = (uint8_t*)PackageAllocate((size_t)total + BLOCK_COPY_SLACK);
    if (!out)
        return BLOCK_OUT_OF_MEMORY;
    BitReader in = start;
    BlockFailure decoded = DecodeItems(in, alphabet, alphabetSize, out, total, expandedSize);
    if (decoded != BLOCK_EXPANDS) {
        free(out);
        return decoded;
    }
    *result = out;
    return BLOCK_EXPANDS;
}

}  // namespace

static uint8_t* UnpackWithKey(const uint8_t* stored, uint32_t n, const BlockKey& key,
                              uint32_t* expandedSize, BlockFailure* failure)
{
    BlockFailure ignored;
    if (!failure)
        failure = &ignored;
    *failure = BLOCK_EXPANDS;
    if (n <= BLOCK_PLAIN_LIMIT)
        return CopyPlain(stored, n, key, expandedSize, failure);
    uint8_t* result = nullptr;
    *failure = ExpandRunsAndMatches(stored, n, key, &result, expandedSize);
    return result;
}

uint8_t* UnpackBlock(const uint8_t* stored, uint32_t n, uint32_t* expandedSize,
                     BlockFailure* failure)
{
    return UnpackWithKey(stored, n, BlockKey{kNoKey, stored, 0}, expandedSize, failure);
}

uint8_t* UnpackScrambledBlock(const uint8_t* scrambled, uint32_t n, const KeystreamTable& table,
                              uint32_t offset, uint32_t* expandedSize, BlockFailure* failure)
{
    return UnpackWithKey(scrambled, n, BlockKey{table.KeyBytesAt(0), scrambled, offset},
                         expandedSize, failure);
}
