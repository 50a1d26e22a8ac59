/* SPDX-License-Identifier: Apache-2.0 */
// The aid of the path assembly: for every entry, how many characters its cli
// path takes from its parent's tail, written at the end of lookup-index.cpp
// in the layout of utils/cmd/paths/cmd_paths_index.h.
#pragma once

#include "definitions.h"
#include "tables.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cmdpaths_gen {

// The piece lengths of one unit, one a table entry.
struct UnitPieces {
    int number = 0; // component number
    std::vector<uint8_t> cli;
};

UnitPieces unit_pieces(const UnitTables &t);

// The source of the aid over the units' piece lengths (any order).
std::string emit_piece_lengths(const Registry &registry, std::vector<UnitPieces> units);

} // namespace cmdpaths_gen
