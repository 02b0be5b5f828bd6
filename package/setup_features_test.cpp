#include "package/setup_features.h"

#include <gtest/gtest.h>

#include "tests/util/node_tree_test_util.h"

using nodetest::AddChild;
using nodetest::NewNode;

TEST(SetupFeatures, ReadFromTheFirstFeatureNodeOnly)
{
    struct Case {
        const char* name;
        std::vector<std::string> nodes;  // data of each NODE_FEATURES child, in order
        uint32_t features;
    } cases[] = {
        {"no node: a package from before, another tool or --classic", {}, 0},
        {"all five", {std::string("\x1F\0\0\0", 4)}, FEATURES_ALL},
        {"little-endian", {std::string("\x02\x01\0\x80", 4)}, 0x80000102u},
        {"longer data: the first 4 bytes", {std::string("\x01\0\0\0\xFF", 5)}, 1},
        {"too short", {std::string("\x0F\0\0", 3)}, 0},
        {"empty", {std::string()}, 0},
        {"the first node wins",
         {std::string("\x04\0\0\0", 4), std::string("\x0F\0\0\0", 4)},
         FEATURE_FULL_ENTRY},
    };
    for (const Case& c : cases) {
        PackageNode root;
        AddChild(root, NewNode(NODE_SCRIPT, "title=x"));
        for (const std::string& data : c.nodes)
            AddChild(root, NewNode(NODE_FEATURES, data));
        EXPECT_EQ(c.features, ReadSetupFeatures(root)) << c.name;
    }
}
