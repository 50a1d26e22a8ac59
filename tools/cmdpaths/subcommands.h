/* SPDX-License-Identifier: Apache-2.0 */
// The subcommands of cmdpaths. Each one appends its answer to `out`, which
// the caller writes out only when the subcommand succeeds or reports a
// negative answer: a failed subcommand writes nothing half-done.
#pragma once

#include "arguments.h"

#include <span>
#include <string>
#include <string_view>

namespace cmdpaths_tool {

struct Subcommand {
    std::string_view name;
    std::string_view summary; // one line for the overview
    std::string_view help;    // the whole --help text
    std::span<const Option> options;
    std::span<const std::string_view> positionals;
    std::size_t required;     // how many of the positionals must be given
    // Returns the exit code: 0, or 1 for a negative answer. Throws
    // UsageError (exit 2) or LookupError (exit 1).
    int (*run)(const Arguments &args, std::string &out);
};

std::span<const Subcommand> subcommands();

} // namespace cmdpaths_tool
