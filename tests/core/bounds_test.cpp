// SPDX-License-Identifier: Apache-2.0
// Sizing and bounds checks over the main catalogue: 300 components, an
// absent table at index 0, an empty one at 1, twelve entries at 3 and two at
// 299.
#include <climits>

#include "core_test.h"

using namespace core_test;

namespace {
// Exercises the sizing of the catalogue and the check of a component and entry position against
// it. The first test goes through valid and invalid pairs and compares result, error text, printed
// text and log. The other two deal with the array that holds the sizes: it is allocated by the
// first call that needs it, kept from then on, and tried for again after a failed allocation. They
// run in a fresh process because an earlier lookup would already have sized the catalogue.
constexpr char untouched[] = "untouched";

// Text expected on standard output for a bad entry. Both numbers are the index plus one and are
// passed as text, so that a row can spell out a wrapped value.
std::string attribute_message(const char *entry_number, const char *comp_number) {
    return std::string("cmd_path_get: invalid attribute index ") + entry_number + " component " +
           comp_number + "\n";
}
// A bad component goes to the log, not to standard output, and the entry is not mentioned.
Log component_notice(const char *comp_number) {
    return {{5, std::string("cmd_path_get: invalid component index ") + comp_number + "\n"}};
}
} // namespace

// The component is judged before the entry, so 300/99 yields the component notice alone. Messages
// count from one: position 3/12 is reported as attribute 13 of component 4, and INT32_MAX as
// -2147483648, because adding one wraps around.
TEST(Bounds, ChecksComponentThenEntry) {
    struct Case {
        int32_t comp_idx, entry_idx;
        const char *err; // null: the check passes
        std::string out;
        Log log;
    };
    const char *attr = "(null:bad-comp-attr)";
    const char *comp = "(null:bad-comp)";
    const Case cases[] = {
        {3, 0, nullptr, "", {}},
        {3, 11, nullptr, "", {}},
        {3, 12, attr, attribute_message("13", "4"), {}},
        {3, -1, attr, attribute_message("0", "4"), {}},
        {3, INT32_MIN, attr, attribute_message("-2147483647", "4"), {}},
        {3, INT32_MAX, attr, attribute_message("-2147483648", "4"), {}},
        {0, 0, nullptr, "", {}}, // absent table: highest entry index 0
        {0, 1, attr, attribute_message("2", "1"), {}},
        {1, 0, attr, attribute_message("1", "2"), {}}, // empty table: highest -1
        {2, 6, nullptr, "", {}},
        {2, 7, attr, attribute_message("8", "3"), {}},
        {5, 0, nullptr, "", {}},
        {299, 1, nullptr, "", {}},
        {299, 2, attr, attribute_message("3", "300"), {}},
        {300, 0, comp, "", component_notice("301")},
        {-1, 0, comp, "", component_notice("0")},
        {300, 99, comp, "", component_notice("301")}, // both bad: the component only
        {-1, -1, comp, "", component_notice("0")},
        {INT32_MIN, 0, comp, "", component_notice("-2147483647")},
        {INT32_MAX, 0, comp, "", component_notice("-2147483648")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.comp_idx) + "/" + std::to_string(c.entry_idx));
        // A passing check must leave the caller's error pointer alone, which this marker text
        // makes visible.
        const char *err = untouched;
        // Neither 0 nor 1, so a result that was not written cannot match.
        int32_t result = -5;
        Trace t = trace([&] { result = cmd_paths_check_bounds(c.comp_idx, c.entry_idx, &err); });
        EXPECT_EQ(result, c.err ? 0 : 1);
        EXPECT_STREQ(err, c.err ? c.err : untouched);
        EXPECT_EQ(t.out, c.out);
        EXPECT_EQ(t.log, c.log);

        // Without a place for the error text the messages stay the same.
        t = trace([&] { result = cmd_paths_check_bounds(c.comp_idx, c.entry_idx, nullptr); });
        EXPECT_EQ(result, c.err ? 0 : 1);
        EXPECT_EQ(t.out, c.out);
        EXPECT_EQ(t.log, c.log);
    }
}

