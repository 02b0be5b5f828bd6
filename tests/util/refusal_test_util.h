#pragma once
// The one shape of "a damaged input is refused with this reason", which the
// readers' tests share: a table of cases, each naming what is wrong with its
// input and the reason the reader must give (a BlockFailure, a
// PackageVerdict), and a judge that reads the input and answers with the
// reason it got. A mismatch names the case and both reasons in words.
#include <gtest/gtest.h>

#include <ostream>

#include "package/package_acceptance.h"
#include "package/unpack_block.h"

namespace refusal {

inline const char* Text(BlockFailure reason) { return BlockFailureText(reason); }
inline const char* Text(PackageVerdict reason) { return PackageVerdictText(reason); }

// Runs `judge(c)` for each case `c` (with members `what` and `reason`).
template <typename Cases, typename Judge>
void ExpectRefusals(const Cases& cases, Judge judge)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = judge(c);
        EXPECT_EQ(c.reason, got) << "refused as \"" << Text(got) << "\", not \""
                                 << Text(c.reason) << "\"";
    }
}

}  // namespace refusal
