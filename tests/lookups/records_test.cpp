// SPDX-License-Identifier: Apache-2.0
// Structured-record collection: records, slots, the out word, the limits of
// a command list, allocation failures and the release of a list by its
// owner.
#include "cmd_paths.h"
#include "test_support.h"
#include "command_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

using cmdpaths_test::LogLine;
using cmdpaths_test::StdoutCapture;

namespace {
// ifstats, show interface counters (command id 2, entries 1 to 4)
constexpr uint32_t counters = 0x11010001;
constexpr uint32_t counters_interface = 0x0c010002;
constexpr uint32_t counters_module = 0x11010003;
constexpr uint32_t counters_rx = 0x15010004;
// the same command in the interface mode (entries 10 to 14)
constexpr uint32_t if_counters_module = 0x1101000c;
constexpr uint32_t if_counters_tx = 0x1501000e;
// show interface brief (entries 5 and 6)
constexpr uint32_t brief = 0x11010005;
constexpr uint32_t brief_state = 0x30010006;
// vrf context (entries 7 to 9, the last one foreign)
constexpr uint32_t vrf_context = 0x30010007;
constexpr uint32_t vrf_rd = 0x3001800a;
// the hits field of show nat statistics (command id 10) and translations (0)
constexpr uint32_t nat_hits = 0x11010010;
// show clock, the last command of the table (entries 19 to 21)
constexpr uint32_t clock_time = 0x30010013;

// wide: entry at position p has id 0x11040000 + p + 1 for a head, 0x15040000 + p + 1 else
constexpr uint32_t wide_attr(uint32_t pos, bool head = false) {
    return (head ? 0x11040000u : 0x15040000u) + pos + 1;
}
constexpr uint32_t many_attr(uint32_t command) { return 0x11050000u + command + 1; }

std::vector<std::string> counters_paths() {
    return {"/@/show/interface/counters",
            "/@/show/interface/counters/__readonly__/TABLE_counters/interface",
            "/@/show/interface/counters/__readonly__/TABLE_counters/module",
            "/@/show/interface/counters/__readonly__/TABLE_counters/rx_bytes"};
}

// What one call returned, and the out word it left.
struct Added {
    int32_t result;
    int32_t out;

    bool operator==(const Added &) const = default;
    friend std::ostream &operator<<(std::ostream &os, const Added &a) {
        return os << "result " << a.result << ", out " << a.out;
    }
};
// A value taken with the out word given, and a value refused.
constexpr Added added(int32_t out) { return {0, out}; }
constexpr Added not_added{-1, 0};

class Records : public testing::Test {
protected:
    void SetUp() override {
        // Size the catalogue and allocate the shared buffer now, so that
        // allocations counted in a test are those of the collection.
        ASSERT_STREQ(cmd_path_get(2, counters, nullptr), "/@/show/interface/counters");
        cmdpaths_test::clear_log();
    }
    void TearDown() override {
        cmdpaths_test::fail_allocations(0);
        cmd_comp_index = 0;
        cmdpaths_test::release_command_list(list);
    }

    Added add(uint32_t attr, uint32_t value, const uint32_t *user_data = nullptr) {
        int32_t out = 12345;
        const int32_t result = cmd_sr_add_attr(list.data(), attr, value, user_data, &out);
        return {result, out};
    }