TEST(Bounds, FirstCheckSizesOnceWithOneAllocation) {
    in_fresh_process([] {
        // Lets allocations succeed and restarts the count that allocations_seen() reports.
        cmdpaths_test::fail_allocations(0);
        // The name lookups do not size the catalogue.
        int32_t number = 0;
        char name[8];
        EXPECT_EQ(find_comp_index_from_name("lacp", 0, &number), 1);
        EXPECT_EQ(find_comp_name_from_index(4, name, sizeof name), 1);
        EXPECT_EQ(cmdpaths_test::allocations_seen(), 0);

        EXPECT_EQ(cmd_paths_check_bounds(3, 11, nullptr), 1);
        EXPECT_EQ(cmdpaths_test::allocations_seen(), 1);
        // Neither a repeated sizing nor a check on another component may allocate again, so the
        // count stays at 1.
        for (int i = 0; i < 100; ++i) {
            EXPECT_EQ(cmd_paths_table_sizing(), 1);
            EXPECT_EQ(cmd_paths_check_bounds(299, 1, nullptr), 1);
        }
        EXPECT_EQ(cmdpaths_test::allocations_seen(), 1);
    });
}

// Without memory for the sizing array every lookup that needs the sizing
// fails with "tables have no end", until memory is back.
TEST(Bounds, SizingArrayAllocationFailure) {
    in_fresh_process([] {
        const std::string no_end = "cmd_path_get: tables have no end\n";
        // Far more failures than the calls below can use up, so memory stays unavailable until the
        // count is set back to 0.
        cmdpaths_test::fail_allocations(1000);
        EXPECT_EQ(cmd_paths_table_sizing(), 0);
        EXPECT_EQ(cmd_paths_table_sizing(), 0);
        EXPECT_EQ(cmdpaths_test::allocations_seen(), 2) << "every call tries again";

        const char *err = untouched;
        int32_t result = -5;
        Trace t = trace([&] { result = cmd_paths_check_bounds(3, 0, &err); });
        EXPECT_EQ(result, 0);
        EXPECT_STREQ(err, "(null:bad-tables)");
        EXPECT_EQ(t.out, no_end);
        EXPECT_EQ(t.log, Log{});
        // Component 300 is out of range, yet no component notice is logged: without the sizing
        // there is no range to compare with, so the missing end is reported first.
        t = trace([&] { result = cmd_paths_check_bounds(300, 0, nullptr); });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(t.out, no_end);
        EXPECT_EQ(t.log, Log{});

        // Starts as a valid entry so that the null result is seen to come from the call.
        const cmd_path_entry *found = comp_info_table_def[3].entries;
        // The search replaces the check's "(null:bad-tables)" with its own error text; only the
        // printed line still tells the real cause.
        t = trace([&] { found = cmd_find_attr(3, 14, 0x3004000C, &err); });
        EXPECT_EQ(found, nullptr);
        EXPECT_STREQ(err, "component does not support xml");
        EXPECT_EQ(t.out, no_end);

        const char *path = nullptr;
        t = trace([&] { path = cmd_path_get(14, 0x3004000C, nullptr); });
        EXPECT_STREQ(path, "component does not support xml");
        EXPECT_EQ(t.out, no_end);

        cmdpaths_test::fail_allocations(0);
        // The same request now succeeds in the same process, so the earlier failures left nothing
        // behind that blocks a later sizing.
        t = trace([&] { path = cmd_path_get(14, 0x3004000C, nullptr); });
        EXPECT_STREQ(path, "/@/show/lacp/interface/__readonly__/channel-group");
        EXPECT_EQ(t.out, "");
        EXPECT_EQ(cmd_paths_table_sizing(), 1);
    });
}
