/*
 * Decodes the feature bits from the root's first feature node, with 0 standing for none.
 */
#include "package/setup_features.h"

#include "package/little_endian.h"
#include "package/package_node.h"

uint32_t ReadSetupFeatures(const PackageNode& root)
{
    const PackageNode* node = root.FirstChild(NODE_FEATURES);
    if (!node || node->Size() < FEATURES_NODE_SIZE)
        return 0;
    return LittleEndian32(node->Data());
}
