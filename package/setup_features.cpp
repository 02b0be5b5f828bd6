#include "package/setup_features.h"

#include "package/package_node.h"

uint32_t ReadSetupFeatures(const PackageNode& root)
{
    const PackageNode* node = root.FirstChild(NODE_FEATURES);
    if (!node || node->Size() < FEATURES_NODE_SIZE)
        return 0;
    const uint8_t* b = node->Data();
    return b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}
