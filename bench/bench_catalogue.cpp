// SPDX-License-Identifier: Apache-2.0
// Catalogue of the benchmarks: one unit of 1121 entries, the size of the
// largest shipped table, built at compile time. Its commands are show
// commands of 1 to 12 entries: a head keyword and output fields, each field
// nested in the one before, so that the paths of the last field of a long
// command are assembled through a chain of 11 parents. Every tenth
// entry carries an enumeration list of four states and every 37th is a
// foreign attribute.
#include "bench_catalogue.h"
#include "fixture_tables.h"

#include <array>
#include <cstddef>

namespace {
using fixture::PoolWriter;

constexpr int32_t entry_count = bench_entry_count;

constexpr int command_size(int command) { return 1 + command * 7 % 12; }
constexpr bool has_enum(int32_t pos) { return pos % 10 == 9; }
constexpr bool is_foreign(int32_t pos) { return pos % 37 == 36; }
constexpr const char *state_names[] = {"down", "init", "up", "admin-down"};

struct Sizes {
    uint32_t path_pool, enum_items, enum_pool;
};

// Writes the entries, the enumeration items and both pools, or with null
// arrays and writers only counts them.
constexpr Sizes layout(cmd_path_entry *entries, PoolWriter &paths, cmd_enum_item *items,
                       PoolWriter &names) {
    uint32_t item = 1; // item 0 belongs to no list
    int32_t pos = 0;
    for (int command = 0; pos < entry_count; ++command) {
        const int32_t head = pos;
        const unsigned cmd = unsigned(command);
        for (int k = 0; k < command_size(command) && pos < entry_count; ++k, ++pos) {
            cmd_path_entry e{};
            e.entry_num = is_foreign(pos) ? -(pos + 1) : pos + 1;
            e.attr = (has_enum(pos) ? 0x02000000u : 0x11000000u) | 0x00010000u |
                     (is_foreign(pos) ? 0x8000u : 0u) | uint32_t(pos + 1);
            e.cid = 2 * command + 2;
            if (k == 0) {
                e.flags = CMD_ENTRY_HEAD;
                e.cli_off = paths.add("/@/show/routing/f", cmd);
                e.yes_off = paths.add("/show/routing/f", cmd);
            } else if (k == 1) {
                e.flags = CMD_ENTRY_KEY | CMD_ENTRY_MARK;
                e.cli_off = paths.add("/__readonly__/TABLE_f/field", 1);
                e.cli_depth = 4;
                e.cli_parent = head;
                e.yes_off = paths.add("/__XML__OPT_Cmd_show_f", cmd, "___readonly__/__readonly__/TABLE_f/ROW_f/field001");
                e.yes_depth = 3;
                e.yes_parent = head;
                e.ro_off = paths.add("/__readonly__/TABLE_f/ROW_f/field", 1);
            } else {
                e.flags = CMD_ENTRY_MARK;
                e.cli_off = paths.add("/field", unsigned(k));
                e.cli_depth = k + 5;
                e.cli_parent = pos - 1;
                e.yes_off = paths.add("/field", unsigned(k));
                e.yes_depth = k + 6;
                e.yes_parent = pos - 1;
                e.ro_off = paths.add("/field", unsigned(k));
                e.ro_depth = k + 2;
                e.ro_parent = pos - 1;
            }
            if (has_enum(pos)) {
                e.enum_idx = item;
                for (int32_t v = 0; v < 4; ++v, ++item) {
                    const uint32_t off = names.add(state_names[v]);
                    if (items) items[item] = {v, off};
                }
                ++item; // the list's terminator
            }
            if (entries) entries[pos] = e;
        }
    }
    return {paths.end, item + 1, names.end};
}

constexpr Sizes sizes = [] {
    PoolWriter paths{nullptr}, names{nullptr};
    return layout(nullptr, paths, nullptr, names);
}();

struct Unit {
    std::array<cmd_path_entry, entry_count + 1> entries{};
    std::array<char, sizes.path_pool> path_pool{};
    std::array<cmd_enum_item, sizes.enum_items> enum_table{};
    std::array<char, sizes.enum_pool> enum_pool{};
};

constexpr Unit routing = [] {
    Unit u;
    u.path_pool[0] = '^';
    u.enum_pool[0] = '^';
    PoolWriter paths{u.path_pool.data()}, names{u.enum_pool.data()};
    layout(u.entries.data(), paths, u.enum_table.data(), names);
    return u;
}();
} // namespace

extern "C" {
FIXTURE_INFO_TABLE(routing);
FIXTURE_INFO_TABLE(idle);

constexpr int32_t last_component_idx = 4;
constexpr const char *component_idx_2_name[] = {"zero", "routing", "idle", "absent"};
constexpr comp_info_def comp_info_table_def[] = {
    fixture::unit(1, routing.entries.data(), routing_command_info_table, routing.path_pool.data(),
                  {routing.enum_table.data(), routing.enum_pool.data()}),
    fixture::empty_unit(2, idle_command_info_table),
    fixture::absent_unit(3),
    {}};
}
