/* SPDX-License-Identifier: Apache-2.0 */
// The tables of one unit, derived from its definitions: entry table with
// compressed paths, path pool, enumeration items and names, foreign-attribute
// index and command info table. Plain values; emission turns them into C++.
#pragma once

#include "definitions.h"
#include "diagnostics.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cmdpaths_gen {

inline constexpr uint32_t flag_key = 0x0001, flag_mark = 0x0010, flag_head = 0x0100,
                          flag_mode = 0x1000;

struct PathRef {
    uint32_t off = 0;
    int32_t depth = 0;
    int32_t parent = 0;
};

struct TableEntry {
    int32_t entry_num = 0;
    uint32_t attr = 0;
    int32_t cid = 0;
    uint32_t enum_idx = 0;
    uint32_t flags = 0;
    std::array<PathRef, 4> refs;
    // The paths written out, for comments: views of the unit's texts, valid
    // while the unit lives.
    std::array<std::optional<std::string_view>, 4> full;
};

// A string of a pool: its offset and its text, NUL not included.
struct PoolString {
    uint32_t off = 0;
    std::string text;
};

// A pool: the marker '^' with an optional placeholder word, then its strings,
// each ended by a NUL byte.
struct Pool {
    std::string head = "^";
    std::vector<PoolString> strings;
    uint32_t size = 1; // bytes so far, every NUL included

    uint32_t add(std::string text);
};

struct EnumRow {
    int32_t value = 0;
    uint32_t name_off = 0;
};

struct IndexRow {
    uint32_t seq = 0;
    int32_t attr = 0;
    int32_t cid = 0;
    int32_t at_entry = 0;
};

struct InfoRow {
    int32_t cid = 0;
    uint32_t first_seq = 0;
};

struct UnitTables {
    std::string name;
    int number = 0;
    std::string source; // definitions file, or empty for an empty unit
    std::vector<EnumRow> enum_items;
    Pool enum_pool;
    std::vector<TableEntry> entries; // the terminator not included
    Pool path_pool;
    std::vector<IndexRow> index;
    std::vector<InfoRow> info; // the terminating {0, 0} not included
};

// The tables of an empty unit: placeholders in every array.
UnitTables empty_tables(const Component &c);

// The tables of a unit with definitions; their comments' paths are views of
// the unit's, so the unit must outlive them. Reports what only the whole
// table shows: limits, unreachable entries, index order, path conventions.
UnitTables build_tables(const Unit &unit, Diagnostics &diags);

// The component byte of the attribute ids of unit number `n`.
inline uint32_t component_byte(int n) { return n <= 254 ? static_cast<uint32_t>(n) : 0xFFu; }

} // namespace cmdpaths_gen
