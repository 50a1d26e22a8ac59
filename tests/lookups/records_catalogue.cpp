// SPDX-License-Identifier: Apache-2.0
// Catalogue of the structured-record tests.
//
// ifstats: show interface counters (two key fields), its brief form (no
// key), a mode-entering vrf command whose last key is a foreign attribute,
// the counters command again in the interface mode under the same head
// attribute id but with one field more, a field id that stands in two
// commands (one of them with command id 0), and a clock command that ends
// the table. relay and stream: ids with component byte 0xFF, whose head
// entries carry the same id, as two units numbered above 254 may; beacon and
// probe: the same, in commands without keys that differ in their paths
// alone, and beacon's second command repeats its head id. longway: a 0xFF
// command whose paths do not fit the shared path buffer, in each of the
// assembly's marked forms. headless: a table whose
// first entry is not a head entry. wide: commands of 256, 257 and 256
// entries. many: 501 commands of one entry each.
#include "cmd_paths.h"
#include "fixture_tables.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace {
using fixture::PoolWriter;

// entry_num, attr, cid, cli path_ref, enum_idx, flags, yes, no and readonly path_refs
constexpr cmd_path_entry ifstats_entries[] = {
    {1, 0x11010001, 2, 1, 0, 0, 0, CMD_ENTRY_HEAD, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {2, 0x0c010002, 2, 28, 4, 0, 0, CMD_ENTRY_KEY | CMD_ENTRY_MARK, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {3, 0x11010003, 2, 67, 6, 1, 0, CMD_ENTRY_KEY | CMD_ENTRY_MARK, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {4, 0x15010004, 2, 75, 6, 1, 0, CMD_ENTRY_MARK, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {5, 0x11010005, 4, 85, 3, 0, 0, CMD_ENTRY_HEAD, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {6, 0x30010006, 4, 92, 4, 4, 0, CMD_ENTRY_MARK, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {7, 0x30010007, 6, 112, 0, 0, 0, CMD_ENTRY_HEAD | CMD_ENTRY_MODE | CMD_ENTRY_KEY, 0, 0, 0, 0,
     0, 0, 0, 0, 0},
    {8, 0x30010008, 6, 160, 0, 0, 0, CMD_ENTRY_MARK, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {-9, 0x3001800a, 6, 193, 2, 7, 0, CMD_ENTRY_KEY, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {10, 0x11010001, 8, 206, 0, 0, 0, CMD_ENTRY_HEAD, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {11, 0x0c01000b, 8, 252, 5, 9, 0, CMD_ENTRY_KEY | CMD_ENTRY_MARK, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {12, 0x1101000c, 8, 291, 7, 10, 0, CMD_ENTRY_MARK, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {13, 0x1501000d, 8, 299, 7, 10, 0, CMD_ENTRY_MARK, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {14, 0x1501000e, 8, 309, 7, 10, 0, CMD_ENTRY_MARK, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {15, 0x1101000f, 10, 319, 0, 0, 0, CMD_ENTRY_HEAD, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {16, 0x11010010, 10, 342, 4, 14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {17, 0x11010011, 0, 361, 3, 14, 0, CMD_ENTRY_HEAD, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {18, 0x11010010, 0, 375, 4, 16, 0, CMD_ENTRY_MARK, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {19, 0x11010012, 12, 394, 2, 0, 0, CMD_ENTRY_HEAD, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {20, 0x30010013, 12, 401, 3, 18, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {21, 0x30010014, 12, 420, 3, 18, 0, CMD_ENTRY_KEY, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {}};
constexpr char ifstats_path_pool[] = "^"
    "/@/show/interface/counters\0"
    "/__readonly__/TABLE_counters/interface\0"
    "/module\0"
    "/rx_bytes\0"
    "/brief\0"
    "/__readonly__/state\0"
    "/configure@/vrf/context/vrf-name@/configure/vrf\0"
    "/configure/vrf@/description/line\0"
    "/rd/rd-value\0"
    "/configure/interface@/show/interface/counters\0"
    "/__readonly__/TABLE_counters/interface\0"
    "/module\0"
    "/rx_bytes\0"
    "/tx_bytes\0"
    "/@/show/nat/statistics\0"
    "/__readonly__/hits\0"
    "/translations\0"
    "/__readonly__/hits\0"
    "/clock\0"
    "/__readonly__/time\0"
    "/__readonly__/zone";
constexpr cmd_foreign_ref ifstats_foreign_index[] = {
    {0, 0, 0, 0}, {1, 0x3001800a, 6, 9}, {0, 0, 0, 0}};

constexpr cmd_path_entry relay_entries[] = {
    {1, 0x11ff0001, 2, 1, 0, 0, 0, CMD_ENTRY_HEAD, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {2, 0x11ff0002, 2, 15, 3, 0, 0, CMD_ENTRY_KEY, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {}};
constexpr char relay_path_pool[] = "^/@/show/relay\0/__readonly__/peer";

constexpr cmd_path_entry stream_entries[] = {
    {1, 0x11ff0001, 2, 1, 0, 0, 0, CMD_ENTRY_HEAD, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {2, 0x15ff0002, 2, 16, 3, 0, 0, CMD_ENTRY_MARK, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {3, 0x30ff0003, 2, 35, 3, 0, 0, CMD_ENTRY_KEY, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {}};
constexpr char stream_path_pool[] = "^/@/show/stream\0/__readonly__/rate\0/__readonly__/peer";

constexpr cmd_path_entry beacon_entries[] = {
    {1, 0x11ff0001, 2, 1, 0, 0, 0, CMD_ENTRY_HEAD, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {2, 0x15ff0002, 2, 16, 3, 0, 0, CMD_ENTRY_MARK, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {3, 0x11ff0001, 4, 34, 0, 0, 0, CMD_ENTRY_HEAD, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {4, 0x15ff0004, 4, 56, 4, 2, 0, CMD_ENTRY_MARK, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {}};
constexpr char beacon_path_pool[] =
    "^/@/show/beacon\0/__readonly__/age\0/@/show/beacon/detail\0/__readonly__/age";

constexpr cmd_path_entry probe_entries[] = {
    {1, 0x11ff0001, 2, 1, 0, 0, 0, CMD_ENTRY_HEAD, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {2, 0x15ff0002, 2, 15, 3, 0, 0, CMD_ENTRY_MARK, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {}};
constexpr char probe_path_pool[] = "^/@/show/probe\0/__readonly__/age";

// longway: a head whose tail alone is too long ("!"); a field whose prefix
// does not fit ('@' before its tail); a field whose tail leaves 9 bytes, and
// one whose tail leaves none ('@' over its first byte). The pool is filled
// when the program starts.
constexpr uint32_t longway_head = 1, longway_field = longway_head + 8 + 40000 + 1,
                   longway_short_room = longway_field + 16, longway_no_room = longway_short_room + 39991,
                   longway_pool_size = longway_no_room + 40000;
char longway_path_pool[longway_pool_size];
const bool longway_filled = [] {
    char *p = longway_path_pool;
    *p++ = '^';
    p = std::copy_n("/@/show/", 8, p);
    p = std::fill_n(p, 40000, 'x') + 1;
    p = std::copy_n("/__readonly__/a", 15, p) + 1;
    p = std::fill_n(p, 39990, 'y') + 1;
    std::fill_n(p, 39999, 'z');
    return true;
}();
constexpr cmd_path_entry longway_entries[] = {
    {1, 0x11ff0001, 2, longway_head, 0, 0, 0, CMD_ENTRY_HEAD, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {2, 0x15ff0002, 2, longway_field, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {3, 0x15ff0003, 2, longway_short_room, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {4, 0x15ff0004, 2, longway_no_room, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {}};

constexpr cmd_path_entry headless_entries[] = {
    {1, 0x11030001, 2, 1, 0, 0, 0, CMD_ENTRY_MARK, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {}};
constexpr char headless_path_pool[] = "^/@/show/orphan";

// The generated units: one layout function writes the tails with a
// PoolWriter, first to size the pool and then to fill it.
template <std::size_t Entries, std::size_t PoolSize>
struct Unit {
    std::array<cmd_path_entry, Entries + 1> entries{};
    std::array<char, PoolSize> pool{};
};

template <std::size_t Entries, auto Layout>
constexpr auto build_unit() {
    constexpr std::size_t pool_size = [] {
        PoolWriter count{nullptr};
        Layout(count, nullptr);
        return count.end;
    }();
    Unit<Entries, pool_size> unit;
    unit.pool[0] = '^';
    PoolWriter tails{unit.pool.data()};
    Layout(tails, unit.entries.data());
    return unit;
}

constexpr void set_entry(cmd_path_entry *entries, int32_t pos, uint32_t attr, int32_t cid,
                         path_ref cli, uint32_t flags) {
    if (!entries) return;
    cmd_path_entry &e = entries[pos];
    e.entry_num = pos + 1;
    e.attr = attr;
    e.cid = cid;
    e.cli_off = cli.off;
    e.cli_depth = cli.depth;
    e.cli_parent = cli.parent;
    e.flags = flags;
}

// wide: "/@/show/wide/cN" heads and "/__readonly__/fK" fields at depth 4;
// the last field of each command is its key.
constexpr int wide_sizes[] = {256, 257, 256};
constexpr void wide_layout(PoolWriter &tails, cmd_path_entry *entries) {
    int32_t pos = 0;
    for (unsigned c = 0; c < 3; ++c) {
        const int32_t head = pos;
        const int32_t cid = int32_t(2 * c + 2);
        set_entry(entries, pos, 0x11040000u | uint32_t(pos + 1), cid,
                  {tails.add("/@/show/wide/c", c), 0, 0}, CMD_ENTRY_HEAD);
        for (int k = 1; k < wide_sizes[c]; ++k) {
            ++pos;
            set_entry(entries, pos, 0x15040000u | uint32_t(pos + 1), cid,
                      {tails.add("/__readonly__/f", unsigned(k)), 4, head},
                      k == wide_sizes[c] - 1 ? CMD_ENTRY_KEY | CMD_ENTRY_MARK : CMD_ENTRY_MARK);
        }
        ++pos;
    }
}
constexpr auto wide = build_unit<256 + 257 + 256, wide_layout>();

// many: "/@/show/many/cN", the heads after the first at depth 3.
constexpr void many_layout(PoolWriter &tails, cmd_path_entry *entries) {
    set_entry(entries, 0, 0x11050001, 2, {tails.add("/@/show/many/c", 0), 0, 0}, CMD_ENTRY_HEAD);
    for (int32_t pos = 1; pos < 501; ++pos)
        set_entry(entries, pos, 0x11050000u | uint32_t(pos + 1), 2 * pos + 2,
                  {tails.add("/c", unsigned(pos)), 3, 0}, CMD_ENTRY_HEAD);
}
constexpr auto many = build_unit<501, many_layout>();
} // namespace

extern "C" {
FIXTURE_INFO_TABLE(ifstats, {6, 1});
FIXTURE_INFO_TABLE(relay);
FIXTURE_INFO_TABLE(headless);
FIXTURE_INFO_TABLE(wide);
FIXTURE_INFO_TABLE(many);
FIXTURE_INFO_TABLE(stream);
FIXTURE_INFO_TABLE(beacon);
FIXTURE_INFO_TABLE(probe);
FIXTURE_INFO_TABLE(longway);

constexpr int32_t last_component_idx = 11;
constexpr const char *component_idx_2_name[] = {"zero",   "ifstats", "relay",  "headless",
                                                "wide",   "many",    "absent", "stream",
                                                "beacon", "probe",   "longway"};
constexpr comp_info_def comp_info_table_def[] = {
    fixture::unit(1, ifstats_entries, ifstats_command_info_table, ifstats_path_pool,
                  {.foreign_index = ifstats_foreign_index}),
    fixture::unit(2, relay_entries, relay_command_info_table, relay_path_pool),
    fixture::unit(3, headless_entries, headless_command_info_table, headless_path_pool),
    fixture::unit(4, wide.entries.data(), wide_command_info_table, wide.pool.data()),
    fixture::unit(5, many.entries.data(), many_command_info_table, many.pool.data()),
    fixture::absent_unit(6),
    fixture::unit(7, stream_entries, stream_command_info_table, stream_path_pool),
    fixture::unit(8, beacon_entries, beacon_command_info_table, beacon_path_pool),
    fixture::unit(9, probe_entries, probe_command_info_table, probe_path_pool),
    fixture::unit(10, longway_entries, longway_command_info_table, longway_path_pool),
    {}};
}
