#include "package/solid_model.h"

#include <gtest/gtest.h>
#include <string.h>

#include <random>

namespace {

// The 32-bit installer finds and updates shares with plain loops, the other
// builds with SSE2: both must move every model the same way, or a setup
// would expand differently on the two.
template <uint32_t N> void ExpectScalarAgrees(uint32_t seed)
{
    CdfModel<N> model;
    model.Reset();
    uint16_t plain[N + 1];
    memcpy(plain, model.start, sizeof plain);
    std::mt19937 random(seed);
    for (int step = 0; step < 20000; ++step) {
        // Runs of one symbol drive shares to their floors and back.
        uint32_t s = (step / 200) % 3 == 0 ? random() % 3 : random() % N;
        SolidUpdateScalar(plain, N, s);
        model.Update(s);
        ASSERT_EQ(memcmp(plain, model.start, sizeof plain), 0) << "step " << step;
        for (uint32_t k = 1; k <= N; ++k)
            ASSERT_GE(model.start[k] - model.start[k - 1], SOLID_FLOORS / N);
        uint32_t slot = random() % SOLID_PROBABILITY_SCALE;
        ASSERT_EQ(model.Find(slot), SolidFindScalar(plain, slot)) << "slot " << slot;
        uint32_t found = model.Find(slot);
        ASSERT_LE(model.Start(found), slot);
        ASSERT_GT(model.End(found), slot);
    }
}

TEST(SolidModel, ScalarAndVectorWorkAgreeAndKeepTheFloors)
{
    ExpectScalarAgrees<16>(1);
    ExpectScalarAgrees<32>(2);
    ExpectScalarAgrees<64>(3);
}

}  // namespace
