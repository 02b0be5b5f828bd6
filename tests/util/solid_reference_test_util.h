#pragma once
// A plain, slow decoder of second-format blocks, written from the format's
// description (docs/package-format.md) alone for the tests: scalar
// arithmetic, a bounds check on every read, models kept as plain arrays and
// searched one symbol at a time, history as one byte vector. The installer's
// decoder (UnpackSolidBlock) must give the same bytes and refuse the same
// blocks. It shares no constant or model code with the installer, so that a
// slip there cannot hide here.
//
// Beside it, Writer builds blocks token by token with the same models and a
// plain rANS encoder, so that tests can craft exact streams, valid or not.
#include <assert.h>
#include <stdint.h>

#include <utility>
#include <vector>

namespace solid_reference {

using Bytes = std::vector<uint8_t>;

const uint32_t kZeroBytes = 32;
const uint8_t kTag[4] = {'t', 'E', 'v', '2'};
const uint8_t kVersion = 2;
const uint8_t kFilteredVersion = 3;  // code ranges follow the head
const uint8_t kWindowedVersion = 4;  // the window, then the filter and its ranges
const uint32_t kMinWindowBits = 16, kMaxWindowBits = 28;
const uint8_t kX86Filter = 1;
const uint8_t kX64Filter = 2;
const uint32_t kMaxCodeRanges = 96;
const uint32_t kHeadBytes = 41;
const uint32_t kChunkHeadBytes = 9;
const uint32_t kChunkLimit = 1u << 20;
const uint32_t kScaleBits = 15;
const uint32_t kScale = 1u << kScaleBits;
const uint32_t kLow = 1u << 16;  // states stay at or above this between steps

// A model of n symbols with floor 1280 / n: start[0] = 0, start[1..n-1] adapt.
struct Model {
    uint32_t n = 0, floor = 0;
    std::vector<int32_t> start;

