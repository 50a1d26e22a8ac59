// SPDX-License-Identifier: Apache-2.0
// The catalogue of the core lookup tests. Components by number:
//   1 ntp        no tables
//   2 snmp       a unit without commands (terminator entry only)
//   3 modes      the shared unit, command ids 0, 0, 0, 0, 102, 100, 3
//   4 lacp       the lacp commands of the shipped table (positions 0 to 11)
//   5 stp        repeated attributes and command ids for the search's rules
//   6 to 299     u00006 to u00299, no tables
//   300 telemetry  numbered above 254: its attribute ids carry 0xFF
// Entries name their tails by number in the unit's pool (fixture::tail).
#include "cmd_paths.h"
#include "fixture_tables.h"

namespace {
using fixture::tail;

constexpr uint32_t HEAD = CMD_ENTRY_HEAD;
constexpr uint32_t MARK = CMD_ENTRY_MARK;
constexpr uint32_t MODE = CMD_ENTRY_MODE;

// The leading ^ fills offset 0, so no tail ever starts there and an offset of 0 in an entry can
// mean that it has no such path. Tail 0 starts at offset 1 and takes 34 bytes with its zero byte,
// which puts tail 1 at offset 35. Tails are counted by their zero bytes, so one inserted in the
// middle renumbers those after it.
constexpr char modes_pool[] = "^"
                              "@/configure/interface@/switchport\0"                      // 0
                              "/configure/interface/__XML__MODE_if-ethernet/switchport\0" // 1
                              "/name\0"                                                  // 2
                              "/__XML__MODE_if-ethernet/name\0"                          // 3
                              "@show/vlan/id/vlan-id\0"                                  // 4
                              "/configure/vlan@/exit\0"                                  // 5
                              "/configure@/interface/if0@/configure/interface\0"         // 6
                              "/configure@/vlan/vlan-id@/configure/vlan\0"               // 7
                              "/configure/interface@/switchport/mode\0";                 // 8
// A reference to the array, not a pointer, so the pool's size stays part of the type.
constexpr const char (&M)[sizeof modes_pool] = modes_pool;
// Each path is a tail, a depth and a parent position: the depth says how many leading elements
// come from the parent's path of the same kind. Position 1 takes 2 elements of position 0, giving
// @/configure/interface@ followed by /name. Positions 0 and 6 share an attribute under command ids
// 0 and 3, so id 3 finds position 6 while an id with no entry of its own, such as 50, falls back
// to position 0.
constexpr cmd_path_entry modes_entries[] = {
    {1, 0x0C030001, 0, tail(M, 0), 0, 0, 0, HEAD | 1, tail(M, 1), 0, 0, 0, 0, 0, 0, 0, 0},
    {2, 0x30030002, 0, tail(M, 2), 2, 0, 0, HEAD, tail(M, 3), 2, 0, 0, 0, 0, 0, 0, 0},
    {3, 0x13030003, 0, tail(M, 4), 0, 0, 0, HEAD, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {4, 0x01030004, 0, tail(M, 5), 0, 0, 0, HEAD, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {5, 0x01030005, 102, tail(M, 6), 0, 0, 0, HEAD | MODE | 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {6, 0x01030006, 100, tail(M, 7), 0, 0, 0, HEAD | MODE | 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {7, 0x0C030001, 3, tail(M, 8), 0, 0, 0, HEAD, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {}};

// Position 5 carries key nibble 5, so that its value and its truth differ;
// position 10 is a foreign attribute.
constexpr char lacp_pool[] =
    "^"
    "/configure/interface@/lacp/rate\0"                                 // 0  pos 0 cli
    "/configure/interface/__XML__MODE_if-ethernet/lacp/rate\0"          // 1  pos 0 yes
    "/configure/interface/__XML__MODE_if-ethernet/no/lacp/rate\0"       // 2  pos 0 no
    "/port-priority/port-pri\0"                                         // 3  pos 1 cli
    "/lacp/port-priority/port-pri\0"                                    // 4  pos 1 yes
    "\0"                                                                // 5  pos 2 cli
    "/__XML__PARAM_value\0"                                             // 6  pos 2 yes
    "/port-priority/port-pri/__XML__PARAM_value\0"                      // 7  pos 2 no
    "/lacp/suspend-individual\0"                                        // 8  pos 3 cli
    "/lacp/suspend-individual\0"                                        // 9  pos 3 yes
    "/no/lacp/suspend-individual\0"                                     // 10 pos 3 no
    "/@/show/lacp/neighbor\0"                                           // 11 pos 4 cli
    "/show/lacp/neighbor\0"                                             // 12 pos 4 yes
    "/__readonly__/TABLE_interface/partner_id\0"                        // 13 pos 5 cli
    "/__XML__OPT_Cmd_show_lacp_neighbor___readonly__/__readonly__"
    "/TABLE_interface/ROW_interface/partner_id\0"                       // 14 pos 5 yes
    "/__readonly__/TABLE_interface/ROW_interface/partner_id\0"          // 15 pos 5 ro
    "/@/clear/lacp/counters/interface/if0\0"                            // 16 pos 6 cli
    "/show/lacp/system-identifier/__readonly__/system-priority\0"       // 17 pos 7 cli
    "/__readonly__/system-priority\0"                                   // 18 pos 7 ro
    "/system-mac\0"                                                     // 19 pos 8 cli
    "/system-mac\0"                                                     // 20 pos 8 ro
    "/interface/if0\0"                                                  // 21 pos 9 cli
    "/__readonly__/interface\0"                                         // 22 pos 10 cli
    "/channel-group\0";                                                 // 23 pos 11 cli
constexpr const char (&L)[sizeof lacp_pool] = lacp_pool;
// Parents stand before their children and may be chained: position 8 takes 5 elements of position
// 7, which itself takes the element /@ from position 6, giving
// /@/show/lacp/system-identifier/__readonly__/system-mac. The empty tail of position 2 with depth
// 5 repeats the whole cli path of position 1. An entry number is the position plus 1, negated for
// the foreign attribute at position 10, whose id also has bit 0x8000 set; the search must not find
// it under 0x0E04000B.
constexpr cmd_path_entry lacp_entries[] = {
    {1, 0x11040001, 2, tail(L, 0), 0, 0, 0, HEAD | MARK, tail(L, 1), 0, 0, tail(L, 2), 0, 0, 0, 0, 0},
    {2, 0x14040002, 4, tail(L, 3), 3, 0, 0, HEAD | 1, tail(L, 4), 3, 0, 0, 0, 0, 0, 0, 0},
    {3, 0x14040003, 4, tail(L, 5), 5, 1, 0, MARK, tail(L, 6), 6, 1, tail(L, 7), 5, 0, 0, 0, 0},
    {4, 0x01040004, 6, tail(L, 8), 2, 0, 0, HEAD, tail(L, 9), 3, 0, tail(L, 10), 3, 0, 0, 0, 0},
    {5, 0x01040005, 8, tail(L, 11), 0, 0, 0, HEAD | MARK, tail(L, 12), 0, 0, 0, 0, 0, 0, 0, 0},
    {6, 0x30040006, 8, tail(L, 13), 4, 4, 0, MARK | 5, tail(L, 14), 3, 4, 0, 0, 0, tail(L, 15), 0, 0},
    {7, 0x0C040007, 10, tail(L, 16), 0, 0, 0, HEAD, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {8, 0x30040008, 12, tail(L, 17), 1, 6, 0, HEAD | 1, 0, 0, 0, 0, 0, 0, tail(L, 18), 0, 0},
    {9, 0x0F040009, 12, tail(L, 19), 5, 7, 0, MARK, 0, 0, 0, 0, 0, 0, tail(L, 20), 1, 7},
    {10, 0x0C04000A, 14, tail(L, 21), 3, 7, 0, HEAD, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {-11, 0x0E04800B, 14, tail(L, 22), 4, 9, 0, MARK, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {12, 0x3004000C, 14, tail(L, 23), 5, 10, 0, MARK, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {}};

// Attribute 0x050001 stands in the commands of ids 2 and 4 (twice in 4, with
// another type code the second time); 0x050002 in ids 2 and 6. The last
// entry's number names position 2, not its own.
constexpr char stp_pool[] = "^"
                            "/@/show/spanning-tree/vlan/i0\0"           // 0
                            "/detail\0"                                 // 1
                            "/@/clear/spanning-tree/counters/vlan/i0\0" // 2
                            "/detected-protocols/vlan/i0\0"             // 3
                            "/@/debug/spanning-tree/events\0"           // 4
                            "/detail\0"                                 // 5
                            "/@/show/spanning-tree/summary\0";          // 6
constexpr const char (&S)[sizeof stp_pool] = stp_pool;
constexpr cmd_path_entry stp_entries[] = {
    {1, 0x11050001, 2, tail(S, 0), 0, 0, 0, HEAD, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {2, 0x01050002, 2, tail(S, 1), 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {3, 0x11050001, 4, tail(S, 2), 0, 0, 0, HEAD, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {4, 0x12050001, 4, tail(S, 3), 3, 2, 0, HEAD, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {5, 0x02050003, 6, tail(S, 4), 0, 0, 0, HEAD, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {6, 0x01050002, 6, tail(S, 5), 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {3, 0x11050004, 8, tail(S, 6), 0, 0, 0, HEAD, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {}};

constexpr char telemetry_pool[] = "^"
                                  "/@/show/telemetry/summary\0" // 0
                                  "/show/telemetry/summary\0"   // 1
                                  "/__readonly__/sessions\0"    // 2
                                  "/__readonly__/sessions\0";   // 3
constexpr const char (&T)[sizeof telemetry_pool] = telemetry_pool;
// The component takes one byte of an attribute id, and 300 is 0x12C, which does not fit. The
// search must therefore find these entries through the component index 299 it is given.
constexpr cmd_path_entry telemetry_entries[] = {
    {1, 0x11FF0001, 2, tail(T, 0), 0, 0, 0, HEAD, tail(T, 1), 0, 0, 0, 0, 0, 0, 0, 0},
    {2, 0x30FF0002, 2, tail(T, 2), 4, 0, 0, MARK | 1, 0, 0, 0, 0, 0, 0, tail(T, 3), 0, 0},
    {}};

// Both the highest component number and the position of the registry's terminator.
constexpr int component_count = 300;
// Kept as a constant of static storage because the name table below holds pointers into it.
constexpr fixture::FillerNames<component_count> filler_names;
} // namespace

extern "C" {
// These tables are named by descriptor(), so they have to come before it. A unit without tables
// needs no line here.
FIXTURE_INFO_TABLE(snmp);
FIXTURE_INFO_TABLE(modes);
FIXTURE_INFO_TABLE(lacp);
FIXTURE_INFO_TABLE(stp);
FIXTURE_INFO_TABLE(telemetry);
}

namespace {
using fixture::unit;

// Takes a position in the registry, not a component number: position 3 describes component 4.
// Position 0, the component ntp, falls to the default and gets no tables.
constexpr comp_info_def descriptor(int index) {
    switch (index) {
    case 1: return fixture::empty_unit(2, snmp_command_info_table);
    case 2: return unit(3, modes_entries, modes_command_info_table, modes_pool);
    case 3: return unit(4, lacp_entries, lacp_command_info_table, lacp_pool);
    case 4: return unit(5, stp_entries, stp_command_info_table, stp_pool);
    case 299: return unit(300, telemetry_entries, telemetry_command_info_table, telemetry_pool);
    // The all-zero descriptor ends the registry. Left to the default it would become component
    // 301, and a walk looking for number 0 would run off the array.
    case component_count: return {};
    default: return fixture::absent_unit(index + 1);
    }
}

// Takes the component number itself, so name(4) belongs to descriptor(3). Number 0 has a name but
// no descriptor.
constexpr const char *name(int number) {
    switch (number) {
    case 0: return "zero";
    case 1: return "ntp";
    case 2: return "snmp";
    case 3: return "modes";
    case 4: return "lacp";
    case 5: return "stp";
    case 300: return "telemetry";
    default: return filler_names.name(number);
    }
}
} // namespace

extern "C" {
// One above the highest number, so 300 is the last number with a name and 301 is already out of
// range. A constexpr object is local to its file by default; these three are visible to the
// library because the header declares them first.
constexpr int32_t last_component_idx = component_count + 1;
constexpr const char *component_idx_2_name[] = {
    FIXTURE_REPEAT_100(name, 0), FIXTURE_REPEAT_100(name, 100), FIXTURE_REPEAT_100(name, 200),
    name(300)};
constexpr comp_info_def comp_info_table_def[] = {
    FIXTURE_REPEAT_100(descriptor, 0), FIXTURE_REPEAT_100(descriptor, 100),
    FIXTURE_REPEAT_100(descriptor, 200), descriptor(300)};
// The repeat macros above are written out by hand and do not follow component_count. Both arrays
// have 301 elements for different reasons: the names include number 0, the descriptors include the
// terminator.
static_assert(sizeof component_idx_2_name / sizeof *component_idx_2_name == component_count + 1);
static_assert(sizeof comp_info_table_def / sizeof *comp_info_table_def == component_count + 1);
}
