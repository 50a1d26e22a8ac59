// The images of built libraries, each read by cmdpaths-read in a process of
// its own (see catalogue_reader.cpp).
#pragma once

#include "catalogue_image.h"

#include <span>
#include <string_view>
#include <vector>

namespace cmdpaths_tool {

struct LibraryOperand {
    std::string_view what; // the argument's name in messages: "OLD", "NEW"
    std::string_view path;
};

// Reads every library at once, one reader each. Throws UsageError naming
// the argument when a library cannot be found, loaded or read, or when its
// tables break an invariant.
std::vector<CatalogueImage> read_library_images(std::span<const LibraryOperand> libraries);

} // namespace cmdpaths_tool
