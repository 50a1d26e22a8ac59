// Catalogue of the benchmarks: one unit of 1121 entries, the size of the
// largest shipped table, built at compile time. Its commands are show
// commands of 1 to 12 entries: a head keyword and output fields, each field
// nested in the one before, so that the paths of the last field of a long
// command are assembled through a chain of 11 parents. Every tenth
// entry carries an enumeration list of four states and every 37th is a
// foreign attribute.
#include "bench_catalogue.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace {
constexpr int32_t entry_count = bench_entry_count;

// Appends tails to a pool; only counts while the pool is null, so one
// layout function both sizes and fills it.
struct Pool {
    char *text;
    uint32_t end = 1;

    constexpr void put(char c) {
        if (text) text[end] = c;
        ++end;
    }
    constexpr void number(unsigned n) {
        put(char('0' + n / 100 % 10));
        put(char('0' + n / 10 % 10));
        put(char('0' + n % 10));
    }
    // text, a three-digit number, and more text; returns the tail's offset
    constexpr uint32_t add(std::string_view before, unsigned n, std::string_view after = {}) {
        const uint32_t off = end;
        for (char c : before) put(c);
        number(n);
        for (char c : after) put(c);
        put('\0');
        return off;
    }
};

constexpr int command_size(int command) { return 1 + command * 7 % 12; }
constexpr bool has_enum(int32_t pos) { return pos % 10 == 9; }
constexpr bool is_foreign(int32_t pos) { return pos % 37 == 36; }
constexpr const char *state_names[] = {"down", "init", "up", "admin-down"};

struct Sizes {
    uint32_t path_pool, enum_items, enum_pool;
};

constexpr Sizes layout(cmd_path_entry *entries, Pool &paths, cmd_enum_item *items, Pool &names) {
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
                    const uint32_t off = names.end;
                    for (const char *c = state_names[v]; *c; ++c) names.put(*c);
                    names.put('\0');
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
    Pool paths{nullptr}, names{nullptr};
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
    Pool paths{u.path_pool.data()}, names{u.enum_pool.data()};
    layout(u.entries.data(), paths, u.enum_table.data(), names);
    return u;
}();

constexpr cmd_foreign_ref no_foreign_index[] = {{0, 0, 0, 0}};
constexpr cmd_path_entry empty_entries[] = {{}};
constexpr char empty_path_pool[] = "^/dummy";
constexpr cmd_enum_item empty_enum_table[] = {{0, 0}, {0, 0}};
constexpr char empty_enum_pool[] = "^dummy";
} // namespace

extern "C" {
CMD_PATHS_API extern const cmd_info_item routing_command_info_table[];
CMD_PATHS_API extern const cmd_info_item idle_command_info_table[];
constexpr cmd_info_item routing_command_info_table[] = {{0, 0}};
constexpr cmd_info_item idle_command_info_table[] = {{0, 0}};

constexpr int32_t last_component_idx = 4;
constexpr const char *component_idx_2_name[] = {"zero", "routing", "idle", "absent"};
constexpr comp_info_def comp_info_table_def[] = {
    {1, routing.entries.data(), routing_command_info_table, routing.path_pool.data(),
     routing.enum_table.data(), routing.enum_pool.data(), no_foreign_index},
    {2, empty_entries, idle_command_info_table, empty_path_pool, empty_enum_table,
     empty_enum_pool, no_foreign_index},
    {3, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {}};
}
