// SPDX-License-Identifier: Apache-2.0
// The entry search: exact match on command id and attribute first, then the
// attribute alone; fallback hits count as exact only in the shared unit
// (index 2). Component indexes: 0 no table, 1 empty, 2 modes, 3 lacp,
// 4 stp, 299 telemetry.
#include <climits>

#include "core_test.h"

using namespace core_test;

namespace {
constexpr char untouched[] = "untouched";
constexpr char not_found[] = "path-not-found";
constexpr char no_xml[] = "component does not support xml";
} // namespace

TEST(Search, PrefersTheCommandThenTheFirstEntryOfTheAttribute) {
    struct Case {
        int32_t comp_idx, cid;
        uint32_t attr;
        int position;
        int32_t exact;
    };
    const Case cases[] = {
        {4, 4, 0x11050001, 2, 1},  // exact match beats the earlier entry of cid 2
        {4, 2, 0x11050001, 0, 1},
        {4, 9, 0x11050001, 0, 0},  // fallback: the first entry in table order
        {4, 6, 0x01050002, 5, 1},
        {4, 7, 0x01050002, 1, 0},
        {4, 4, 0x77050001, 2, 1},  // the type code takes no part
        {4, 4, 0x12050001, 2, 1},  // position 3 repeats cid and key: never returned
        {3, 14, 0x0E04800B, 10, 1}, // foreign attribute
        {3, 0, 0x3004000C, 11, 0},
        {299, 2, 0x11FF0001, 0, 1},
        {2, 3, 0x0C030001, 6, 1},  // shared unit: exact
        {2, 0, 0x0C030001, 0, 1},
        {2, 50, 0x0C030001, 0, 1}, // shared unit: a fallback hit counts as exact
        {2, -1, 0x01030006, 5, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.comp_idx) + "/" + std::to_string(c.cid) + "/" +
                     std::to_string(c.attr));
        for (int32_t before : {0, 1, 7}) {
            cmd_exact_path_found = before;
            const char *err = untouched;
            const cmd_path_entry *found = nullptr;
            Trace t = trace([&] { found = cmd_find_attr(c.comp_idx, c.cid, c.attr, &err); });
            EXPECT_EQ(found, &comp_info_table_def[c.comp_idx].entries[c.position]);
            EXPECT_EQ(cmd_exact_path_found, c.exact);
            // The error place is primed with "path-not-found" before the search.
            EXPECT_STREQ(err, not_found);
            EXPECT_EQ(t.out, "");
            EXPECT_EQ(t.log, Log{});
            EXPECT_EQ(cmd_find_attr(c.comp_idx, c.cid, c.attr, nullptr), found);
        }
    }
}

TEST(Search, FailuresSayWhy) {
    struct Case {
        int32_t comp_idx;
        uint32_t attr;
        const char *err;
        std::string out;
        Log log;
    };
    const Case cases[] = {
        {3, 0x11040063, not_found, "", {}},
        {3, 0x0E04000B, not_found, "", {}}, // the non-foreign twin of a foreign attribute
        {3, 0x11FF0001, not_found, "", {}},
        {2, 0x11FF0001, not_found, "", {}},
        {0, 0x11010001, no_xml, "", {}},  // no table
        {5, 0x11060001, no_xml, "", {}},
        {1, 0x11020001, no_xml, "cmd_path_get: invalid attribute index 1 component 2\n", {}},
        {300, 0x11FF0001, no_xml, "", {{5, "cmd_path_get: invalid component index 301\n"}}},
        {-1, 0x11000001, no_xml, "", {{5, "cmd_path_get: invalid component index 0\n"}}},
        {INT32_MAX, 0x11000001, no_xml, "",
         {{5, "cmd_path_get: invalid component index -2147483648\n"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.comp_idx) + "/" + std::to_string(c.attr));
        cmd_exact_path_found = 1;
        const char *err = untouched;
        const cmd_path_entry *found = comp_info_table_def[3].entries;
        Trace t = trace([&] { found = cmd_find_attr(c.comp_idx, 14, c.attr, &err); });
        EXPECT_EQ(found, nullptr);
        EXPECT_STREQ(err, c.err);
        EXPECT_EQ(cmd_exact_path_found, 0);
        EXPECT_EQ(t.out, c.out);
        EXPECT_EQ(t.log, c.log);

        cmd_exact_path_found = 1;
        t = trace([&] { found = cmd_find_attr(c.comp_idx, 14, c.attr, nullptr); });
        EXPECT_EQ(found, nullptr);
        EXPECT_EQ(cmd_exact_path_found, 0);
        EXPECT_EQ(t.out, c.out);
        EXPECT_EQ(t.log, c.log);
    }
}
