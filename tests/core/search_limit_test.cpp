// SPDX-License-Identifier: Apache-2.0
// The search looks at the first 10000 records of a table in each pass; the
// sizing and the entry getter reach further.
#include "core_test.h"

using namespace core_test;

TEST(SearchLimit, EachPassStopsAfterTenThousandRecords) {
    struct Case {
        int32_t cid;
        uint32_t attr;
        int position; // -1: not found
        int32_t exact;
    };
    const Case cases[] = {
        {2, 0x11010001, 3, 1},
        {4, 0x11010001, 3, 0}, // its exact entry stands at position 10000
        {4, 0x11010002, 9999, 1},
        {6, 0x11010002, 9999, 0},
        {2, 0x11010003, -1, 0}, // only at position 10001
        {2, 0x11010000 | (16 + 10002), -1, 0},
        {2, 0x11010000 | (16 + 9998), 9998, 1},
    };
    const cmd_path_entry *table = comp_info_table_def[0].entries;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.cid) + "/" + std::to_string(c.attr));
        const char *err = nullptr;
        cmd_exact_path_found = 1;
        const cmd_path_entry *found = cmd_find_attr(0, c.cid, c.attr, &err);
        EXPECT_EQ(found, c.position < 0 ? nullptr : table + c.position);
        EXPECT_EQ(cmd_exact_path_found, c.exact);
        EXPECT_STREQ(err, "path-not-found");

        char expected[32];
        std::snprintf(expected, sizeof expected, "/@/show/entry/%05d", c.position);
        EXPECT_STREQ(cmd_path_get(c.cid, c.attr, nullptr),
                     c.position < 0 ? "path-not-found" : expected);
    }
}

TEST(SearchLimit, SizingAndEntryGetterReachTheWholeTable) {
    EXPECT_EQ(cmd_paths_check_bounds(0, 10002, nullptr), 1);
    Trace t = trace([] { EXPECT_EQ(cmd_paths_check_bounds(0, 10003, nullptr), 0); });
    EXPECT_EQ(t.out, "cmd_path_get: invalid attribute index 10004 component 1\n");
    EXPECT_STREQ(cmd_path_get_from_entry(0, 10001), "/@/show/entry/10001");
    EXPECT_EQ(cmd_path_get_from_entry(0, 10003), nullptr);
}
