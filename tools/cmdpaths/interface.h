/* SPDX-License-Identifier: Apache-2.0 */
// The exported interface of libcmdpaths as `cmdpaths diff` asks it: every
// function and object that cmd_paths.h declares and libcmdpaths.map
// exports, each with the inputs it is asked for over both libraries. The
// diff compares whether each one is exported, and the answers named here;
// a test holds this list to the header and the export map, so an export
// that the gate does not ask cannot be added unseen.
#pragma once

#include <span>

namespace cmdpaths_tool {

struct Export {
    const char *name; // "<unit>_command_info_table" stands for every unit's
    bool function;
    const char *inputs; // what the diff asks it, over both libraries
};

std::span<const Export> exported_interface();

} // namespace cmdpaths_tool
