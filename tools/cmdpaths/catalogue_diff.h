/* SPDX-License-Identifier: Apache-2.0 */
// What changes between two catalogues, as the host programs see them: the
// answers of the exported functions and the exported tables, over every
// input that either catalogue gives a meaning to (docs/cmdpaths.md lists
// them).
//
// Components are matched by name, then the rest by number: a name found
// at another number is renumbered, a number whose name changed (and whose
// old name is gone) is renamed. Within a matched component every match key
// of either catalogue is looked up in both with cmd_find_attr, the
// library's own lookups over each catalogue's tables (CatalogueImage::lookups),
// with each command id that either catalogue gives the key and with one
// that neither gives it, and the entries found and everything read from
// them are compared; so are the records that cmd_sr_add_attr builds for
// the key, and the foreign-attribute index blocks of every command id.
// Every path of either catalogue is looked up in both as cmdpaths_find_path
// looks it up, and the exports of the interface (interface.h) compared.
#pragma once

#include "catalogue_image.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cmdpaths_tool {

enum class ChangeKind {
    // Breaking.
    component_removed,
    component_renumbered,
    component_renamed,
    placeholder_renamed, // the name at position 0
    attribute_removed, // (cid, attr) finds no entry any more
    attribute_moved,   // (cid, attr) found its own command's entry, now another's
    lookup_moved,      // (cid, attr) found another command's entry, now a third one's
    exact_flag,        // cmd_exact_path_found after the search
    cli_path,
    yes_path,
    no_path,
    readonly_path,
    key_flag,
    mark_flag,
    mode_flag,
    head_flag,
    type_code,
    enum_value_removed,
    enum_value_renamed,
    record_changed,     // what cmd_sr_add_attr builds for an attribute, or for a command
    index_block,        // the records of a block of the foreign-attribute index
    info_blocks,        // how many blocks the command info table gives a cid
    info_table_removed, // the unit exports no <unit>_command_info_table any more
    export_removed,     // a function or object of the interface not exported any more
    find_path,          // the matches of cmdpaths_find_path for a path of a kind
    bounds,             // cmd_paths_check_bounds(index, 0) from 1 to 0
    // Compatible.
    component_added,
    command_added,
    attribute_added,
    enum_value_added,
    info_blocks_added, // a cid without blocks has some
    record_slots_added, // a command's record gains slots behind its old ones
    info_table_added,
    export_added,      // a function or object of the interface exported where it was not
    find_path_added,   // matches behind OLD's (none in OLD for a path no other line reports)
    bounds_added,      // cmd_paths_check_bounds(index, 0) from 0 to 1
    record_added,      // a command whose records OLD refused opens one
    enum_order,        // the values of a list, the same, in another order
    info_table_order,  // the command ids of the command info table in another order
};

// "component-removed", "cli-path", ...
const char *change_kind_name(ChangeKind kind);
bool is_breaking(ChangeKind kind);

struct Change {
    int32_t number;   // of the component in the old catalogue, or the new one when added
    std::string name; // likewise
    std::optional<int32_t> cid;
    bool other_cids = false; // the answer to every command id without an entry of attr
    std::optional<uint32_t> attr; // as the old catalogue holds it, or the new one when added
    ChangeKind kind;
    std::optional<std::string> old_value, new_value; // nullopt: nothing there
};

// The changes from `before` to `after`, grouped by component: the old
// catalogue's components in number order, then the added ones.
std::vector<Change> diff_catalogues(const CatalogueImage &before, const CatalogueImage &after);

} // namespace cmdpaths_tool
