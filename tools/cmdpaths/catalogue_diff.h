// What changes between two catalogues, as the host programs see them.
//
// Components are matched by name, then the rest by number: a name found
// at another number is renumbered, a number whose name changed (and whose
// old name is gone) is renamed. Within a matched component every (cid,
// attr) that found an entry in the old catalogue is looked up in both as
// cmd_find_attr looks it up (the match key and command id first, then the
// match key alone), and the two entries found are compared.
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
    attribute_removed, // (cid, attr) finds no entry any more
    attribute_moved,   // (cid, attr) finds an entry of another command id
    cli_path,
    yes_path,
    no_path,
    readonly_path,
    key_flag,
    mark_flag,
    mode_flag,
    type_code,
    enum_value_removed,
    enum_value_renamed,
    index_block,        // the records of a block of the foreign-attribute index
    info_blocks,        // how many blocks the command info table gives a cid
    info_table_removed, // the unit exports no <unit>_command_info_table any more
    // Compatible.
    component_added,
    command_added,
    attribute_added,
    enum_value_added,
    info_blocks_added, // a cid without blocks has some
    info_table_added,
};

// "component-removed", "cli-path", ...
const char *change_kind_name(ChangeKind kind);
bool is_breaking(ChangeKind kind);

struct Change {
    int32_t number;   // of the component in the old catalogue, or the new one when added
    std::string name; // likewise
    std::optional<int32_t> cid;
    std::optional<uint32_t> attr; // as the old catalogue holds it, or the new one when added
    ChangeKind kind;
    std::optional<std::string> old_value, new_value; // nullopt: nothing there
};

// The changes from `before` to `after`, grouped by component: the old
// catalogue's components in number order, then the added ones.
std::vector<Change> diff_catalogues(const CatalogueImage &before, const CatalogueImage &after);

} // namespace cmdpaths_tool
