/* SPDX-License-Identifier: Apache-2.0 */
// The loaded catalogue as the tool walks it: components in number order,
// their kind of table, their entries and the four kinds of path.
#pragma once

#include "catalogue_check.h"
#include "cmd_paths.h"
#include "lookups.h"
#include "path_expander.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cmdpaths_tool {

// The catalogue that the subcommands answer from: the linked library's, or
// the one of the library file that use_library_file() read. `what` names
// the file in messages ("--library 'FILE'"); UsageError when it cannot be
// read or is not a catalogue library.
void use_library_file(const std::string &path, const std::string &what);
Lookups &lookups();
// The file given to use_library_file(), or null for the linked library.
const std::string *library_file_name();
cmdpaths::check::CatalogueView catalogue_view();
// Refuses (UsageError) a library file whose tables break an invariant: the
// library's lookups have no defined answer over them. Nothing for the
// linked library, whose lookups answer as they do for any host.
void require_sound_tables();

enum class TableKind { absent, empty, populated };
std::string_view table_kind_name(TableKind kind);

// The four kinds of path, with the checker's names: cmdpaths::check::kind_cli
// to kind_readonly, short_kind_name() in options and columns.
using cmdpaths::check::PathKind;

struct Component {
    int32_t number;
    std::string_view name; // empty when the name array does not reach the number
    const comp_info_def *def;

    TableKind kind() const;
    // The entry table up to its terminator; empty for an absent table.
    std::span<const cmd_path_entry> entries() const;
    int32_t command_count() const;
};

// The descriptors up to their terminator. The first call sizes the
// catalogue and throws LookupError when a table has no end in reach, so
// that no walk can run away, or when the library had no memory to size it.
std::span<const comp_info_def> descriptors();
Component component(int32_t number); // 1 to descriptors().size()

// A component given by name or number (decimal or 0x hex); UsageError
// names `what` when there is no such component.
int32_t parse_component(std::string_view text, std::string_view what);

// The component number of an attribute id as the lookups resolve it: its
// component byte, or cmd_comp_index when that byte is 0xFF.
int32_t attr_component(uint32_t attr);
inline bool attr_uses_comp_index(uint32_t attr) { return (attr >> 16 & 0xFF) == 0xFF; }

} // namespace cmdpaths_tool
