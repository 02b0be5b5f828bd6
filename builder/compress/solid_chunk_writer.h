#pragma once
// The range coder's side of a second-format chunk: the symbols of a parse
// through the adaptive models, as the decoder will update them, into the
// chunk's head and payload.
#include <stdint.h>

#include <vector>

#include "builder/compress/solid_tokens.h"
#include "package/solid_model.h"

namespace solid_coding {

// One step for the range coder: a share [start, start + size) of 2^bits.
struct Step {
    uint16_t start;
    uint16_t size;
    uint8_t bits;
};

struct CodingSink {
    SolidModels models;
    std::vector<Step> steps;

    template <typename Model> void Put(Model& model, uint32_t symbol)
    {
        uint32_t start = model.Start(symbol);
        steps.push_back(Step{(uint16_t)start, (uint16_t)(model.End(symbol) - start),
                             (uint8_t)SOLID_PROBABILITY_BITS});
        model.Update(symbol);
    }
    void Kind(uint32_t state, uint32_t k) { Put(models.kind[state], k); }
    void LiteralLow(uint32_t delta, uint32_t h, uint32_t l) { Put(models.literalLow[delta][h], l); }
    void Length(uint32_t context, uint32_t symbol) { Put(models.length[context], symbol); }
    void LongLength(uint32_t context, uint32_t k) { Put(models.longLength[context], k); }
    void Distance(uint32_t context, uint32_t slot) { Put(models.distance[context], slot); }
    void Raw(uint32_t value, uint32_t bits)
    {
        if (bits)
            steps.push_back(Step{(uint16_t)value, 1, (uint8_t)bits});
    }

    // The payload: the steps coded last to first into two alternating
    // states, so that the decoder reads them first to last.
    std::vector<uint8_t> Payload() const;
};

inline void PutLittleEndian32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// The chunk of the `n` bytes at `start` of the text that `tokens` make: its
// head and its coded payload, or its bytes as they are where coding would
// not make them smaller. Literals after a match read the text before.
void WriteChunk(const uint8_t* text, uint32_t start, uint32_t n, const std::vector<Token>& tokens,
                std::vector<uint8_t>& chunk);

}  // namespace solid_coding
