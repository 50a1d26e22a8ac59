// Expands the paths of a loaded catalogue into a buffer of its own, so that
// the library's shared path buffer is left alone.
#pragma once

#include "cmd_paths.h"

#include <cstdint>
#include <vector>

namespace cmdpaths_tool {

// cmd_path_complete, or the same function of another loaded library.
using PathCompletion = decltype(&cmd_path_complete);

class PathExpander {
public:
    explicit PathExpander(PathCompletion complete = &cmd_path_complete) : complete_(complete) {}
    // The path of `kind` (cmdpaths::check::kind_cli to kind_readonly) of
    // entry `entry_idx`, or null when it has none. Valid until the next call.
    const char *expand(const comp_info_def &def, int32_t entry_idx, int kind);

private:
    PathCompletion complete_;
    std::vector<char> buf_ = std::vector<char>(CMD_PATH_BUF_SIZE);
};

} // namespace cmdpaths_tool
