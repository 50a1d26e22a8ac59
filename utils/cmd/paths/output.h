/* SPDX-License-Identifier: Apache-2.0 */
// The library's messages for standard output, all through one function.
#pragma once

namespace cmd_paths_internal {

// Writes one message, formatted as printf formats it, to the output that
// the host installed with cmdpaths_set_output, or else to standard output.
[[gnu::format(printf, 1, 2)]] void print(const char *format, ...);

} // namespace cmd_paths_internal
