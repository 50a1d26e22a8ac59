// SPDX-License-Identifier: Apache-2.0
// One unit whose entry table the test extends at run time, to see when the
// tables are measured. It has room for five entries and starts with two.
#include "cmd_paths.h"
#include "fixture_tables.h"

namespace fixture {
constinit cmd_path_entry growing_entries[6] = {
    {1, 0x11010001, 2, 1, 0, 0, 0, CMD_ENTRY_HEAD, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {2, 0x11010002, 2, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {}};
} // namespace fixture

namespace {
constexpr char pool[] = "^/@/show/ab\0/@/show/cd";
} // namespace

extern "C" {
FIXTURE_INFO_TABLE(growing);

constexpr int32_t last_component_idx = 2;
constexpr const char *component_idx_2_name[] = {"zero", "growing"};
constexpr comp_info_def comp_info_table_def[] = {
    fixture::unit(1, fixture::growing_entries, growing_command_info_table, pool),
    {}};
}