    // The slots' paths and marks; every slot from paths.size() on has none.
    static void expect_slots(const cmd_sr_cmd &rec, const std::vector<std::string> &paths,
                             const std::vector<int32_t> &marks) {
        ASSERT_NE(rec.attrs, nullptr);
        for (size_t k = 0; k < CMD_SR_MAX_ATTRS; ++k) {
            if (k < paths.size()) {
                ASSERT_NE(rec.attrs[k].path, nullptr) << "slot " << k;
                EXPECT_EQ(rec.attrs[k].path, paths[k]) << "slot " << k;
                EXPECT_EQ(rec.attrs[k].mark, marks[k]) << "slot " << k;
            } else {
                EXPECT_EQ(rec.attrs[k].path, nullptr) << "slot " << k;
                EXPECT_EQ(rec.attrs[k].mark, 0) << "slot " << k;
            }
        }
    }
    static void expect_value(const cmd_sr_cmd &rec, size_t slot, uint32_t attr_id,
                             uint32_t value) {
        EXPECT_EQ(rec.attrs[slot].attr_id, attr_id) << "slot " << slot;
        EXPECT_EQ(rec.attrs[slot].value, value) << "slot " << slot;
    }
    static bool is_free(const cmd_sr_cmd &rec) {
        static const cmd_sr_cmd zero{};
        return std::memcmp(&rec, &zero, sizeof rec) == 0;
    }

