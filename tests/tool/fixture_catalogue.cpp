// SPDX-License-Identifier: Apache-2.0
// The catalogue of the tool's tests, built into a libcmdpaths.so of its own
// that the tests put in front of the shipped one: 256 components, of which
// 1 "alpha" is absent, 2 "beta" and 3 "gamma" are empty units in the two
// placeholder styles, 4 "delta" is populated, 5 to 255 are absent fillers
// and 256 "omega" is populated with 0xFF attribute ids. The paths follow the
// catalogue's conventions and are stored with the shortest tails, so that
// the checker finds nothing; built with CMDPATHS_FIXTURE_BROKEN, the
// placeholder name holds a space and entry 3 of delta carries a wrong entry
// number.
#include "cmd_paths.h"
#include "fixture_tables.h"

namespace {

constexpr uint32_t key = 0x0001;  // CMD_ENTRY_KEY nibble 1
constexpr uint32_t mark = 0x0010; // CMD_ENTRY_MARK nibble 1
constexpr uint32_t head = 0x0100; // CMD_ENTRY_HEAD nibble 1

// No two units share an object: beta, an empty unit, takes the shared
// "dummy" placeholders, and every other unit has arrays of its own.
// gamma: an empty unit with the bare markers.
constexpr cmd_enum_item gamma_enum_table[] = {{0, 0}};
constexpr char gamma_enum_pool[] = "^";
constexpr cmd_path_entry gamma_entries[] = {{}};
constexpr char gamma_path_pool[] = "^";
constexpr cmd_foreign_ref gamma_foreign_index[] = {{0, 0, 0, 0}};

// delta: a show command with a table of counters (cid 2), an interface
// configuration command (cid 4) and a test command whose words hold
// characters that output formats must escape (cid 6).
constexpr cmd_enum_item delta_enum_table[] = {{0, 0}, {0, 1}, {1, 6}, {2, 9}, {0, 0}};
constexpr char delta_enum_pool[] = "^down\0up\0testing";
constexpr cmd_path_entry delta_entries[] = {
    // 1 cli /@/show/delta/counters/verbose
    {-1, 0x01048001, 2, 1, 0, 0, 0, head | mark, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    // 2 cli /@/show/delta/counters/__readonly__/TABLE_counter/port
    //   yes /show/delta/counters/__XML__OPT_Cmd_show_delta_counters___readonly__/__readonly__/TABLE_counter/ROW_counter/port
    //   ro  /__readonly__/TABLE_counter/ROW_counter/port
    {2, 0x11040002, 2, 32, 4, 0, 0, key | mark, 65, 0, 0, 0, 0, 0, 178, 0, 0},
    // 3 the same paths ending /state, with the list down, up, testing
#ifdef CMDPATHS_FIXTURE_BROKEN
    {4, 0x02040003, 2, 223, 6, 1, 1, mark, 230, 7, 1, 0, 0, 0, 237, 3, 1},
#else
    {3, 0x02040003, 2, 223, 6, 1, 1, mark, 230, 7, 1, 0, 0, 0, 237, 3, 1},
#endif
    // 4 cli /configure/interface@/delta/enable
    //   yes /configure/interface/ethernet/__XML__MODE_if-ethernet/delta/enable
    //   no  /configure/interface/ethernet/__XML__MODE_if-ethernet/no/delta/enable
    {4, 0x01040004, 4, 244, 0, 0, 0, head, 279, 0, 0, 346, 0, 0, 0, 0, 0},
    // 5 cli /@/test/delta/echo/say"hi"\x<TAB><U+00E9><byte 0xFF>
    {5, 0x30040005, 6, 416, 1, 0, 0, head, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {}};
constexpr char delta_path_pool[] =
    "^"
    "/@/show/delta/counters/verbose\0"                    // 1
    "/__readonly__/TABLE_counter/port\0"                  // 32
    "/show/delta/counters/__XML__OPT_Cmd_show_delta_counters___readonly__/__readonly__/"
    "TABLE_counter/ROW_counter/port\0"                    // 65
    "/__readonly__/TABLE_counter/ROW_counter/port\0"      // 178
    "/state\0"                                            // 223
    "/state\0"                                            // 230
    "/state\0"                                            // 237
    "/configure/interface@/delta/enable\0"                // 244
    "/configure/interface/ethernet/__XML__MODE_if-ethernet/delta/enable\0"    // 279
    "/configure/interface/ethernet/__XML__MODE_if-ethernet/no/delta/enable\0" // 346
    "/test/delta/echo/say\"hi\"\\x\t\303\251\377";        // 416
constexpr cmd_foreign_ref delta_foreign_index[] = {
    {0, 0, 0, 0}, {1, 0x01048001, 2, 1}, {0, 0, 0, 0}};

// omega, component 256: its ids carry the component byte 0xFF.
constexpr cmd_enum_item omega_enum_table[] = {{0, 0}};
constexpr char omega_enum_pool[] = "^dummy";
constexpr cmd_foreign_ref omega_foreign_index[] = {{0, 0, 0, 0}};
constexpr char omega_path_pool[] =
    "^"
    "/@/show/omega/summary\0"                                                 // 1
    "/__readonly__/total\0"                                                   // 23
    "/show/omega/__XML__OPT_Cmd_show_omega___readonly__/__readonly__/total\0" // 43
    "/__readonly__/total";                                                    // 113
constexpr cmd_path_entry omega_entries[] = {
    // 1 cli /@/show/omega/summary
    {1, 0x11ff0001, 2, 1, 0, 0, 0, head, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    // 2 cli /@/show/omega/__readonly__/total, with its yes and readonly paths
    {2, 0x11ff0002, 2, 23, 3, 0, 0, 0, 43, 0, 0, 0, 0, 0, 113, 0, 0},
    {}};

constexpr int32_t component_count = 256;

struct Names {
    char text[component_count + 1][12];
};

constexpr Names make_names()
{
    Names names{};
#ifdef CMDPATHS_FIXTURE_BROKEN
    const char *fixed[] = {"ze ro", "alpha", "beta", "gamma", "delta"};
#else
    const char *fixed[] = {"zero", "alpha", "beta", "gamma", "delta"};
#endif
    for (int n = 0; n <= component_count; ++n) {
        char *out = names.text[n];
        const char *name = n < 5 ? fixed[n] : n == component_count ? "omega" : "filler_";
        int i = 0;
        for (; name[i] != '\0'; ++i)
            out[i] = name[i];
        if (n >= 5 && n < component_count) {
            out[i++] = static_cast<char>('0' + n / 100);
            out[i++] = static_cast<char>('0' + n / 10 % 10);
            out[i++] = static_cast<char>('0' + n % 10);
        }
    }
    return names;
}
constexpr Names names = make_names();

constexpr const char *name(int number) { return names.text[number]; }

} // namespace

extern "C" {
FIXTURE_INFO_TABLE(beta);
FIXTURE_INFO_TABLE(gamma);
FIXTURE_INFO_TABLE(delta, {2, 1});
FIXTURE_INFO_TABLE(omega);
}

namespace {

constexpr comp_info_def descriptor(int index)
{
    int32_t number = index + 1;
    switch (number) {
    case 2:
        return fixture::empty_unit(number, beta_command_info_table);
    case 3:
        return fixture::unit(number, gamma_entries, gamma_command_info_table, gamma_path_pool,
                             {gamma_enum_table, gamma_enum_pool, gamma_foreign_index});
    case 4:
        return fixture::unit(number, delta_entries, delta_command_info_table, delta_path_pool,
                             {delta_enum_table, delta_enum_pool, delta_foreign_index});
    case component_count:
        return fixture::unit(number, omega_entries, omega_command_info_table, omega_path_pool,
                             {omega_enum_table, omega_enum_pool, omega_foreign_index});
    default:
        return fixture::absent_unit(number);
    }
}

} // namespace

// f(0) to f(255), in the tens of FIXTURE_REPEAT_*.
#define REPEAT_256(f)                                                                        \
    FIXTURE_REPEAT_100(f, 0), FIXTURE_REPEAT_100(f, 100), FIXTURE_REPEAT_10(f, 200),         \
        FIXTURE_REPEAT_10(f, 210), FIXTURE_REPEAT_10(f, 220), FIXTURE_REPEAT_10(f, 230),     \
        FIXTURE_REPEAT_10(f, 240), f(250), f(251), f(252), f(253), f(254), f(255)

extern "C" {
constexpr int32_t last_component_idx = component_count + 1;
constexpr const char *component_idx_2_name[] = {REPEAT_256(name), name(component_count)};
constexpr comp_info_def comp_info_table_def[] = {REPEAT_256(descriptor), {}};
}
