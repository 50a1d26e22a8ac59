// SPDX-License-Identifier: Apache-2.0
#include "interface.h"

namespace cmdpaths_tool {

namespace {

// Names the objects and functions that a library is expected to export, and describes in words
// what the comparison asks of them. The rows start with the objects, whose flag is false, followed
// by the functions. exports_of() looks the names up among a library file's symbols and returns
// those found in the order of this table. It skips a name that starts with '<', because that row
// stands for one table per unit and no symbol has that spelling. It also reads the first character
// of the name without a test, so a name must not be empty.
constexpr Export interface[] = {
    {"comp_info_table_def", false,
     "every descriptor of either library, matched by name: its tables through the answers below"},
    {"component_idx_2_name", false, "every position of either library, the placeholder's included"},
    {"last_component_idx", false, "through the name lookups: which numbers they accept"},
    {"cmd_comp_index", false,
     "the number of each unit above 254, whose ids carry the component byte 0xFF, for its searches"},
    {"cmd_exact_path_found", false, "read after every search"},
    {"<unit>_command_info_table", false,
     "whether each unit exports it; for every command id its blocks in order, each with its records; "
     "the order of the command ids"},
    {"find_comp_index_from_name", true, "every name of either library"},
    {"find_comp_name_from_index", true, "every number of either library, and one past the last"},
    {"cmd_paths_table_sizing", true,
     "none: it answers 1 for every library whose tables end, which the reader requires"},
    {"cmd_paths_check_bounds", true,
     "every component index of either library with entry index 0, the index that the searches and the "
     "dump pass (the other entry indexes are positions)"},
    {"cmd_find_attr", true,
     "every match key of either library with each command id that an entry of the key carries in "
     "either, cid 0, and one command id that none carries: the entry found, its command id, type code "
     "and marker nibbles"},
    {"cmdpaths_find_path", true,
     "every expanded path of every entry of either library, in each kind: the ordered (component, cid, "
     "attribute id) of its matches"},
    {"cmd_path_complete", true, "through every path that the searches, records and reverse lookup expand"},
    {"cmd_xmlpath_get", true, "the searches' inputs, kinds 0 to 3: the found entry's paths and key nibble"},
    {"cmd_yesPath_get", true, "the searches' inputs: the found entry's yes path"},
    {"cmd_noPath_get", true, "the searches' inputs: the found entry's no path"},
    {"cmd_path_get", true, "the searches' inputs: the found entry's cli path and key flag, or the error text"},
    {"cmd_path_get_from_entry", true,
     "none of its own: its input is an entry position; the cli paths of every entry that a search or a "
     "record reaches, and of every entry through the reverse lookup"},
    {"cmd_path_show", true,
     "none of its own: it prints entry positions; every entry's paths, command id and attribute id through "
     "the reverse lookup"},
    {"cmd_enum_get", true, "the searches' inputs with every value of either library's lists: the names"},
    {"cmd_enum_map_get", true, "the searches' inputs with every value of either library's lists: membership"},
    {"cmd_sr_add_attr", true,
     "every match key of either library, as a first value into an empty list: the record made, or refused"},
    {"cmdpaths_set_output", true,
     "none: it only moves where the messages go, never what any lookup answers; whether each library "
     "exports it"},
};

} // namespace

// The span points straight at the table and takes its length from it, so a new row needs no count
// to be changed. The table lasts as long as the program, which lets callers keep the span or
// pointers to its strings without copying them.
std::span<const Export> exported_interface() { return interface; }

} // namespace cmdpaths_tool
