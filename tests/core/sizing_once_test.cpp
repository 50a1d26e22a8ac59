// SPDX-License-Identifier: Apache-2.0
// The tables are measured at the first check, not at load and not again:
// entries added before it count, entries added after it do not.
#include "core_test.h"

using namespace core_test;

namespace fixture {
extern cmd_path_entry growing_entries[6];
}

TEST(SizingOnce, TablesAreMeasuredAtTheFirstCheckOnly) {
    in_fresh_process([] {
        using fixture::growing_entries;
        growing_entries[2] = {3, 0x11010003, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        cmdpaths_test::fail_allocations(0);
        EXPECT_EQ(cmd_paths_check_bounds(0, 2, nullptr), 1);
        EXPECT_EQ(cmdpaths_test::allocations_seen(), 1);

        growing_entries[3] = {4, 0x11010004, 2, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        const char *err = nullptr;
        Trace t = trace([&] { EXPECT_EQ(cmd_paths_check_bounds(0, 3, &err), 0); });
        EXPECT_STREQ(err, "(null:bad-comp-attr)");
        EXPECT_EQ(t.out, "cmd_path_get: invalid attribute index 4 component 1\n");
        EXPECT_EQ(cmd_paths_table_sizing(), 1);
        EXPECT_EQ(cmd_paths_check_bounds(0, 2, nullptr), 1);
        EXPECT_EQ(cmdpaths_test::allocations_seen(), 1);
    });
}
