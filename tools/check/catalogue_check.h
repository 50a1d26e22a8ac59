/* SPDX-License-Identifier: Apache-2.0 */
// An independent checker of a command catalogue. It reads the exported tables
// of a catalogue (the registry and, through it, every unit's six objects),
// expands every path on its own and reports what breaks the rules that the
// lookups and the readers of the tables rely on, what misses the path
// conventions, how far each path pool is from its smallest possible size,
// and the catalogue's figures.
//
// The tables carry no lengths: the checker walks them by their terminators
// with the same bounds as the lookups (10000 descriptors, 100000 entries)
// and trusts every offset and index that it follows to lie inside its array.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cmd_paths_types.h"

namespace cmdpaths::check {

// The exported tables of one catalogue.
struct CatalogueView {
    const comp_info_def *descriptors = nullptr; // comp_info_table_def
    const char *const *names = nullptr;         // component_idx_2_name
    int32_t name_count = 0;                     // last_component_idx
    // Optional: the object that the library exports as <unit>_command_info_table
    // (null when it exports none). When given, every unit's info_table word is
    // checked against it.
    std::function<const cmd_info_item *(std::string_view unit_name)> exported_info_table;
};

enum class Severity {
    invariant,   // a rule that the lookups or the readers of the tables rely on
    compression, // a path pool larger than its optimum; the tables still read right
    convention,  // a path convention of the catalogue not met (a warning)
};
// "invariant", "compression", "convention".
const char *severity_name(Severity severity);

struct Finding {
    Severity severity;
    int32_t comp_num;  // 0 for the registry as a whole
    int32_t entry_num; // entry position + 1; 0 where no entry applies
    std::string message;
    bool operator==(const Finding &) const = default;
};

// "<severity>: component <n> (<name>), entry <e>: <message>", leaving out the
// parts that do not apply ("registry: <message>" for comp_num 0).
std::string format_finding(const Finding &finding, const CatalogueView &view);

enum PathKind : int { kind_cli, kind_yes, kind_no, kind_readonly };
inline constexpr int path_kinds = 4;
inline constexpr PathKind all_path_kinds[] = {kind_cli, kind_yes, kind_no, kind_readonly};
// "cli", "yes", "no", "readonly".
const char *kind_name(int kind);
// "cli", "yes", "no", "ro": the names of the kinds in columns and options.
const char *short_kind_name(int kind);

// The path pool of one populated unit against the smallest pool that holds
// the same paths: 1 + the sum over all paths of (shortest tail + 1), where a
// path's shortest tail follows the longest run of leading '/'-components
// that it shares with an earlier entry's path of the same kind.
struct PoolFigure {
    int32_t comp_num;
    uint64_t bytes;   // 1 + bytes up to the end of the pool's last tail
    uint64_t optimum;
    bool exact;       // false when a broken path left the optimum unknown
    bool operator==(const PoolFigure &) const = default;
};

struct KindFigures {
    uint32_t paths = 0;
    uint32_t depth0 = 0;      // paths stored whole (depth 0)
    uint32_t empty_tails = 0;
    uint32_t longest = 0;     // characters of the longest expanded path
};

// Bytes of read-only data of all units, array by array, each array counted
// up to and including its terminator (a pool up to the end of its last string).
struct ReadOnlyBytes {
    uint64_t entry_tables = 0;
    uint64_t path_pools = 0;
    uint64_t enum_tables = 0;
    uint64_t enum_pools = 0;
    uint64_t foreign_indexes = 0;
    uint64_t info_tables = 0;
    uint64_t total() const {
        return entry_tables + path_pools + enum_tables + enum_pools + foreign_indexes + info_tables;
    }
};

// How many units, commands, output fields, lists and index records take
// each of the shapes that a switch's catalogue shows.
struct Shapes {
    uint32_t empty_dummy = 0; // empty units with the "dummy" placeholders ("^/dummy")
    uint32_t empty_bare = 0;  // empty units with the bare markers ("^")
    uint32_t units_above_254 = 0;
    uint32_t populated_above_254 = 0;
    // Commands by the mode part of the head entry's cli path (before its first '@').
    uint32_t top_level = 0;     // "/"
    uint32_t global_config = 0; // "/configure"
    uint32_t sub_modes = 0;     // "/configure/..."
    uint32_t empty_mode = 0;    // the cli path begins with '@'
    uint32_t other_mode = 0;
    uint32_t sub_mode_paths = 0; // distinct "/configure/..." mode parts
    // Commands by their first command word.
    uint32_t show = 0, clear = 0, debug = 0, test = 0, other_word = 0;
    uint32_t mode_commands = 0; // commands with a mode-entering entry
    // Readonly paths made of 0 to 4 "TABLE_"/"ROW_" pairs and the field name.
    std::array<uint32_t, 5> nesting{};
    uint32_t deeper_nesting = 0;
    uint32_t per_module = 0;       // readonly paths holding "TABLE_module"
    uint32_t digit_initial = 0;    // readonly paths ending in a "__DIGIT__" name
    uint32_t mib_tables = 0;       // readonly paths through a "TABLE-" table
    uint32_t plain_containers = 0; // readonly paths through other containers
    uint32_t echo_keywords = 0;    // cli paths with a component holding "__echodummy_"
    uint32_t enum_from_zero = 0;   // lists whose first value is 0
    // Lists of powers of two and one item that is the union of the others.
    uint32_t bit_flag_unions = 0;
    uint32_t enum_above_65535 = 0; // lists with a value above 65535
    // Attribute records whose at_entry is not their own foreign entry.
    uint32_t second_mentions = 0;
    uint32_t shared_cids = 0;         // (unit, cid) pairs of several commands
    uint32_t reference_only_cids = 0; // (unit, cid) pairs of blocks only
    bool operator==(const Shapes &) const = default;
};

struct Stats {
    uint32_t names = 0;      // last_component_idx, placeholder included
    uint32_t components = 0; // descriptors before the terminator
    uint32_t absent = 0;
    uint32_t empty = 0;
    uint32_t populated = 0;
    uint32_t entries = 0;
    uint32_t largest_table = 0;   // entries of the largest table
    uint32_t commands = 0;        // head entries
    uint32_t command_ids = 0;     // distinct pairs of unit and cid over head entries
    uint32_t single_entry_commands = 0;
    uint32_t largest_command = 0; // entries of the largest command
    std::array<KindFigures, path_kinds> kinds{};
    int32_t greatest_depth = 0;
    uint32_t longest_chain = 0;   // parent links from a path to its depth-0 ancestor
    uint32_t output_fields = 0;   // entries whose cli path holds "__readonly__"
    uint32_t output_commands = 0; // commands with at least one output field
    uint32_t key_entries = 0;
    uint32_t mark_entries = 0;
    uint32_t mode_entries = 0;
    uint32_t enum_units = 0; // units with at least one list
    uint32_t enum_lists = 0;
    uint32_t enum_items = 0; // list members, terminators not counted
    uint32_t foreign_entries = 0;
    uint32_t info_units = 0; // units whose command info table has items
    uint32_t info_items = 0; // items before the terminating one (= blocks)
    uint32_t attribute_records = 0;
    uint32_t reference_records = 0;
    uint64_t pool_bytes = 0;   // populated path pools
    uint64_t pool_optimum = 0; // their optimum
    uint64_t largest_pool = 0;
    uint64_t full_bytes = 0;   // every expanded path with its NUL
    ReadOnlyBytes readonly;
    Shapes shapes;
};

// The findings kept of each severity; the rest are only counted, so that a
// broken catalogue of millions of findings takes little room.
inline constexpr std::size_t max_findings_kept = 1000;

struct Report {
    // In registry order, then unit by unit: the first max_findings_kept
    // of each severity.
    std::vector<Finding> findings;
    std::vector<PoolFigure> pools; // one per populated unit, in number order
    Stats stats;
    std::array<std::size_t, 3> counts{}; // every finding, by severity
    // Every finding of `severity`, kept or not.
    std::size_t count(Severity severity) const;
    // The findings made but not kept.
    std::size_t not_kept() const;
    // True when an invariant or compression finding was made; convention
    // findings are warnings.
    bool failed() const;
};

// Checks the whole catalogue and gathers its figures.
Report check_catalogue(const CatalogueView &view);

// The <unit>_command_info_table that the loaded program and its libraries
// export, found with dlsym; null when there is none. A resolver for
// CatalogueView::exported_info_table.
const cmd_info_item *exported_info_table_by_dlsym(std::string_view unit_name);

} // namespace cmdpaths::check
