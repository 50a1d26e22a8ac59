// SPDX-License-Identifier: Apache-2.0
// A catalogue that cannot be sized: every lookup that needs the sizing
// reports it, every time, and the next call tries again.
// SIZING_ALLOCATIONS is what one try allocates (and releases) before it
// gives up: nothing when the registry has no end, the array when a table
// has none.
#include "core_test.h"

using namespace core_test;

TEST(SizingFailure, EveryCallReportsTablesWithoutEnd) {
    const std::string no_end = "cmd_path_get: tables have no end\n";
    constexpr int rounds = 3;
    constexpr int tries_per_round = 6;
    cmdpaths_test::fail_allocations(0);
    for (int round = 0; round < rounds; ++round) {
        EXPECT_EQ(cmd_paths_table_sizing(), 0);

        const char *err = "untouched";
        int32_t result = -5;
        Trace t = trace([&] { result = cmd_paths_check_bounds(0, 0, &err); });
        EXPECT_EQ(result, 0);
        EXPECT_STREQ(err, "(null:bad-tables)");
        EXPECT_EQ(t.out, no_end);
        EXPECT_EQ(t.log, Log{});
        t = trace([&] { result = cmd_paths_check_bounds(0, 0, nullptr); });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(t.out, no_end);

        cmd_exact_path_found = 1;
        const cmd_path_entry *found = comp_info_table_def[0].entries;
        t = trace([&] { found = cmd_find_attr(0, 2, 0x11010001, &err); });
        EXPECT_EQ(found, nullptr);
        EXPECT_STREQ(err, "component does not support xml");
        EXPECT_EQ(cmd_exact_path_found, 0);
        EXPECT_EQ(t.out, no_end);
        EXPECT_EQ(t.log, Log{});

        const char *path = nullptr;
        t = trace([&] { path = cmd_path_get(2, 0x11010001, nullptr); });
        EXPECT_STREQ(path, "component does not support xml");
        EXPECT_EQ(t.out, no_end);
        t = trace([&] { path = cmd_xmlpath_get(2, 0x11010001, nullptr, 3); });
        EXPECT_EQ(path, nullptr);
        EXPECT_EQ(t.out, no_end);
    }
    EXPECT_EQ(cmdpaths_test::allocations_seen(), rounds * tries_per_round * SIZING_ALLOCATIONS);
}
