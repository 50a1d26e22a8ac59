/* SPDX-License-Identifier: Apache-2.0 */
// Expands the paths of a loaded catalogue into a buffer of its own, so that
// the library's shared path buffer is left alone.
#pragma once

#include "cmd_paths_types.h"

#include <cstdint>
#include <vector>

namespace cmdpaths_tool {

// cmd_path_complete of the linked library, or the same function of another
// loaded one (this header leaves cmd_paths.h out, so that programs that load
// the library themselves can use it).
using PathCompletion = char *(*)(const cmd_path_entry *table, int32_t entry_idx, const char *pool,
                                 uint32_t off_pos, uint32_t depth_pos, uint32_t parent_pos,
                                 char *buf_lo, char *buf_hi);

class PathExpander {
public:
    explicit PathExpander(PathCompletion complete) : complete_(complete) {}
    // The path of `kind` (cmdpaths::check::kind_cli to kind_readonly) of
    // entry `entry_idx`, or null when it has none. Valid until the next call.
    const char *expand(const comp_info_def &def, int32_t entry_idx, int kind);

private:
    PathCompletion complete_;
    std::vector<char> buf_ = std::vector<char>(CMD_PATH_BUF_SIZE);
};

} // namespace cmdpaths_tool
