// SPDX-License-Identifier: Apache-2.0
// Catalogue of the enumeration tests. The serial unit holds the parity and
// stop-bits keywords of the console line and a show command whose output
// fields carry the lists worth testing: a two-item list that is not in
// ascending order, a set of bit flags with their union "all", a list of
// sizes holding 0, a second copy of the parity list and a state list that
// another command's field names differently. The relay unit's ids carry
// component byte 0xFF, as those of units numbered above 254 do.
#include "cmd_paths.h"
#include "fixture_tables.h"

namespace {
constexpr cmd_path_entry clock_entries[] = {
    {1, 0x11030001, 2, 1, 0, 0, 0, CMD_ENTRY_HEAD, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {}};
constexpr char clock_path_pool[] = "^/@/show/clock";

// entry_num, attr, cid, cli path_ref, enum_idx, flags, yes, no and readonly path_refs
constexpr cmd_path_entry serial_entries[] = {
    {1, 0x02040001, 2, 1, 0, 0, 1, CMD_ENTRY_HEAD, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {2, 0x02040002, 4, 40, 2, 0, 5, CMD_ENTRY_HEAD, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {3, 0x11040003, 6, 60, 0, 0, 0, CMD_ENTRY_HEAD, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {4, 0x02040004, 6, 73, 3, 2, 7, CMD_ENTRY_MARK, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {5, 0x02040005, 6, 96, 4, 3, 10, CMD_ENTRY_MARK, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {6, 0x02040006, 6, 107, 4, 3, 22, CMD_ENTRY_MARK, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {7, 0x02040007, 6, 120, 4, 3, 27, CMD_ENTRY_MARK, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {8, 0x02040008, 6, 128, 4, 3, 31, CMD_ENTRY_MARK, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {9, 0x11040009, 8, 135, 3, 2, 0, CMD_ENTRY_HEAD, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {10, 0x02040008, 8, 142, 4, 8, 34, CMD_ENTRY_MARK, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {}};
constexpr char serial_path_pool[] = "^"
    "/configure/console@/parity/parity-type\0"
    "/stopbits/stop-bits\0"
    "/@/show/line\0"
    "/__readonly__/autobaud\0"
    "/log-flags\0"
    "/buffer-size\0"
    "/parity\0"
    "/state\0"
    "/brief\0"
    "/__readonly__/state";

constexpr cmd_enum_item serial_enum_table[] = {
    {0, 0},
    // 1: parity keyword
    {0, 1}, {1, 6}, {2, 11}, {0, 0},
    // 5: stop-bits keyword
    {1, 15}, {0, 0},
    // 7: autobaud field
    {1, 17}, {0, 22}, {0, 0},
    // 10: log-flags field
    {1, 28}, {2, 34}, {4, 40}, {8, 45}, {16, 49}, {32, 57}, {64, 64}, {128, 69}, {256, 75},
    {512, 81}, {1023, 87}, {0, 0},
    // 22: buffer-size field
    {65536, 91}, {512000, 97}, {1024000, 104}, {0, 110}, {0, 0},
    // 27: parity field
    {0, 119}, {1, 124}, {2, 129}, {0, 0},
    // 31: state field of show line
    {1, 133}, {2, 136}, {0, 0},
    // 34: state field of show line brief
    {1, 141}, {2, 149}, {0, 0},
    {0, 0}};
constexpr char serial_enum_pool[] = "^"
    "none\0" "even\0" "odd\0"
    "1\0"
    "true\0" "false\0"
    "emerg\0" "alert\0" "crit\0" "err\0" "warning\0" "notice\0" "info\0" "debug\0" "trace\0"
    "audit\0" "all\0"
    "small\0" "medium\0" "large\0" "disabled\0"
    "none\0" "even\0" "odd\0"
    "up\0" "down\0"
    "enabled\0" "disabled";

constexpr cmd_path_entry relay_entries[] = {
    {1, 0x02ff0001, 2, 1, 0, 0, 1, CMD_ENTRY_HEAD, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {}};
constexpr char relay_path_pool[] = "^/@/show/relay/status";
constexpr cmd_enum_item relay_enum_table[] = {{0, 0}, {0, 1}, {1, 5}, {0, 0}};
constexpr char relay_enum_pool[] = "^off\0on";
} // namespace

extern "C" {
FIXTURE_INFO_TABLE(empty);
FIXTURE_INFO_TABLE(clock);
FIXTURE_INFO_TABLE(serial);
FIXTURE_INFO_TABLE(relay);

constexpr int32_t last_component_idx = 6;
constexpr const char *component_idx_2_name[] = {"zero",   "absent", "empty",
                                                "clock",  "serial", "relay"};
constexpr comp_info_def comp_info_table_def[] = {
    fixture::absent_unit(1),
    fixture::empty_unit(2, empty_command_info_table),
    fixture::unit(3, clock_entries, clock_command_info_table, clock_path_pool),
    fixture::unit(4, serial_entries, serial_command_info_table, serial_path_pool,
                  {serial_enum_table, serial_enum_pool}),
    fixture::unit(5, relay_entries, relay_command_info_table, relay_path_pool,
                  {relay_enum_table, relay_enum_pool}),
    {}};
}
