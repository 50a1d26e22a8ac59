/* SPDX-License-Identifier: Apache-2.0 */
// The library's messages for standard output, all through one function.
#pragma once

#include "cmd_paths.h"

namespace cmd_paths_internal {

// Writes one message, formatted as printf formats it, to the output that
// the host installed with cmdpaths_set_output, or else to standard output.
[[gnu::format(printf, 1, 2)]] void print(const char *format, ...);

// Installs `output` (null: standard output) and returns the one before it,
// as cmdpaths_set_output does; the tool's own build of the lookups, which
// exports nothing, is quietened through it.
const cmdpaths_output *set_output(const cmdpaths_output *output);

} // namespace cmd_paths_internal
