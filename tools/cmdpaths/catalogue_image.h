/* SPDX-License-Identifier: Apache-2.0 */
// A catalogue as plain values: what a host can see of a built library,
// component by component, with every path expanded and every enumeration
// list and index block read out: what `cmdpaths diff` compares.
#pragma once

#include "catalogue_check.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cmdpaths_tool {

class Lookups;

struct ImageEntry {
    int32_t entry_num = 0;
    uint32_t attr = 0;
    int32_t cid = 0;
    uint32_t flags = 0;
    // cli, yes, no, readonly, expanded; nullopt where the entry has none.
    std::array<std::optional<std::string>, 4> paths;
    bool has_list = false; // enum_idx != 0
    std::vector<std::pair<int32_t, std::string>> list;
};

// One block of the foreign-attribute index, as its command info item opens it.
struct ImageBlock {
    int32_t cid = 0;
    std::vector<cmd_foreign_ref> records; // up to the zero record that closes it
};

struct ImageComponent {
    int32_t number = 0;
    std::string name;
    bool has_tables = false;   // all six table words set (a unit)
    std::vector<ImageEntry> entries;
    std::vector<ImageBlock> blocks; // in command info table order
};

struct CatalogueImage {
    std::string placeholder;                // component_idx_2_name[0]
    std::vector<ImageComponent> components; // in number order, from 1
    // The names of exported_interface() that the library exports, in its
    // order (every unit's command info table stands in has_tables).
    std::vector<std::string> exports;
    // The library's own lookups over its tables, which the image was made
    // from (null for an image made of a view alone): what the diff asks.
    // It holds what it reads.
    std::shared_ptr<Lookups> lookups;
};

// Expands path `kind` of entry `entry_idx` of a unit; null when it has none.
using PathExpansion =
    std::function<const char *(const comp_info_def &def, int32_t entry_idx, int kind)>;

// The image of a catalogue whose tables hold every invariant (check them
// first: the walks trust the tables' offsets and terminators).
CatalogueImage image_of(const cmdpaths::check::CatalogueView &view, const PathExpansion &expand);

} // namespace cmdpaths_tool
