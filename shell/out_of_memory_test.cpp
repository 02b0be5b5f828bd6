// Start-up tells a package that did not fit in memory apart from a damaged
// one: every allocation of the load is made to fail in turn.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "package/package_memory.h"
#include "tests/util/package_bytes_test_util.h"
#include "shell/package_check.h"

namespace {

// Counts the calls to both functions since the last reset. The call whose number equals g_failAt
// fails, counting from 1, and later ones succeed again.
int g_calls = 0;
int g_failAt = 0;
void* Allocate(size_t size)
{
    return ++g_calls == g_failAt ? nullptr : malloc(size);
}
void* Reallocate(void* block, size_t size)
{
    // As with a real realloc that fails, the old block stays valid and still has to be freed.
    return ++g_calls == g_failAt ? nullptr : realloc(block, size);
}
const PackageAllocator kFailing = {Allocate, Reallocate};

// The licence is stored compressed, so that a load also has to allocate room for unpacked output.
// The file path's length of 6 takes in the terminator after "a.txt".
testpkg::Bytes PackageWithABlock()
{
    testpkg::Bytes coded = testpkg::BlockBuilder({'A', 'B', 'C', 'D'})
                               .Literals("ABCD")
                               .Match(4, 4)
                               .Match(8, 8)
                               .End()
                               .Stored();
    return testpkg::MakePackage(testpkg::Parent(
        0,
        {
            testpkg::Leaf(NODE_SCRIPT, testpkg::BytesOf("appname=App\r\n")),
            testpkg::Leaf(NODE_LICENSE, coded, NODE_FLAG_COMPRESSED),
            testpkg::Parent(NODE_FILE,
                            {testpkg::Leaf(NODE_FILE, testpkg::BytesOf(std::string("a.txt", 6)))}),
        }));
}

TEST(OutOfMemory, EveryFailedAllocationIsToldApartFromDamage)
{
    testpkg::Bytes bytes = PackageWithABlock();
    int allocations = 0;
    // Round n makes allocation n fail. Once a load needs fewer than failAt allocations nothing
    // fails and it succeeds, so a full load takes failAt - 1 of them: success at 9 means 8.
    for (int failAt = 1;; ++failAt) {
        g_calls = 0;
        g_failAt = failAt;
        const PackageAllocator* before = SetPackageAllocator(&kFailing);
        PackageReader reader;
        PackageNode root;
        bool outOfMemory = false;
        bool loaded =
            LoadSetupPackage(reader, root, bytes.data(), (uint32_t)bytes.size(), &outOfMemory);
        // Put back before the checks, so that no way out of the loop leaves the failing allocator
        // in place.
        SetPackageAllocator(before);
        if (loaded) {
            EXPECT_FALSE(outOfMemory);
            allocations = failAt - 1;
            break;
        }
        EXPECT_TRUE(outOfMemory) << "allocation " << failAt;
    }
    EXPECT_GE(allocations, 8);  // nodes, data, children arrays and the block's output

    // A damaged package is not out of memory.
    testpkg::Bytes cut(bytes.begin(), bytes.end() - 3);
    PackageReader reader;
    PackageNode root;
    // Starts as true, so the false expected below must have been written by the call.
    bool outOfMemory = true;
    EXPECT_FALSE(LoadSetupPackage(reader, root, cut.data(), (uint32_t)cut.size(), &outOfMemory));
    EXPECT_FALSE(outOfMemory);
}

}  // namespace
