// SPDX-License-Identifier: Apache-2.0
#include "path_expander.h"

#include <cstddef>

namespace cmdpaths_tool {

// Assembles one path of one entry by telling the completion function which fields of the entry to
// read. The kind selects a row of field offsets, and the function gets these with the component's
// entries, its pool and the bounds of this object's buffer. Each call reuses that buffer.
const char *PathExpander::expand(const comp_info_def &def, int32_t entry_idx, int kind)
{
    struct Words {
        std::size_t off, depth, parent;
    };
    // The rows must stay in the order of the kind numbers, since the kind is used as the index
    // without a range check.
    static constexpr Words words[] = {
        {offsetof(cmd_path_entry, cli_off), offsetof(cmd_path_entry, cli_depth),
         offsetof(cmd_path_entry, cli_parent)},
        {offsetof(cmd_path_entry, yes_off), offsetof(cmd_path_entry, yes_depth),
         offsetof(cmd_path_entry, yes_parent)},
        {offsetof(cmd_path_entry, no_off), offsetof(cmd_path_entry, no_depth),
         offsetof(cmd_path_entry, no_parent)},
        {offsetof(cmd_path_entry, ro_off), offsetof(cmd_path_entry, ro_depth),
         offsetof(cmd_path_entry, ro_parent)},
    };
    const Words &w = words[kind];
    return complete_(def.entries, entry_idx, def.path_pool, static_cast<uint32_t>(w.off),
                     static_cast<uint32_t>(w.depth), static_cast<uint32_t>(w.parent), buf_.data(),
                     buf_.data() + buf_.size());
}

} // namespace cmdpaths_tool
