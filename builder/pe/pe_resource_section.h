// Reading a PE image's resource tree and writing the image back with a
// freshly laid-out resource section.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "builder/pe/pe_image.h"
#include "builder/pe/pe_resource_tree.h"

namespace pe {

// Reads the tree that data directory 2 points at. An image without
// resources gives an empty root.
bool ReadResourceTree(const std::vector<uint8_t>& file, const Image& image, ResourceNode& root,
                      std::string& error);

// Writes `file` with `root` as its resources into `out` (borrowed resource
// bytes stay borrowed; everything else is copied). When the current
// resource section is the image's last section it is rewritten and resized
// in place; otherwise (no resources, or sections such as .reloc after it) a
// new ".rsrc" section is appended and data directory 2 points at it. Data
// after the last section (an overlay such as a COFF symbol table) is kept
// behind the new section. Refuses signed images: the signature would no
// longer match.
bool WriteWithResources(const std::vector<uint8_t>& file, const Image& image,
                        const ResourceNode& root, BytePieces& out, std::string& error);

}  // namespace pe
