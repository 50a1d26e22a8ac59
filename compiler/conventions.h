// The conventions that the paths of a catalogue follow. Breaking one is a
// warning, unless the entry names it in `allow`; an `allow` that the entry
// does not need is a warning too, so that stale exceptions get noticed.
#pragma once

#include "definitions.h"
#include "diagnostics.h"

#include <optional>
#include <string>

namespace cmdpaths_gen {

// What is wrong with `e` under convention `c`, or nothing when it meets it.
std::optional<std::string> convention_problem(const Entry &e, Convention c);

// Reports every convention that `e` breaks and every exception it does not need.
void check_conventions(const Entry &e, Diagnostics &diags);

} // namespace cmdpaths_gen
