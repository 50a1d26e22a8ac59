/* SPDX-License-Identifier: Apache-2.0 */
// The images of built libraries, each read as a file (see catalogue_file.h):
// nothing of a library runs.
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

// Reads every library, checks its tables and makes its image. Throws
// UsageError naming the argument when a library cannot be read, is not a
// catalogue library, or its tables break an invariant.
std::vector<CatalogueImage> read_library_images(std::span<const LibraryOperand> libraries);

} // namespace cmdpaths_tool
