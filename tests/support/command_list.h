/* SPDX-License-Identifier: Apache-2.0 */
// Releases a command list of cmd_sr_add_attr as its owner does: for every
// record in use each path copy, then the slot array; then every record is
// cleared, so the list can be filled again.
#pragma once

#include "cmd_paths_types.h"

#include <cstdlib>
#include <span>

namespace cmdpaths_test {

inline void release_command_list(std::span<cmd_sr_cmd> list) {
    for (cmd_sr_cmd &rec : list) {
        if (rec.head_attr != 0) {
            for (int k = 0; k < CMD_SR_MAX_ATTRS; ++k) std::free(rec.attrs[k].path);
            std::free(rec.attrs);
        }
        rec = {};
    }
}

} // namespace cmdpaths_test
