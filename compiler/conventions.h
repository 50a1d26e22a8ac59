/* SPDX-License-Identifier: Apache-2.0 */
// The conventions that the paths of a catalogue follow. Breaking one is a
// warning, unless the entry names it in `allow`; an `allow` that the entry
// does not need is a warning too, so that stale exceptions get noticed.
#pragma once

#include "definitions.h"
#include "diagnostics.h"

#include <cstdint>
#include <optional>
#include <string>

namespace cmdpaths_gen {

// What is wrong with `e` under one of the conventions of cli-at to
// cli-ends-ro, or nothing when it meets it.
std::optional<std::string> convention_problem(const Entry &e, Convention c);

// An earlier entry of the table with the same command id and match key
// (attribute number and foreign flag) as the one checked: the entry that
// every lookup of that pair finds.
struct Winner {
    int32_t cid = 0;
    int entry = 0; // its entry number, from 1
    Position where;
};

// Reports every convention that `e` breaks and every exception it does not
// need; `winner` is the entry that makes `e` unreachable, or null.
void check_conventions(const Entry &e, const Winner *winner, Diagnostics &diags);

} // namespace cmdpaths_gen
