/* SPDX-License-Identifier: Apache-2.0 */
// The command definitions as read from the catalogue folder: the registry
// and one unit per definitions file, with the place of every item so that
// later checks can point at it.
#pragma once

#include "diagnostics.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace cmdpaths_gen {

inline constexpr int max_components = 9999;   // descriptors a sizing walk reaches
inline constexpr int max_entries = 99999;     // entries a sizing walk reaches per table
inline constexpr int searched_entries = 10000; // entries an entry search reads
inline constexpr int record_slots = 256;      // slots of a structured record
inline constexpr int path_buffer = 40000;     // the shared path buffer, NUL included
inline constexpr int max_attribute_number = 32767;

enum class Kind { absent, empty, empty_bare, unit };

struct Component {
    int number = 0;
    std::string name;
    Kind kind = Kind::absent;
    Position where;      // the row
    Position name_where; // the name in the row
};

struct Registry {
    std::string file;
    std::string placeholder;
    std::vector<Component> components; // in number order, number = position + 1
};

// The four kinds of path, in the order of the entry record and the pool.
enum PathKind { cli, yes, no, ro };
inline constexpr std::array<const char *, 4> path_key = {"cli", "yes", "no", "ro"};

// The conventions that an entry may break on purpose (`allow`).
enum class Convention {
    cli_at,
    no_component,
    ro_shape,
    yes_ends_ro,
    cli_ends_ro,
    empty_component,
    trailing_slash,
    space,
    unreachable
};
inline constexpr std::array<const char *, 9> convention_name = {
    "cli-at",          "no-component",   "ro-shape", "yes-ends-ro", "cli-ends-ro",
    "empty-component", "trailing-slash", "space",    "unreachable"};

struct Path {
    std::string text;
    Position where;
};

struct EnumItem {
    int32_t value = 0;
    std::string name;
    Position where;
};

struct Entry {
    Position where;
    bool foreign = false;
    uint32_t number = 0; // attribute number 1..32767
    uint32_t type = 0;   // type code 0..255
    bool key = false, mark = false, mode = false;
    std::array<std::optional<Path>, 4> paths;
    std::vector<EnumItem> list; // empty: no enumeration
    std::vector<std::pair<Convention, Position>> allow;
};

struct Ref {
    Position where;
    int32_t number = 0; // negative
};

struct Again {
    Position where;
    uint32_t number = 0; // a foreign attribute number of the same command
};

using Item = std::variant<Entry, Ref, Again>;

struct Command {
    Position where;
    int32_t cid = 0;
    std::vector<Item> items;
};

struct Unit {
    std::string file; // file name within the catalogue folder
    const Component *component = nullptr;
    std::vector<Command> commands;
    bool clean = true; // read without errors, so its tables can be built and checked
};

} // namespace cmdpaths_gen
