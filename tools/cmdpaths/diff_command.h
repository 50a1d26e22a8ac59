/* SPDX-License-Identifier: Apache-2.0 */
// cmdpaths diff OLD NEW: what a catalogue change breaks, between two built
// libraries.
#pragma once

#include "arguments.h"

#include <string>

namespace cmdpaths_tool {

// Appends the report to `out`. Returns 1 when a change breaks the old
// catalogue's users, else 0; throws UsageError (exit 2) for a library that
// cannot be read.
int run_diff(const Arguments &args, std::string &out);

} // namespace cmdpaths_tool
