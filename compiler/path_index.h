/* SPDX-License-Identifier: Apache-2.0 */
// The path index of a catalogue: for each path kind, a hash table over every
// expanded path of every entry, which cmdpaths_find_path probes. Written at
// the end of lookup-index.cpp in the layout of utils/cmd/paths/cmd_paths_index.h.
#pragma once

#include "definitions.h"
#include "tables.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace cmdpaths_gen {

// The paths of one unit: for each index kind (0 yes, 1 no, 2 readonly,
// 3 cli), the hash and the entry position of every path, in table order.
struct UnitPaths {
    int number = 0; // component number
    uint32_t entries = 0;
    uint32_t pool_size = 0; // bytes of the path pool
    struct Path {
        uint64_t hash;
        uint32_t entry;
    };
    std::array<std::vector<Path>, 4> kinds;
};

UnitPaths unit_paths(const UnitTables &t);

// The source of the path index over the units' paths (any order).
std::string emit_path_index(const Registry &registry, std::vector<UnitPaths> units);

} // namespace cmdpaths_gen
