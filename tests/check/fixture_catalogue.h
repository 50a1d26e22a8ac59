/* SPDX-License-Identifier: Apache-2.0 */
// Fixture catalogues for the checker, held in vectors and strings so that a
// test can break one field of a good catalogue and check the result.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue_check.h"

namespace fixture {

struct Unit {
    std::vector<cmd_path_entry> entries;
    std::string path_pool; // '^' and the tails, each with its NUL
    std::vector<cmd_enum_item> enum_table;
    std::string enum_pool;
    std::vector<cmd_foreign_ref> foreign_index;
    std::vector<cmd_info_item> info_table;
};

struct Catalogue {
    std::vector<std::string> names;    // position 0 is the placeholder
    std::map<int32_t, Unit> units;     // by component number; the others are absent
    std::vector<comp_info_def> descriptors;
    std::vector<const char *> name_ptrs;
    cmdpaths::check::CatalogueView view;

    // Points the descriptors, the names and the view at the data; call it
    // again after anything that may move the data (resizing a vector or
    // growing a string).
    void build();
    Unit &unit(int32_t comp_num) { return units.at(comp_num); }
};

// '^' followed by each string and its NUL.
std::string pool(std::initializer_list<std::string_view> strings);

// Component 1 absent; 2 an empty unit with the "dummy" placeholders; 3 the
// shared unit (an '@'-leading cli path, the one cli path with two '@' that
// does not enter a mode, command ids 0, 102, 100); 4 an empty unit with
// bare markers; 5 a populated unit with compressed paths of every kind,
// output tables, a per-module field, a digit-initial field, two enumeration
// lists, foreign attributes (one named twice), reference records and a
// command id without entries.
Catalogue good();

// A populated unit of component 6 with the shapes that good() lacks: a
// debug command, a keyword typed twice, a field of a "TABLE-" table, one in
// a plain container, fields nested two, three and four tables deep, and a
// bit-flag list with its union.
Unit shapes_unit();

} // namespace fixture