    Model() {}
    explicit Model(uint32_t symbols) : n(symbols), floor(1280 / symbols), start(symbols)
    {
        for (uint32_t i = 0; i < n; ++i)
            start[i] = (int32_t)(i * kScale / n);
    }
    uint32_t Start(uint32_t s) const { return (uint32_t)start[s]; }
    uint32_t End(uint32_t s) const { return s + 1 < n ? (uint32_t)start[s + 1] : kScale; }
    uint32_t Find(uint32_t slot) const
    {
        for (uint32_t s = 0; s < n; ++s)
            if (slot >= Start(s) && slot < End(s))
                return s;
        assert(false);
        return n;
    }
    void Update(uint32_t s)
    {
        for (uint32_t i = 1; i < n; ++i) {
            int32_t target = (int32_t)(i * floor) + (i > s ? (int32_t)(kScale - n * floor) : 0);
            int32_t d = target - start[i];
            // Division by 64 rounding towards minus infinity.
            int32_t step = d >= 0 ? d / 64 : -((-d + 63) / 64);
            start[i] += step;
        }
    }
};

struct Models {
    Model kind[3], literal[2][16], length[3], longLength[3], distance[4];
    Models()
    {
        for (Model& m : kind)
            m = Model(32);
        for (auto& byState : literal)
            for (Model& m : byState)
                m = Model(16);
        for (Model& m : length)
            m = Model(16);
        for (Model& m : longLength)
            m = Model(16);
        for (Model& m : distance)
            m = Model(64);
    }
};

// Distance slots: d - 1 = 0..3 are slots 0..3; slot 2n + b covers d - 1
// from (2 + b) << (n - 1), with n - 1 extra bits.
inline uint32_t DistanceExtraBits(uint32_t slot) { return slot < 4 ? 0 : slot / 2 - 1; }
inline uint64_t DistanceBase(uint32_t slot)
{
    return slot < 4 ? slot : uint64_t(2 + (slot & 1)) << (slot / 2 - 1);
}

inline uint32_t Le32(const Bytes& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

// One coded payload being read: two states used in turn, then 16-bit words.
struct Input {
    const Bytes& bytes;
    size_t at, end;
    uint64_t state[2];
    uint32_t turn = 0;
    bool past = false;  // a word past the payload was wanted

    void Refill(uint64_t& x)
    {
        if (x >= kLow)
            return;
        if (end - at < 2) {
            past = true;
            return;
        }
        x = x * 65536 + (bytes[at] | bytes[at + 1] << 8);
        at += 2;
    }
    uint32_t Symbol(Model& m)
    {
        uint64_t& x = state[turn];
        turn ^= 1;
        uint32_t slot = (uint32_t)(x % kScale);
        uint32_t s = m.Find(slot);
        x = uint64_t(m.End(s) - m.Start(s)) * (x >> kScaleBits) + slot - m.Start(s);
        Refill(x);
        m.Update(s);
        return s;
    }
    uint32_t Raw(uint32_t bits)
    {
        assert(bits >= 1 && bits <= 16);
        uint64_t& x = state[turn];
        turn ^= 1;
        uint32_t value = (uint32_t)(x % (uint64_t(1) << bits));
        x >>= bits;
        Refill(x);
        return value;
    }
};

inline uint32_t LengthValue(Input& in, Models& m, uint32_t use)
{
    uint32_t v = in.Symbol(m.length[use]);
    if (v < 15)
        return v;
    uint32_t k = in.Symbol(m.longLength[use]);
    return 14 + (1u << k) + (k ? in.Raw(k) : 0);
}

// Decodes one coded chunk that produces `produce` bytes onto `all`, none of
// its matches reaching back further than `window`.
inline bool DecodeChunk(const Bytes& block, size_t begin, size_t end, uint32_t produce, Bytes& all,
                        uint64_t window)
{
    if (end - begin < 8)
        return false;
    Input in{block, begin + 8, end, {Le32(block, begin), Le32(block, begin + 4)}};
    Models m;
    uint64_t repeats[4] = {1, 2, 3, 4};
    uint32_t state = 0;
    const size_t chunkEnd = all.size() + produce;
    while (all.size() < chunkEnd) {
        uint32_t kind = in.Symbol(m.kind[state]);
        if (in.past)
            return false;
        if (kind < 16) {
            uint32_t xored = state == 1;
            uint32_t byte = kind << 4 | in.Symbol(m.literal[xored][kind]);
            if (xored) {
                if (repeats[0] > all.size())
                    return false;
                byte ^= all[all.size() - repeats[0]];
            }
            all.push_back((uint8_t)byte);
            state = xored ? 2 : 0;
        } else {
            if (kind >= 30)
                return false;
            uint64_t length, distance;
            if (kind == 16) {
                length = 1;
                distance = repeats[0];
            } else if (kind <= 24) {
                length = kind - 15;
                distance = repeats[0];
            } else if (kind == 25) {
                length = 10 + LengthValue(in, m, 0);
                distance = repeats[0];
            } else if (kind <= 28) {
                uint32_t r = kind - 25;
                length = 2 + LengthValue(in, m, 1);
                distance = repeats[r];
                for (; r > 0; --r)
                    repeats[r] = repeats[r - 1];
                repeats[0] = distance;
            } else {
                length = 2 + LengthValue(in, m, 2);
                uint32_t slot = in.Symbol(m.distance[length >= 5 ? 3 : length - 2]);
                uint32_t bits = DistanceExtraBits(slot);
                uint64_t extra = 0;
                if (bits > 16) {
                    extra = uint64_t(in.Raw(bits - 16)) << 16;
                    bits = 16;
                }
                if (bits)
                    extra |= in.Raw(bits);
                distance = DistanceBase(slot) + extra + 1;
                for (uint32_t r = 3; r > 0; --r)
                    repeats[r] = repeats[r - 1];
                repeats[0] = distance;
            }
            if (in.past || distance > all.size() || distance > window ||
                length > chunkEnd - all.size())
                return false;
            for (uint64_t i = 0; i < length; ++i)
                all.push_back(all[all.size() - distance]);
            state = 1;
        }
        if (in.past)
            return false;
    }
    return in.at == in.end && in.state[0] == kLow && in.state[1] == kLow;
}

// Undoes the code filter on `length` bytes of `node` from `start`. An
// operand follows an E8 byte and, for x64 code, a ModRM byte
// 00 xxx 101 after one of the opcodes 89, 8B, 8D, FF that lies past the
// last operand taken. With k the bit length of the node's size (at most
// 31), an operand that, read as a signed number, is within 2^k of zero is a
// target: the offset in the node after it is taken away, modulo 2^(k + 1),
// back to within 2^k of zero.
inline void UnfilterCode(Bytes& node, size_t start, size_t length, uint8_t filter)
{
    int k = 0;
    while (k < 31 && (uint64_t(node.size()) >> k) != 0)
        ++k;
    const int64_t half = int64_t(1) << k;
    size_t i = start, settled = start;
    while (i + 5 <= start + length) {
        bool ripOpcode = i > settled && (node[i - 1] == 0x89 || node[i - 1] == 0x8B ||
                                         node[i - 1] == 0x8D || node[i - 1] == 0xFF);
        bool rip = filter == kX64Filter && ripOpcode && (node[i] >> 6) == 0 && (node[i] & 7) == 5;
        if (node[i] != 0xE8 && !rip) {
            ++i;
            continue;
        }
        int64_t target = (int32_t)Le32(node, i + 1);
        if (target >= -half && target < half) {
            int64_t operand = (target - int64_t(i + 5)) % (2 * half);
            if (operand < 0)
                operand += 2 * half;
            if (operand >= half)
                operand -= 2 * half;
            for (int b = 0; b < 4; ++b)
                node[i + 1 + b] = uint8_t(uint32_t(int32_t(operand)) >> (8 * b));
        }
        i += 5;
        settled = i;
    }
}

// Expands `block` after `history` (the bytes the earlier second-format
// blocks left for their successors). False for a block the format does not
// allow. `out` is the node's data; `copied`, when given, gets what this
// block leaves to the history: the same bytes, or for a block with code
// ranges, those bytes before the filter is undone.
inline bool Expand(const Bytes& block, const Bytes& history, Bytes& out, Bytes* copied = nullptr)
{
    out.clear();
    if (block.size() < kHeadBytes)
        return false;
    for (uint32_t i = 0; i < kZeroBytes; ++i)
        if (block[i])
            return false;
    for (uint32_t i = 0; i < 4; ++i)
        if (block[kZeroBytes + i] != kTag[i])
            return false;
    const uint8_t version = block[kZeroBytes + 4];
    if (version != kVersion && version != kFilteredVersion && version != kWindowedVersion)
        return false;
    const uint64_t size = Le32(block, kZeroBytes + 5);
    size_t chunksStart = kHeadBytes;
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    uint8_t filter = 0;
    uint64_t window = uint64_t(1) << 32;
    size_t filterAt = kHeadBytes;
    if (version == kWindowedVersion) {
        if (block.size() < kHeadBytes + 2)
            return false;
        const uint32_t bits = block[kHeadBytes];
        if (bits < kMinWindowBits || bits > kMaxWindowBits)
            return false;
        window = uint64_t(1) << bits;
        filterAt = kHeadBytes + 1;
        chunksStart = kHeadBytes + 2;
    }
    if (version == kFilteredVersion || (version == kWindowedVersion && block[filterAt] != 0)) {
        if (block.size() < filterAt + 2)
            return false;
        filter = block[filterAt];
        if (filter != kX86Filter && filter != kX64Filter)
            return false;
        const size_t count = block[filterAt + 1];
        chunksStart = filterAt + 2 + 8 * count;
        if (count == 0 || count > kMaxCodeRanges || block.size() < chunksStart)
            return false;
        uint64_t previousEnd = 0;
        for (size_t r = 0; r < count; ++r) {
            uint64_t start = Le32(block, filterAt + 2 + 8 * r);
            uint64_t length = Le32(block, filterAt + 6 + 8 * r);
            if (start < previousEnd || start + length > size)
                return false;
            ranges.push_back({start, length});
            previousEnd = start + length;
        }
    }
    // The chunk heads first: they fill the stored bytes exactly and their
    // products add up to the size.
    uint64_t produced = 0;
    for (size_t at = chunksStart; at < block.size();) {
        if (block.size() - at < kChunkHeadBytes)
            return false;
        uint8_t kind = block[at];
        uint32_t produce = Le32(block, at + 1), stored = Le32(block, at + 5);
        at += kChunkHeadBytes;
        if (stored > block.size() - at || produce == 0 || produce > kChunkLimit ||
            stored > kChunkLimit)
            return false;
        if (kind == 0 ? stored != produce : kind != 1 || stored < 8)
            return false;
        produced += produce;
        at += stored;
    }
    if (produced != size)
        return false;
    Bytes all = history;  // history, then this block's output
    for (size_t at = chunksStart; at < block.size();) {
        uint8_t kind = block[at];
        uint32_t produce = Le32(block, at + 1), stored = Le32(block, at + 5);
        at += kChunkHeadBytes;
        if (kind == 0)
            all.insert(all.end(), block.begin() + at, block.begin() + at + stored);
        else if (!DecodeChunk(block, at, at + stored, produce, all, window))
            return false;
        at += stored;
    }
    if (all.size() - history.size() != size)
        return false;
    out.assign(all.begin() + history.size(), all.end());
    if (copied)
        *copied = out;
    for (const auto& range : ranges)
        UnfilterCode(out, range.first, range.second, filter);
    return true;
}

inline void Put32(Bytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// Writes second-format blocks token by token. It follows the expansion as
// it goes (a literal after a match is coded XOR the byte at repeat distance
// 0), so it starts from the same history as the decoder will. It writes
// what it is told, invalid tokens included; bytes it would copy from before
// the history count as zero.
struct Writer {
    struct Step {
        bool raw;
        uint32_t start, size;  // a symbol's share, or for a raw field: bits and value
    };

    Bytes all;  // history, then the output so far
    size_t historySize;
    Bytes chunks;
    uint64_t produced = 0;
    // The coded chunk being written.
    Models models;
    uint64_t repeats[4] = {1, 2, 3, 4};
    uint32_t state = 0;
    std::vector<Step> steps;
    uint64_t chunkStart = 0;
    // The states the decoder is to end with; anything but 2^16 is damage,
    // which tests write on purpose.
    uint64_t endState[2] = {kLow, kLow};

    explicit Writer(const Bytes& history = {}) : all(history), historySize(history.size()) {}

    void StartChunk()
    {
        models = Models();
        uint64_t fresh[4] = {1, 2, 3, 4};
        for (int i = 0; i < 4; ++i)
            repeats[i] = fresh[i];
        state = 0;
        steps.clear();
        chunkStart = all.size();
    }
    void Symbol(Model& m, uint32_t s)
    {
        steps.push_back({false, m.Start(s), m.End(s) - m.Start(s)});
        m.Update(s);
    }
    void Raw(uint32_t bits, uint32_t value)
    {
        assert(bits >= 1 && bits <= 16 && value < (1u << bits));
        steps.push_back({true, bits, value});
    }
    // A kind symbol alone, with nothing after it (30 and 31 are damage).
    void Kind(uint32_t symbol) { Symbol(models.kind[state], symbol); }

    uint8_t ByteBack(uint64_t distance) const
    {
        return distance <= all.size() ? all[all.size() - distance] : 0;
    }
    void Copy(uint64_t distance, uint64_t length)
    {
        for (uint64_t i = 0; i < length; ++i)
            all.push_back(ByteBack(distance));
        state = 1;
    }
    void Literal(uint8_t byte)
    {
        uint32_t xored = state == 1;
        uint8_t coded = xored ? uint8_t(byte ^ ByteBack(repeats[0])) : byte;
        Symbol(models.kind[state], coded >> 4);
        Symbol(models.literal[xored][coded >> 4], coded & 15);
        all.push_back(byte);
        state = xored ? 2 : 0;
    }
    void ShortRepeat()
    {
        Kind(16);
        Copy(repeats[0], 1);
    }
    void LengthValue(uint32_t use, uint32_t v)
    {
        if (v < 15) {
            Symbol(models.length[use], v);
            return;
        }
        assert(v >= 15 && v <= 14 + 65535);
        uint32_t k = 0;
        while (((v - 14) >> (k + 1)) != 0)
            ++k;
        Symbol(models.length[use], 15);
        Symbol(models.longLength[use], k);
        if (k)
            Raw(k, v - 14 - (1u << k));
    }
    // A match at repeat distance r (0 to 3) of `length` (at least 2).
    void Repeat(uint32_t r, uint32_t length)
    {
        assert(r < 4 && length >= 2);
        uint64_t distance = repeats[r];
        if (r == 0 && length < 10) {
            Kind(15 + length);
        } else if (r == 0) {
            Kind(25);
            LengthValue(0, length - 10);
        } else {
            Kind(25 + r);
            LengthValue(1, length - 2);
            for (; r > 0; --r)
                repeats[r] = repeats[r - 1];
            repeats[0] = distance;
        }
        Copy(distance, length);
    }
    // A match at a new distance (1 to 2^32).
    void Match(uint32_t length, uint64_t distance)
    {
        assert(length >= 2 && distance >= 1 && distance <= (uint64_t(1) << 32));
        Kind(29);
        LengthValue(2, length - 2);
        uint64_t below = distance - 1;
        uint32_t slot = (uint32_t)below;
        if (below >= 4) {
            uint32_t top = 63 - (uint32_t)__builtin_clzll(below);
            slot = 2 * top + (uint32_t)((below >> (top - 1)) & 1);
        }
        Symbol(models.distance[length >= 5 ? 3 : length - 2], slot);
        uint32_t bits = DistanceExtraBits(slot);
        uint64_t extra = below - DistanceBase(slot);
        if (bits > 16) {
            Raw(bits - 16, (uint32_t)(extra >> 16));
            bits = 16;
        }
        if (bits)
            Raw(bits, (uint32_t)(extra & ((1u << bits) - 1)));
        for (uint32_t r = 3; r > 0; --r)
            repeats[r] = repeats[r - 1];
        repeats[0] = distance;
        Copy(distance, length);
    }

    // The steps so far as a payload: coded last to first, each into the
    // state the decoder will use for it, starting from the states it is to end
    // with (2^16 in both).
    Bytes Payload() const
    {
        uint64_t x[2] = {endState[0], endState[1]};
        std::vector<uint16_t> words;  // in the order the encoder emits them
        for (size_t i = steps.size(); i-- > 0;) {
            const Step& s = steps[i];
            uint64_t& state = x[i % 2];
            // The largest state that codes this step without overflowing:
            // beyond it a word goes out first.
            uint64_t limit = s.raw ? uint64_t(1) << (32 - s.start) : uint64_t(s.size) << 17;
            if (state >= limit) {
                words.push_back((uint16_t)state);
                state >>= 16;
            }
            if (s.raw)
                state = state << s.start | s.size;
            else
                state = (state / s.size) * kScale + state % s.size + s.start;
            assert(state >= kLow && state < (uint64_t(1) << 32));
        }
        Bytes out;
        Put32(out, (uint32_t)x[0]);
        Put32(out, (uint32_t)x[1]);
        for (size_t i = words.size(); i-- > 0;) {
            out.push_back(uint8_t(words[i]));
            out.push_back(uint8_t(words[i] >> 8));
        }
        return out;
    }
    // Closes the coded chunk; by default it says it produces what its
    // tokens made.
    void EndChunk() { EndChunk((uint32_t)(all.size() - chunkStart)); }
    void EndChunk(uint32_t produces) { PutChunk(1, produces, Payload()); }
    void PutChunk(uint8_t kind, uint32_t produces, const Bytes& payload)
    {
        chunks.push_back(kind);
        Put32(chunks, produces);
        Put32(chunks, (uint32_t)payload.size());
        chunks.insert(chunks.end(), payload.begin(), payload.end());
        produced += produces;
    }
    void RawChunk(const Bytes& bytes)
    {
        PutChunk(0, (uint32_t)bytes.size(), bytes);
        all.insert(all.end(), bytes.begin(), bytes.end());
    }
    // The block: head and chunks, its size the chunks' products unless given.
    Bytes Finish() const { return Finish((uint32_t)produced); }
    Bytes Finish(uint32_t size) const
    {
        Bytes out(kZeroBytes, 0);
        out.insert(out.end(), kTag, kTag + 4);
        out.push_back(kVersion);
        Put32(out, size);
        out.insert(out.end(), chunks.begin(), chunks.end());
        return out;
    }
};

}  // namespace solid_reference
