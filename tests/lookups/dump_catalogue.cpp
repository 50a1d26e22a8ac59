// SPDX-License-Identifier: Apache-2.0
// Catalogue of the table-dump tests: an absent component, an empty unit,
// the lacp unit (a configuration command with a foreign parameter, a show
// command with two output fields, one of them foreign, and a global
// configuration command with yes and no paths), one more small unit, and a
// unit whose yes path all but fills the shared path buffer.
#include "cmd_paths.h"
#include "fixture_tables.h"

#include <cstddef>

namespace {
// entry_num, attr, cid, cli path_ref, enum_idx, flags, yes, no and readonly path_refs
constexpr cmd_path_entry lacp_entries[] = {
    {1, 0x11030001, 2, 1, 0, 0, 0, CMD_ENTRY_HEAD, 51, 0, 0, 152, 0, 0, 0, 0, 0},
    {-2, 0x110383ec, 2, 256, 5, 0, 0, CMD_ENTRY_KEY, 257, 6, 0, 0, 0, 0, 0, 0, 0},
    {3, 0x11030003, 4, 267, 0, 0, 0, CMD_ENTRY_HEAD, 289, 0, 0, 0, 0, 0, 0, 0, 0},
    {4, 0x15030004, 4, 309, 4, 2, 0, CMD_ENTRY_KEY | CMD_ENTRY_MARK, 341, 3, 2, 0, 0, 0, 433, 0, 0},
    {-5, 0x15038005, 4, 478, 6, 3, 0, CMD_ENTRY_MARK, 482, 7, 3, 0, 0, 0, 486, 3, 3},
    {6, 0x11030006, 6, 490, 0, 0, 0, CMD_ENTRY_HEAD, 528, 0, 0, 612, 0, 0, 0, 0, 0},
    {}};
constexpr char lacp_path_pool[] = "^"
    "/configure/interface@/lacp/port-priority/port-pri\0"
    "/configure/interface/ethernet/__XML__MODE_if-ethernet/lacp/port-priority/port-pri/__XML__PARAM_value\0"
    "/configure/interface/ethernet/__XML__MODE_if-ethernet/no/lacp/port-priority/port-pri/__XML__PARAM_value\0"
    "\0"
    "/port-pri\0"
    "/@/show/lacp/counters\0"
    "/show/lacp/counters\0"
    "/__readonly__/TABLE_counters/rx\0"
    "/__XML__OPT_Cmd_show_lacp_counters___readonly__/__readonly__/TABLE_counters/ROW_counters/rx\0"
    "/__readonly__/TABLE_counters/ROW_counters/rx\0"
    "/tx\0"
    "/tx\0"
    "/tx\0"
    "/configure@/lacp/system-priority/prio\0"
    "/configure/__XML__MODE__exec_configure/lacp/system-priority/prio/__XML__PARAM_value\0"
    "/configure/__XML__MODE__exec_configure/no/lacp/system-priority/prio/__XML__PARAM_value";
constexpr cmd_foreign_ref lacp_foreign_index[] = {
    {0, 0, 0, 0}, {1, 0x110383ec, 2, 2}, {0, 0, 0, 0}, {3, 0x15038005, 4, 5}, {0, 0, 0, 0}};

constexpr cmd_path_entry other_entries[] = {
    {1, 0x11040001, 2, 1, 0, 0, 0, CMD_ENTRY_HEAD, 15, 0, 0, 0, 0, 0, 0, 0, 0},
    {}};
constexpr char other_path_pool[] = "^/@/show/other\0/show/other";

// A yes path of 39998 characters leaves one byte of the shared buffer in
// front of it, less than an assembly of the no path needs.
constexpr char wide_cli[] = "/@/show/wide";
constexpr char wide_no[] = "/no/wide";
constexpr std::size_t wide_yes_len = CMD_PATH_BUF_SIZE - 2;
struct WidePool {
    char text[1 + sizeof wide_cli + wide_yes_len + 1 + sizeof wide_no]{};
    constexpr WidePool() {
        std::size_t n = 0;
        text[n++] = '^';
        for (char c : wide_cli) text[n++] = c;
        text[n++] = '/';
        for (std::size_t i = 1; i < wide_yes_len; ++i) text[n++] = 'y';
        text[n++] = '\0';
        for (char c : wide_no) text[n++] = c;
    }
};
constexpr WidePool wide_pool;
constexpr uint32_t wide_yes_off = 1 + sizeof wide_cli;
constexpr uint32_t wide_no_off = wide_yes_off + wide_yes_len + 1;
constexpr cmd_path_entry wide_entries[] = {
    {1, 0x11050001, 2, 1, 0, 0, 0, CMD_ENTRY_HEAD, wide_yes_off, 0, 0, wide_no_off, 0, 0, 0, 0, 0},
    {}};
} // namespace

extern "C" {
FIXTURE_INFO_TABLE(empty);
FIXTURE_INFO_TABLE(lacp, {2, 1}, {4, 3});
FIXTURE_INFO_TABLE(other);
FIXTURE_INFO_TABLE(wide);

constexpr int32_t last_component_idx = 6;
constexpr const char *component_idx_2_name[] = {"zero", "absent", "empty", "lacp", "other", "wide"};
constexpr comp_info_def comp_info_table_def[] = {
    fixture::absent_unit(1),
    fixture::empty_unit(2, empty_command_info_table),
    fixture::unit(3, lacp_entries, lacp_command_info_table, lacp_path_pool,
                  {.foreign_index = lacp_foreign_index}),
    fixture::unit(4, other_entries, other_command_info_table, other_path_pool),
    fixture::unit(5, wide_entries, wide_command_info_table, wide_pool.text),
    {}};
}