    std::vector<cmd_sr_cmd> list = std::vector<cmd_sr_cmd>(CMD_SR_MAX_COMMANDS);
};

TEST_F(Records, FirstCommandOpensRecordZeroWithItsKeyCount) {
    EXPECT_EQ(add(counters_module, 7), added(2));
    const cmd_sr_cmd &rec = list[0];
    EXPECT_EQ(rec.head_attr, counters);
    EXPECT_EQ(rec.attr_count, 4);
    EXPECT_EQ(rec.key_ref, 0x00010003u); // component 1, entry 3: the last key
    EXPECT_EQ(rec.mode, 0);
    EXPECT_EQ(rec.user_data[0], 0u);
    EXPECT_EQ(rec.user_data[1], 0u);
    expect_slots(rec, counters_paths(), {0, 1, 1, 1});
    for (size_t k = 0; k < CMD_SR_MAX_ATTRS; ++k)
        expect_value(rec, k, k == 2 ? counters_module : 0, k == 2 ? 7 : 0);
    EXPECT_TRUE(is_free(list[1]));
}

TEST_F(Records, FirstCommandWithoutKeysGivesOutZero) {
    EXPECT_EQ(add(brief_state, 1), added(0));
    EXPECT_EQ(list[0].head_attr, brief);
    EXPECT_EQ(list[0].attr_count, 2);
    EXPECT_EQ(list[0].key_ref, 0u);
    expect_slots(list[0], {"/@/show/interface/brief", "/@/show/interface/brief/__readonly__/state"},
                 {0, 1});
    expect_value(list[0], 1, brief_state, 1);
}

TEST_F(Records, LaterValuesJoinTheirRecord) {
    ASSERT_EQ(add(counters_module, 7).out, 2);
    std::vector<char *> paths;
    for (int k = 0; k < 4; ++k) paths.push_back(list[0].attrs[k].path);

    struct Case {
        uint32_t attr;
        uint32_t value;
        size_t slot;
    };
    const Case cases[] = {
        {counters_rx, 9, 3},
        {0x14010003, 8, 2}, // the module field again, under another type code
        {counters, 5, 0},   // the head attribute itself
    };
    for (const Case &c : cases) {
        EXPECT_EQ(add(c.attr, c.value), added(0));
        expect_value(list[0], c.slot, c.attr, c.value);
    }
    expect_value(list[0], 1, 0, 0);
    EXPECT_EQ(list[0].attr_count, 4);
    EXPECT_EQ(list[0].key_ref, 0x00010003u);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(list[0].attrs[k].path, paths[size_t(k)]);
    EXPECT_TRUE(is_free(list[1]));
}

TEST_F(Records, FurtherCommandsOpenRecordsWithOutMinusOne) {
    EXPECT_EQ(add(brief_state, 1).out, 0);
    EXPECT_EQ(add(counters_interface, 2), added(-1)); // two keys, but not the first record
    EXPECT_EQ(list[1].head_attr, counters);
    EXPECT_EQ(add(clock_time, 3), added(-1));
    EXPECT_EQ(add(brief, 4).out, 0);

    // show clock ends the table: collected up to the terminator entry
    EXPECT_EQ(list[2].head_attr, 0x11010012u);
    EXPECT_EQ(list[2].attr_count, 3);
    EXPECT_EQ(list[2].key_ref, 0x00010015u);
    expect_slots(list[2],
                 {"/@/show/clock", "/@/show/clock/__readonly__/time",
                  "/@/show/clock/__readonly__/zone"},
                 {0, 0, 0});
    expect_value(list[0], 0, brief, 4);
    EXPECT_TRUE(is_free(list[3]));
}

TEST_F(Records, ModeEntryAndForeignKey) {
    EXPECT_EQ(add(vrf_rd, 3), added(2));
    EXPECT_EQ(list[0].head_attr, vrf_context);
    EXPECT_EQ(list[0].mode, 1);
    EXPECT_EQ(list[0].key_ref, 0x00010009u); // the foreign entry's positive number
    expect_slots(list[0],
                 {"/configure@/vrf/context/vrf-name@/configure/vrf",
                  "/configure/vrf@/description/line", "/configure/vrf@/rd/rd-value"},
                 {0, 1, 0});
    expect_value(list[0], 2, vrf_rd, 3);
}

TEST_F(Records, UserDataWords) {
    const uint32_t words[] = {0xdeadbeef, 7};
    const uint32_t other[] = {1, 2};
    ASSERT_EQ(add(counters_rx, 1).result, 0);
    EXPECT_EQ(list[0].user_data[0], 0u);
    EXPECT_EQ(list[0].user_data[1], 0u);
    ASSERT_EQ(add(counters_module, 2, words).result, 0);
    EXPECT_EQ(list[0].user_data[0], 0xdeadbeefu);
    EXPECT_EQ(list[0].user_data[1], 7u);
    ASSERT_EQ(add(counters_module, 3).result, 0); // null keeps the words
    EXPECT_EQ(list[0].user_data[0], 0xdeadbeefu);
    ASSERT_EQ(add(brief, 4, other).result, 0); // given on creation
    EXPECT_EQ(list[1].user_data[0], 1u);
    EXPECT_EQ(list[1].user_data[1], 2u);
    EXPECT_EQ(list[0].user_data[1], 7u);
}

// Every refused value: -1, out word 0, the list and its slots as they were.
TEST_F(Records, RefusedValuesLeaveTheListUnchanged) {
    ASSERT_EQ(add(counters_module, 7).result, 0);
    const std::vector<cmd_sr_cmd> records = list;
    const std::vector<cmd_sr_attr> slots(list[0].attrs, list[0].attrs + CMD_SR_MAX_ATTRS);
    const uint32_t words[] = {9, 9};

    struct Case {
        const char *what;
        int32_t comp_index;
        uint32_t attr;
        const char *printed;
        std::vector<LogLine> logged;
    };
    const std::vector<LogLine> none;
    const Case cases[] = {
        {"no entry", 0, 0x1101007f, "", none},
        {"absent table", 0, 0x11060001, "", none},
        {"component beyond the last", 0, 0x110b0001, "",
         {{5, "cmd_path_get: invalid component index 11\n"}}},
        {"component byte 0", 0, 0x11000001, "", {{5, "cmd_path_get: invalid component index 0\n"}}},
        {"no current component", -1, 0x11ff0001, "", none},
        {"no head entry", 0, 0x11030001, "", none},
        {"position 256 of its command", 0, wide_attr(512), "too many attr\n", none},
        {"command of 257 entries", 0, wide_attr(256, true), "too many attr\n", none},
        {"last slot of that command", 0, wide_attr(511), "too many attr\n", none},
    };
    for (const Case &c : cases) {
        cmd_comp_index = c.comp_index;
        cmdpaths_test::clear_log();
        int32_t out = 12345;
        StdoutCapture capture;
        EXPECT_EQ(cmd_sr_add_attr(list.data(), c.attr, 1, words, &out), -1) << c.what;
        EXPECT_EQ(capture.text(), c.printed) << c.what;
        EXPECT_EQ(out, 0) << c.what;
        EXPECT_EQ(cmdpaths_test::log_lines(), c.logged) << c.what;
        EXPECT_EQ(std::memcmp(list.data(), records.data(), records.size() * sizeof(cmd_sr_cmd)), 0)
            << c.what;
        for (size_t k = 0; k < slots.size(); ++k) {
            const cmd_sr_attr &now = list[0].attrs[k];
            EXPECT_TRUE(now.attr_id == slots[k].attr_id && now.path == slots[k].path &&
                        now.value == slots[k].value && now.mark == slots[k].mark)
                << c.what << ", slot " << k;
        }
    }
}

TEST_F(Records, SharedHeadAttributeBuildsFromTheFirstCommand) {
    ASSERT_EQ(add(counters_rx, 1).out, 2);
    // the interface-mode command: its fields go to the slots of their own
    // positions in the record built from the first command
    EXPECT_EQ(add(if_counters_tx, 2).out, 0);
    EXPECT_EQ(add(if_counters_module, 3).out, 0);
    EXPECT_TRUE(is_free(list[1]));
    EXPECT_EQ(list[0].attr_count, 4);
    expect_slots(list[0], counters_paths(), {0, 1, 1, 1});
    expect_value(list[0], 4, if_counters_tx, 2); // beyond attr_count: a value, no path
    expect_value(list[0], 2, if_counters_module, 3);
    expect_value(list[0], 3, counters_rx, 1);
}

TEST_F(Records, SharedHeadAttributeBuildsFromTheOtherCommand) {
    ASSERT_EQ(add(if_counters_tx, 2).out, 1);
    EXPECT_EQ(add(counters_rx, 1).out, 0);
    EXPECT_TRUE(is_free(list[1]));
    EXPECT_EQ(list[0].head_attr, counters);
    EXPECT_EQ(list[0].attr_count, 5);
    EXPECT_EQ(list[0].key_ref, 0x0001000bu);
    const std::string base = "/configure/interface@/show/interface/counters";
    expect_slots(list[0],
                 {base, base + "/__readonly__/TABLE_counters/interface",
                  base + "/__readonly__/TABLE_counters/module",
                  base + "/__readonly__/TABLE_counters/rx_bytes",
                  base + "/__readonly__/TABLE_counters/tx_bytes"},
                 {0, 1, 1, 1, 1});
    expect_value(list[0], 3, counters_rx, 1);
    expect_value(list[0], 4, if_counters_tx, 2);
}

// The hits field stands in show nat statistics (command id 10) and, later,
// in show nat translations (command id 0): the search takes command id 0.
TEST_F(Records, RepeatedAttributeGoesToCommandZero) {
    ASSERT_EQ(add(nat_hits, 4).result, 0);
    EXPECT_EQ(list[0].head_attr, 0x11010011u);
    expect_slots(list[0], {"/@/show/nat/translations", "/@/show/nat/translations/__readonly__/hits"},
                 {0, 1});
    expect_value(list[0], 1, nat_hits, 4);
}

TEST_F(Records, ComponentByteFFTakesTheHostsComponent) {
    cmd_comp_index = 2;
    EXPECT_EQ(add(0x11ff0002, 6), added(1));
    EXPECT_EQ(list[0].head_attr, 0x11ff0001u);
    EXPECT_EQ(list[0].key_ref, 0x00020002u);
    expect_slots(list[0], {"/@/show/relay", "/@/show/relay/__readonly__/peer"}, {0, 0});
}

// relay (2) and stream (7) both begin a command with head id 0x11ff0001:
// a value of one never lands in the other's record, in either order.
TEST_F(Records, EqualHeadIdsOfTwoUnitsKeepTheirRecordsApart) {
    cmd_comp_index = 2;
    EXPECT_EQ(add(0x11ff0002, 6), added(1));
    cmd_comp_index = 7;
    EXPECT_EQ(add(0x15ff0002, 9), added(-1));
    EXPECT_EQ(list[1].head_attr, 0x11ff0001u);
    EXPECT_EQ(list[1].attr_count, 3);
    EXPECT_EQ(list[1].key_ref, 0x00070003u);
    expect_slots(list[1],
                 {"/@/show/stream", "/@/show/stream/__readonly__/rate",
                  "/@/show/stream/__readonly__/peer"},
                 {0, 1, 0});
    expect_value(list[1], 1, 0x15ff0002, 9);
    expect_value(list[0], 1, 0x11ff0002, 6);

    // later values, heads included, join the record of their own unit
    EXPECT_EQ(add(0x11ff0001, 4), added(0));
    cmd_comp_index = 2;
    EXPECT_EQ(add(0x11ff0001, 3), added(0));
    EXPECT_EQ(add(0x11ff0002, 5), added(0));
    expect_value(list[0], 0, 0x11ff0001, 3);
    expect_value(list[0], 1, 0x11ff0002, 5);
    expect_value(list[1], 0, 0x11ff0001, 4);
    expect_value(list[1], 1, 0x15ff0002, 9);
    expect_slots(list[0], {"/@/show/relay", "/@/show/relay/__readonly__/peer"}, {0, 0});
    EXPECT_TRUE(is_free(list[2]));
}

// beacon (8) and probe (9): commands of the same head id, slot count and
// marks, without keys, that only their paths tell apart. beacon's second
// command shares the record of its first, as commands of one table do.
TEST_F(Records, EqualHeadIdsWithoutKeysAreToldApartByTheirPaths) {
    struct Case {
        int32_t comp_index;
        uint32_t attr;
        Added added;
        size_t record, slot;
    };
    const Case cases[] = {
        {8, 0x15ff0002, added(0), 0, 1},  {9, 0x15ff0002, added(-1), 1, 1},
        {8, 0x15ff0004, added(0), 0, 1},  {9, 0x11ff0001, added(0), 1, 0},
        {8, 0x11ff0001, added(0), 0, 0},
    };
    uint32_t value = 1;
    for (const Case &c : cases) {
        cmd_comp_index = c.comp_index;
        EXPECT_EQ(add(c.attr, value), c.added) << std::hex << c.attr << " in " << c.comp_index;
        expect_value(list[c.record], c.slot, c.attr, value);
        ++value;
    }
    expect_slots(list[0], {"/@/show/beacon", "/@/show/beacon/__readonly__/age"}, {0, 1});
    expect_slots(list[1], {"/@/show/probe", "/@/show/probe/__readonly__/age"}, {0, 1});
    EXPECT_TRUE(is_free(list[2]));
}

// longway (10): paths too long for the shared buffer are kept in the
// assembly's marked forms, and later values of the command still find its
// record by them.
TEST_F(Records, PathsTooLongForTheBufferStillFindTheirRecord) {
    cmd_comp_index = 10;
    EXPECT_EQ(add(0x15ff0002, 1), added(0));
    expect_slots(list[0],
                 {"!", "@/__readonly__/a", "@" + std::string(39990, 'y'), "@" + std::string(39998, 'z')},
                 {0, 0, 0, 0});
    uint32_t value = 2;
    for (uint32_t attr : {0x15ff0003u, 0x15ff0004u, 0x11ff0001u, 0x15ff0002u}) {
        EXPECT_EQ(add(attr, value), added(0)) << std::hex << attr;
        expect_value(list[0], (attr & 0xF) - 1, attr, value++);
    }
    EXPECT_TRUE(is_free(list[1]));
}

// The library reads no more of a record than the header declares: a copy of
// a list, with the 256 slots of each record and their paths copied, takes
// values into its records as the list itself does.
TEST_F(Records, ACopiedListTakesValuesAsTheListDoes) {
    cmd_comp_index = 8;
    ASSERT_EQ(add(0x15ff0002, 1).result, 0);
    cmd_comp_index = 9;
    ASSERT_EQ(add(0x15ff0002, 2).result, 0);
    ASSERT_EQ(add(counters_module, 3).result, 0);
    cmd_comp_index = 2;
    ASSERT_EQ(add(0x11ff0002, 4).result, 0);

    std::vector<cmd_sr_cmd> copy(CMD_SR_MAX_COMMANDS);
    for (size_t i = 0; i < 4; ++i) {
        copy[i] = list[i];
        copy[i].attrs = static_cast<cmd_sr_attr *>(std::malloc(CMD_SR_MAX_ATTRS * sizeof(cmd_sr_attr)));
        ASSERT_NE(copy[i].attrs, nullptr);
        std::memcpy(copy[i].attrs, list[i].attrs, CMD_SR_MAX_ATTRS * sizeof(cmd_sr_attr));
        for (size_t k = 0; k < CMD_SR_MAX_ATTRS; ++k)
            if (list[i].attrs[k].path) copy[i].attrs[k].path = strdup(list[i].attrs[k].path);
    }
    struct Case {
        int32_t comp_index;
        uint32_t attr;
        size_t record, slot;
    };
    const Case cases[] = {{9, 0x11ff0001, 1, 0}, {8, 0x11ff0001, 0, 0}, {0, counters_rx, 2, 3},
                          {2, 0x11ff0001, 3, 0}, {9, 0x15ff0002, 1, 1}};
    for (const Case &c : cases) {
        cmd_comp_index = c.comp_index;
        int32_t out = 12345;
        EXPECT_EQ(cmd_sr_add_attr(copy.data(), c.attr, 40 + uint32_t(c.slot), nullptr, &out), 0);
        EXPECT_EQ(out, 0) << std::hex << c.attr << " in " << c.comp_index;
        expect_value(copy[c.record], c.slot, c.attr, 40 + uint32_t(c.slot));
    }
    EXPECT_TRUE(is_free(copy[4]));
    cmdpaths_test::release_command_list(copy);
}

TEST_F(Records, ListHoldsFiveHundredCommands) {
    for (uint32_t c = 0; c < CMD_SR_MAX_COMMANDS; ++c) {
        ASSERT_EQ(add(many_attr(c), c), added(c == 0 ? 0 : -1)) << "command " << c;
    }
    EXPECT_STREQ(list[499].attrs[0].path, "/@/show/many/c499");
    const std::vector<cmd_sr_cmd> records = list;

    for (uint32_t attr : {many_attr(500), counters_module}) {
        int32_t out = 12345;
        StdoutCapture capture;
        EXPECT_EQ(cmd_sr_add_attr(list.data(), attr, 1, nullptr, &out), -1);
        EXPECT_EQ(capture.text(), "too many commands\n");
        EXPECT_EQ(out, 0);
    }
    EXPECT_EQ(std::memcmp(list.data(), records.data(), records.size() * sizeof(cmd_sr_cmd)), 0);

    EXPECT_EQ(add(many_attr(250), 77), added(0));
    expect_value(list[250], 0, many_attr(250), 77);
}

TEST_F(Records, RecordHoldsTwoHundredFiftySixSlots) {
    // 256 entries followed by the next command's head entry
    EXPECT_EQ(add(wide_attr(255), 1), added(1));
    EXPECT_EQ(list[0].attr_count, 256);
    EXPECT_EQ(list[0].key_ref, 0x00040100u);
    EXPECT_STREQ(list[0].attrs[255].path, "/@/show/wide/c000/__readonly__/f255");
    expect_value(list[0], 255, wide_attr(255), 1);

    // 256 entries that end the table
    EXPECT_EQ(add(wide_attr(513, true), 2), added(-1));
    EXPECT_EQ(list[1].attr_count, 256);
    EXPECT_STREQ(list[1].attrs[0].path, "/@/show/wide/c002");
    EXPECT_STREQ(list[1].attrs[255].path, "/@/show/wide/c002/__readonly__/f255");
    EXPECT_EQ(list[1].key_ref, 0x00040000u + 769);
}

TEST_F(Records, SlotArrayAllocationFailureRefusesTheValue) {
    ASSERT_EQ(add(brief, 1).result, 0);
    const std::vector<cmd_sr_cmd> records = list;
    cmdpaths_test::fail_allocations(1);
    StdoutCapture capture;
    const Added a = add(counters_module, 7);
    cmdpaths_test::fail_allocations(0);
    EXPECT_EQ(a, not_added);
    EXPECT_EQ(capture.text(), "");
    EXPECT_EQ(std::memcmp(list.data(), records.data(), records.size() * sizeof(cmd_sr_cmd)), 0);
    EXPECT_EQ(add(counters_module, 7).out, -1);
}

// Running out of memory while a new record is built refuses the value and
// leaves the list as it was: a record is never left without some of its
// command's paths. A later value builds the record in full.
TEST_F(Records, PathCopyFailureRefusesTheValue) {
    const std::vector<std::string> all = counters_paths();
    for (int copies_made : {0, 1, 2}) {
        cmdpaths_test::fail_allocations(1, 1 + copies_made); // the slot array, then the copies
        const Added a = add(counters_rx, 5);
        cmdpaths_test::fail_allocations(0);
        EXPECT_EQ(a, not_added) << copies_made;
        EXPECT_TRUE(is_free(list[0])) << copies_made;
    }
    EXPECT_EQ(add(counters_rx, 5), added(2));
    EXPECT_EQ(list[0].attr_count, int32_t(all.size()));
    expect_value(list[0], 3, counters_rx, 5);
}

// The shared path buffer is allocated by the first path lookup of the
// process; run in a fresh one, where the first lookup is the collection's.
TEST(RecordsDeathTest, NoPathBufferRefusesTheValue) {
    GTEST_FLAG_SET(death_test_style, cmdpaths_test::fresh_process_style());
    EXPECT_EXIT(
        {
            std::vector<cmd_sr_cmd> list(CMD_SR_MAX_COMMANDS);
            if (cmd_paths_table_sizing() != 1) std::_Exit(2);
            cmdpaths_test::fail_allocations(1); // the shared buffer
            int32_t out = 12345;
            const int32_t result = cmd_sr_add_attr(list.data(), counters_module, 7, nullptr, &out);
            cmdpaths_test::fail_allocations(0);
            static const cmd_sr_cmd zero{};
            const bool refused = result == -1 && out == 0 &&
                                 std::memcmp(&list[0], &zero, sizeof zero) == 0;
            const bool retried = cmd_sr_add_attr(list.data(), counters_module, 7, nullptr, &out) == 0 &&
                                 out == 2 && list[0].attr_count > 0 && list[0].attrs[2].value == 7;
            cmdpaths_test::release_command_list(list);
            std::_Exit(refused && retried ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// A list released by its owner leaves no block behind, also after values
// that were refused, among them a command whose slots and paths had been
// made before it turned out to have too many entries.
TEST_F(Records, ReleasedListLosesNoBlock) {
    ASSERT_EQ(add(counters_module, 1).result, 0);
    ASSERT_EQ(add(if_counters_tx, 2).result, 0);
    ASSERT_EQ(add(vrf_rd, 3).result, 0);
    ASSERT_EQ(add(wide_attr(0, true), 4).result, 0);
    {
        StdoutCapture capture;
        EXPECT_EQ(add(wide_attr(300), 5).result, -1);  // command of 257 entries
        EXPECT_EQ(add(wide_attr(512), 6).result, -1);  // position 256
        EXPECT_EQ(capture.text(), "too many attr\ntoo many attr\n");
    }
    cmdpaths_test::fail_allocations(1);
    EXPECT_EQ(add(clock_time, 7).result, -1);
    cmdpaths_test::fail_allocations(1, 2); // the second path copy
    EXPECT_EQ(add(brief_state, 8).result, -1);
    cmdpaths_test::fail_allocations(0);

    cmdpaths_test::release_command_list(list);
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}
} // namespace
