#include <stdlib.h>
#include <string.h>

#include <vector>

#include "builder/compress/solid_encoder.h"
#include "fuzz_targets.h"
#include "tests/util/solid_reference_test_util.h"
#include "package/solid_stream.h"
#include "package/unpack_solid.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// The installer's decoder over an exact-size copy (so that ASan sees any
// read past the stored bytes), after the given earlier nodes.
bool FastExpand(const Bytes& block, const std::vector<Bytes>& earlier, Bytes& out)
{
    SolidHistory history;
    for (const Bytes& node : earlier)
        if (!history.Add(node.data(), (uint32_t)node.size()))
            return false;
    uint8_t* stored = (uint8_t*)malloc(block.empty() ? 1 : block.size());
    if (!block.empty())
        memcpy(stored, block.data(), block.size());
    uint32_t size = 0;
    BlockFailure failure = BLOCK_EXPANDS;
    uint8_t* got =
        UnpackSolidBlock(stored, (uint32_t)block.size(), nullptr, 0, history, &size, &failure);
    free(stored);
    out.clear();
    if (!got)
        return false;
    out.assign(got, got + size);
    free(got);
    return true;
}

Bytes SolidHead(uint32_t size, uint8_t version)
{
    Bytes head(SOLID_ZERO_BYTES, 0);
    head.insert(head.end(), SOLID_TAG, SOLID_TAG + 4);
    head.push_back(version);
    for (int i = 0; i < 4; ++i)
        head.push_back(uint8_t(size >> (8 * i)));
    return head;
}

bool AppendTo(void* context, const uint8_t* bytes, uint32_t n)
{
    ((Bytes*)context)->insert(((Bytes*)context)->end(), bytes, bytes + n);
    return true;
}

// The install step's stream over a windowed block, after the earlier bytes
// `all` (one raw block of their own). Skipped (true, `skipped` set) for a
// block that is not windowed or whose window would take more than 1 MiB.
bool StreamAgrees(const Bytes& block, const Bytes& all, bool fastOk, const Bytes& fast)
{
    const size_t windowAt = SOLID_HEADER_BYTES;
    if (block.size() <= windowAt || block[SOLID_ZERO_BYTES + 4] != SOLID_VERSION_WINDOWED ||
        block[windowAt] > 20)
        return true;
    SolidStream stream;
    if (!stream.Open(block[windowAt] < SOLID_MIN_WINDOW_BITS ? SOLID_MIN_WINDOW_BITS
                                                             : block[windowAt]))
        return false;
    Bytes before = SolidHead(uint32_t(all.size()), SOLID_VERSION_WINDOWED);
    before.push_back(SOLID_MIN_WINDOW_BITS);
    before.push_back(SOLID_NO_FILTER);
    if (!all.empty()) {
        before.push_back(SOLID_CHUNK_RAW);
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < 4; ++i)
                before.push_back(uint8_t(all.size() >> (8 * i)));
        before.insert(before.end(), all.begin(), all.end());
    }
    BlockFailure failure;
    Bytes ignored, streamed;
    if (!stream.Expand(before.data(), uint32_t(before.size()), nullptr, 0, AppendTo, &ignored,
                       &failure))
        return false;
    const bool ok = stream.Expand(block.data(), uint32_t(block.size()), nullptr, 0, AppendTo,
                                  &streamed, &failure);
    return ok == fastOk && (!ok || streamed == fast);
}

// The decoders agree on the block: the same bytes, or all refuse it.
bool Agree(const Bytes& block, const std::vector<Bytes>& earlier)
{
    Bytes fast, slow, all;
    for (const Bytes& node : earlier)
        all.insert(all.end(), node.begin(), node.end());
    bool fastOk = FastExpand(block, earlier, fast);
    bool slowOk = solid_reference::Expand(block, all, slow);
    return fastOk == slowOk && (!fastOk || fast == slow) && StreamAgrees(block, all, fastOk, fast);
}


}  // namespace

bool CheckUnpackSolid(const uint8_t* data, size_t size)
{
    if (size < 4 || size > kSolidInputLimit)
        return true;
    const uint8_t mode = data[0];
    const size_t historySize = data[1] % 64;
    data += 2;
    size -= 2;
    if (historySize > size)
        return true;
    std::vector<Bytes> earlier = {Bytes(data, data + historySize / 2),
                                  Bytes(data + historySize / 2, data + historySize)};
    data += historySize;
    size -= historySize;

    if (mode % 8 != 1) {
        // A random stream behind a valid head: the size from the first two
        // bytes, then the chunks; most are refused, both decoders alike.
        if (size < 2)
            return true;
        // With the mode's top bit, a version-3 head: the stream then starts
        // with the code filter's head; with the next bit too, a version-4
        // head, the stream starting with the window and the filter.
        const uint32_t version = !(mode & 0x80) ? SOLID_VERSION
                                 : mode & 0x40  ? SOLID_VERSION_WINDOWED
                                                : SOLID_VERSION_FILTERED;
        Bytes block = SolidHead(data[0] | data[1] << 8, version);
        block.insert(block.end(), data + 2, data + size);
        return Agree(block, earlier);
    }
    // The encoder's output for the input (as one to three nodes after the
    // earlier ones) expands back to it; then one byte of the last block
    // changed, chosen by the mode byte, must still find both decoders agreeing.
    std::vector<Bytes> nodes = earlier;
    size_t parts = 1 + (mode >> 3) % 3, at = 0;
    for (size_t k = 0; k < parts; ++k) {
        size_t end = k + 1 == parts ? size : at + (size - at) / 2;
        nodes.push_back(Bytes(data + at, data + end));
        at = end;
    }
    std::vector<const Bytes*> pointers;
    for (const Bytes& n : nodes)
        pointers.push_back(&n);
    // With the mode's top bit, the code filter over one range of each node
    // (its middle third on), as if it were a program's code.
    // The input's size picks the machine.
    std::vector<ProgramCode> codes(nodes.size());
    for (size_t k = 0; k < nodes.size(); ++k) {
        if ((mode & 0x80) && nodes[k].size() >= 3) {
            codes[k].filter = size & 1 ? CODE_FILTER_X64 : CODE_FILTER_X86;
            codes[k].ranges.push_back(CodeRange{uint32_t(nodes[k].size() / 3),
                                                uint32_t(nodes[k].size() - nodes[k].size() / 3)});
        }
    }
    std::vector<Bytes> blocks =
        EncodeSolidBlocks(pointers, mode & 0x40 ? SolidEffortBest() : SolidEffortFast(), 1, &codes);
    // `before`: what each earlier block left to the history (the filtered bytes).
    std::vector<Bytes> before;
    for (size_t k = 0; k < nodes.size(); ++k) {
        Bytes fast, slow, all, copied;
        for (const Bytes& node : before)
            all.insert(all.end(), node.begin(), node.end());
        if (!FastExpand(blocks[k], before, fast) || fast != nodes[k] ||
            !solid_reference::Expand(blocks[k], all, slow, &copied) || slow != nodes[k])
            return false;
        before.push_back(copied);
    }
    Bytes damaged = blocks.back();
    before.pop_back();
    size_t where = (size_t(mode) * 2654435761u + size * 40503u) % damaged.size();
    damaged[where] ^= uint8_t(1u << (size % 8));
    return Agree(damaged, before);
}
