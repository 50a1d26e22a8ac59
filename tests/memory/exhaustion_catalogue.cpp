// SPDX-License-Identifier: Apache-2.0
// Catalogue of the memory-exhaustion test. lacp: a configuration command
// with a foreign key parameter, a show command with two output fields (one
// foreign), a global command with yes and no paths, a command whose head
// entry is foreign, and a command under the same head attribute id as the
// show command. wide: one command of 256 entries. over: one command of 257
// entries, which no record can hold.
#include "cmd_paths.h"
#include "fixture_tables.h"

namespace {
using fixture::tail;

constexpr char lacp_path_pool[] = "^"
    "/configure/interface@/lacp/port-priority/port-pri\0"                          // 0
    "/configure/interface/ethernet/__XML__MODE_if-ethernet/lacp/port-priority\0"    // 1
    "/configure/interface/ethernet/__XML__MODE_if-ethernet/no/lacp/port-priority\0" // 2
    "/port-pri\0"                                                                   // 3
    "/@/show/lacp/counters\0"                                                       // 4
    "/show/lacp/counters\0"                                                         // 5
    "/__readonly__/TABLE_counters/rx\0"                                             // 6
    "/__readonly__/TABLE_counters/ROW_counters/rx\0"                                // 7
    "/tx\0"                                                                         // 8
    "/configure@/lacp/system-priority/prio\0"                                       // 9
    "/configure/lacp/system-priority/prio\0"                                        // 10
    "/configure/no/lacp/system-priority/prio\0"                                     // 11
    "/@/show/lacp/neighbor\0"                                                       // 12
    "/__readonly__/TABLE_neighbor/port\0"                                           // 13
    "/@/show/lacp/counters/detail\0"                                                // 14
    "/__readonly__/TABLE_counters/drops";                                           // 15
constexpr uint32_t t(int n) { return tail(lacp_path_pool, n); }

// entry_num, attr, cid, cli path_ref, enum_idx, flags, yes, no and readonly path_refs
constexpr cmd_path_entry lacp_entries[] = {
    {1, 0x11010001, 2, t(0), 0, 0, 0, CMD_ENTRY_HEAD, t(1), 0, 0, t(2), 0, 0, 0, 0, 0},
    {-2, 0x110183ec, 2, t(3), 4, 0, 0, CMD_ENTRY_KEY, t(3), 6, 0, t(3), 7, 0, 0, 0, 0},
    {3, 0x11010003, 4, t(4), 0, 0, 0, CMD_ENTRY_HEAD, t(5), 0, 0, 0, 0, 0, 0, 0, 0},
    {4, 0x15010004, 4, t(6), 4, 2, 0, CMD_ENTRY_KEY | CMD_ENTRY_MARK, 0, 0, 0, 0, 0, 0, t(7), 0, 0},
    {-5, 0x15018005, 4, t(8), 6, 3, 0, CMD_ENTRY_MARK, 0, 0, 0, 0, 0, 0, t(8), 3, 3},
    {6, 0x11010006, 6, t(9), 0, 0, 0, CMD_ENTRY_HEAD | CMD_ENTRY_MODE, t(10), 0, 0, t(11), 0, 0, 0, 0, 0},
    {-7, 0x110183f0, 8, t(12), 0, 0, 0, CMD_ENTRY_HEAD, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {8, 0x15010008, 8, t(13), 4, 6, 0, CMD_ENTRY_KEY, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {9, 0x11010003, 10, t(14), 0, 0, 0, CMD_ENTRY_HEAD, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {10, 0x1501000a, 10, t(15), 5, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {}};
constexpr cmd_foreign_ref lacp_foreign_index[] = {{0, 0, 0, 0}, {1, 0x110183ec, 2, 2},
                                                  {0, 0, 0, 0}, {3, 0x15018005, 4, 5},
                                                  {0, 0, 0, 0}, {7, 0x110183f0, 8, 7},
                                                  {0, 0, 0, 0}};

constexpr auto wide_entries = fixture::one_command<256>(0x11020001);
constexpr auto over_entries = fixture::one_command<257>(0x11030001);
constexpr char row_path_pool[] = "^/@/show/row";
} // namespace

extern "C" {
FIXTURE_INFO_TABLE(lacp, {2, 1}, {4, 3}, {6, 6}, {8, 7}, {10, 9});
FIXTURE_INFO_TABLE(wide, {2, 1});
FIXTURE_INFO_TABLE(over, {2, 1});

constexpr int32_t last_component_idx = 4;
constexpr const char *component_idx_2_name[] = {"zero", "lacp", "wide", "over"};
constexpr comp_info_def comp_info_table_def[] = {
    fixture::unit(1, lacp_entries, lacp_command_info_table, lacp_path_pool,
                  {.foreign_index = lacp_foreign_index}),
    fixture::unit(2, wide_entries.data(), wide_command_info_table, row_path_pool),
    fixture::unit(3, over_entries.data(), over_command_info_table, row_path_pool),
    {}};
}
