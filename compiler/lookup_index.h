/* SPDX-License-Identifier: Apache-2.0 */
// The lookup index of a catalogue: a hash index over the entries that a
// search reaches in every unit, and one over the component names, written
// as lookup-index.cpp in the layout of utils/cmd/paths/cmd_paths_index.h.
#pragma once

#include "definitions.h"
#include "tables.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cmdpaths_gen {

// The output file of the index; no component name can take it.
inline constexpr const char *lookup_index_file = "lookup-index.cpp";

// The index words of one unit: the slots, then the links.
struct UnitIndex {
    int number = 0; // component number
    uint32_t bits = 0; // 2^bits slots
    std::vector<uint16_t> words;
};

// The search index of a unit's entry table; empty words for a unit without
// entries.
UnitIndex unit_index(const UnitTables &t);

// The source of the whole index: the units' indexes (any order) and the
// index of the registry's names.
std::string emit_lookup_index(const Registry &registry, const std::vector<UnitIndex> &units);

} // namespace cmdpaths_gen
