// SPDX-License-Identifier: Apache-2.0
// Enumeration names and membership over the serial unit's lists.
#include "cmd_paths.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using cmdpaths_test::LogLine;
using cmdpaths_test::StdoutCapture;

namespace {
// Attribute ids of the units under test. The second highest byte is the component number, 4 for
// the serial unit, and the low 16 bits tell the unit's attributes apart: 0x02040005 is number 5 of
// component 4. The values must match the entries in the test catalogue.
constexpr uint32_t parity = 0x02040001;
constexpr uint32_t stop_bits = 0x02040002;
constexpr uint32_t line_head = 0x11040003; // no list
constexpr uint32_t autobaud = 0x02040004;
constexpr uint32_t log_flags = 0x02040005;
constexpr uint32_t buffer_size = 0x02040006;
constexpr uint32_t parity_field = 0x02040007;
constexpr uint32_t state = 0x02040008; // one list in command 6, another in command 8
// The component byte 0xff names no unit by itself, so lookups of this id depend on cmd_comp_index.
constexpr uint32_t relay_status = 0x02ff0001;

// The descriptor table starts with unit number 1, so unit 4 sits at index 3 and the relay unit,
// number 5, at index 4.
const char *serial_pool() { return comp_info_table_def[3].enum_pool; }
const char *relay_pool() { return comp_info_table_def[4].enum_pool; }

class Enumerations : public testing::Test {
protected:
    void SetUp() override { cmdpaths_test::clear_log(); }
    // cmd_comp_index is global and some tests change it, one of them ending with -1. Resetting it
    // keeps that value out of the next test.
    void TearDown() override { cmd_comp_index = 0; }
};

// Checks addresses as well as text. Offsets count from the '^' at position 0: parity's list starts
// at item 1, value 2 is its third item {2, 11}, so the result must be pool + 11.
TEST_F(Enumerations, NamesPointIntoThePool) {
    struct Case {
        int32_t cid;
        uint32_t attr;
        int32_t value;
        const char *name;
        uint32_t offset;
    };
    const Case cases[] = {
        {2, parity, 0, "none", 1}, // value 0 heads the list and is a member
        {2, parity, 2, "odd", 11},
        {4, stop_bits, 1, "1", 15},
        {6, autobaud, 1, "true", 17},
        {6, autobaud, 0, "false", 22},
        {6, log_flags, 1, "emerg", 28},
        {6, log_flags, 512, "audit", 81},
        {6, log_flags, 1023, "all", 87},
        {6, buffer_size, 1024000, "large", 104},
        {6, buffer_size, 0, "disabled", 110},
        {6, parity_field, 1, "even", 124}, // its own copy of the parity list
        {2, 0x7f040001, 1, "even", 6},     // the type code takes no part in the search
        {6, state, 2, "down", 136},
        {8, state, 2, "disabled", 149}, // command 8's entry beats the earlier one
        {99, state, 1, "up", 133},      // no entry of command 99: the first entry
    };
    StdoutCapture out;
    for (const Case &c : cases) {
        const char *name = cmd_enum_get(c.cid, c.attr, c.value);
        EXPECT_EQ(name, serial_pool() + c.offset) << c.name;
        EXPECT_STREQ(name, c.name);
        // A repeated lookup must return the same pointer, whatever the first call left behind.
        EXPECT_EQ(cmd_enum_get(c.cid, c.attr, c.value), name) << c.name;
    }
    EXPECT_EQ(out.text(), "");
}

TEST_F(Enumerations, ComponentByteFFTakesTheHostsComponent) {
    cmd_comp_index = 5;
    EXPECT_EQ(cmd_enum_get(2, relay_status, 1), relay_pool() + 5);
    EXPECT_EQ(cmd_enum_map_get(2, relay_status, 0), 0);
    // The serial unit does have an entry ending in 0001, so this miss shows that the component
    // byte takes part in the match.
    cmd_comp_index = 4; // serial's ids carry byte 4, not 0xFF
    EXPECT_STREQ(cmd_enum_get(2, relay_status, 1), "path-not-found");
}

TEST_F(Enumerations, SearchOutcomeIsLeftForTheHost) {
    // Command 8 has its own entry for this attribute, so the flag becomes 1. Command 99 has none
    // and falls back to the first entry, which gives 0.
    cmd_enum_get(8, state, 1);
    EXPECT_EQ(cmd_exact_path_found, 1);
    cmd_enum_get(99, state, 1);
    EXPECT_EQ(cmd_exact_path_found, 0);
}

// A list ends at the item whose name offset is 0, not at value 0: {0, 22} is a member, {0, 0} is
// the end.
TEST_F(Enumerations, ValueWithoutNameIsFormattedIntoOneBuffer) {
    struct Case {
        int32_t cid;
        uint32_t attr;
        int32_t value;
        const char *text;
    };
    const Case cases[] = {
        {4, stop_bits, 0, "unknown enum:<0>"}, // the terminator is no member
        {6, log_flags, 3, "unknown enum:<3>"}, // flags are not split
        {2, parity, -1, "unknown enum:<-1>"},
        {6, buffer_size, INT32_MIN, "unknown enum:<-2147483648>"},
        {6, buffer_size, INT32_MAX, "unknown enum:<2147483647>"},
    };
    StdoutCapture out;
    const char *first = cmd_enum_get(cases[0].cid, cases[0].attr, cases[0].value);
    for (const Case &c : cases) {
        const char *text = cmd_enum_get(c.cid, c.attr, c.value);
        // Every unnamed value yields the same address, so a returned text lasts only until the
        // next such call overwrites it; reading through `first` shows the newest text.
        EXPECT_EQ(text, first) << c.text;
        EXPECT_STREQ(first, c.text);
    }
    EXPECT_EQ(out.text(), "");
}

TEST_F(Enumerations, EntryWithoutListPrintsAndFails) {
    struct Case {
        int32_t cid;
        uint32_t attr;
        int32_t value;
        const char *line;
    };
    // The printed component is the zero-based table index, so unit 4 appears as 3. The command id
    // is the one asked for, even after a fallback to another command's entry, and the attribute is
    // printed as signed decimal: 0x81040009 becomes -2130444279.
    const Case cases[] = {
        // value 0 is no member: item 0 of the table belongs to no list
        {6, line_head, 0, "enum_get failed: comp 3 cid 6 attr 285474819 val 0\n"},
        {99, 0x81040009, -5, "enum_get failed: comp 3 cid 99 attr -2130444279 val -5\n"},
        {2, 0x11030001, 7, "enum_get failed: comp 2 cid 2 attr 285409281 val 7\n"},
    };
    for (const Case &c : cases) {
        {
            StdoutCapture out;
            EXPECT_STREQ(cmd_enum_get(c.cid, c.attr, c.value), "(null:no-enum-table)");
            EXPECT_EQ(out.text(), c.line);
        }
        {
            // The membership call prints the same line as the name call, so each gets its own
            // capture.
            StdoutCapture out;
            EXPECT_EQ(cmd_enum_map_get(c.cid, c.attr, c.value), -1);
            EXPECT_EQ(out.text(), c.line);
        }
    }
    EXPECT_TRUE(cmdpaths_test::log_lines().empty());
}

TEST_F(Enumerations, FailedSearchHandsOnItsText) {
    struct Case {
        int32_t comp_index;
        uint32_t attr;
        const char *text;
        const char *printed;
        std::vector<LogLine> logged;
    };
    const std::vector<LogLine> none;
    // Only the relay_status rows depend on comp_index; the others carry their component number in
    // the id. An empty table reports on stdout, a number out of range in the log, and an absent
    // table, a missing entry or index -1 reports nothing.
    const Case cases[] = {
        {0, 0x0204007f, "path-not-found", "", none},
        {0, 0x02010001, "component does not support xml", "", none}, // absent table
        {0, 0x02020001, "component does not support xml",
         "cmd_path_get: invalid attribute index 1 component 2\n", none}, // empty table
        {0, 0x02090001, "component does not support xml", "",
         {{5, "cmd_path_get: invalid component index 9\n"}}},
        {0, 0x02000001, "component does not support xml", "",
         {{5, "cmd_path_get: invalid component index 0\n"}}},
        {0, relay_status, "component does not support xml", "",
         {{5, "cmd_path_get: invalid component index 0\n"}}},
        {-1, relay_status, "bad-comp-idx", "", none},
    };
    for (const Case &c : cases) {
        cmd_comp_index = c.comp_index;
        cmdpaths_test::clear_log();
        {
            StdoutCapture out;
            EXPECT_STREQ(cmd_enum_get(2, c.attr, 1), c.text) << std::hex << c.attr;
            EXPECT_EQ(out.text(), c.printed) << std::hex << c.attr;
        }
        EXPECT_EQ(cmdpaths_test::log_lines(), c.logged) << std::hex << c.attr;
        // Without this, the line logged by the name lookup would be counted again for the
        // membership call.
        cmdpaths_test::clear_log();
        {
            StdoutCapture out;
            EXPECT_EQ(cmd_enum_map_get(2, c.attr, 1), -1) << std::hex << c.attr;
            EXPECT_EQ(out.text(), c.printed) << std::hex << c.attr;
        }
        EXPECT_EQ(cmdpaths_test::log_lines(), c.logged) << std::hex << c.attr;
    }
}

// Membership is equality with an item's value: a non-zero value is no
// member of a list only because the list holds some non-zero value.
TEST_F(Enumerations, MembershipIsEquality) {
    struct Case {
        int32_t cid;
        uint32_t attr;
        int32_t value;
        int32_t result;
    };
    // The result is 0 for a member and -1 otherwise, so it can't be used as a boolean. Value 0
    // belongs to buffer_size through {0, 110}, but in command 8's state list it matches only the
    // terminator. 1023 is listed as an item of its own, while 3 and 5, mere sums of listed flags,
    // are not.
    const Case cases[] = {
        {2, parity, 0, 0},       {2, parity, 2, 0},          {2, parity, 3, -1},
        {4, stop_bits, 1, 0},    {4, stop_bits, 0, -1},      {6, autobaud, 0, 0},
        {6, buffer_size, 65536, 0}, {6, buffer_size, 0, 0},  {6, buffer_size, 1, -1},
        {6, log_flags, 1023, 0}, {6, log_flags, 3, -1},      {6, log_flags, 5, -1},
        {8, state, 1, 0},        {8, state, 0, -1},          {2, parity, -1, -1},
    };
    StdoutCapture out;
    for (const Case &c : cases)
        EXPECT_EQ(cmd_enum_map_get(c.cid, c.attr, c.value), c.result)
            << std::hex << c.attr << std::dec << " value " << c.value;
    EXPECT_EQ(out.text(), "");
}
} // namespace
