// SPDX-License-Identifier: Apache-2.0
// The catalogue that bench/shipped_shape.py writes has the figures of the
// shipped one, read by the independent checker from the built tables.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "catalogue_check.h"
#include "cmd_paths.h"

namespace {

using namespace cmdpaths::check;

TEST(ShippedShape, HasTheShippedFigures) {
    const CatalogueView view{comp_info_table_def, component_idx_2_name, last_component_idx,
                             exported_info_table_by_dlsym};
    const Report r = check_catalogue(view);
    std::vector<std::string> findings;
    for (const Finding &f : r.findings) findings.push_back(format_finding(f, view));
    EXPECT_THAT(findings, testing::IsEmpty());

    const Stats &s = r.stats;
    EXPECT_EQ(s.names, 385u);
    EXPECT_EQ(s.components, 384u);
    EXPECT_EQ(s.absent, 71u);
    EXPECT_EQ(s.empty, 265u);
    EXPECT_EQ(s.shapes.empty_dummy, 256u);
    EXPECT_EQ(s.shapes.empty_bare, 9u);
    EXPECT_EQ(s.populated, 48u);
    EXPECT_GT(s.shapes.populated_above_254, 0u);
    EXPECT_EQ(s.entries, 4543u);
    EXPECT_EQ(s.largest_table, 1121u);
    EXPECT_EQ(s.commands, 845u);
    EXPECT_EQ(s.single_entry_commands, 379u);
    EXPECT_EQ(s.largest_command, 104u);
    EXPECT_EQ(s.kinds[kind_cli].paths, 4543u);
    EXPECT_EQ(s.kinds[kind_yes].paths, 2717u);
    EXPECT_EQ(s.kinds[kind_no].paths, 156u);
    EXPECT_EQ(s.kinds[kind_readonly].paths, 1755u);
    EXPECT_EQ(s.foreign_entries, 226u);

    // The smallest table holds one entry; the shared unit is number 3 and
    // its first four entries carry command id 0.
    uint32_t smallest = UINT32_MAX;
    for (int32_t c = 0; comp_info_table_def[c].comp_num != 0; ++c) {
        const cmd_path_entry *t = comp_info_table_def[c].entries;
        if (!t || t[0].entry_num == 0) continue;
        uint32_t n = 0;
        while (t[n].entry_num != 0) ++n;
        smallest = std::min(smallest, n);
    }
    EXPECT_EQ(smallest, 1u);
    const cmd_path_entry *shared = comp_info_table_def[2].entries;
    ASSERT_NE(shared, nullptr);
    const int32_t cids[] = {0, 0, 0, 0, 102, 100, 3};
    for (int k = 0; k < 7; ++k) EXPECT_EQ(shared[k].cid, cids[k]) << k;
    EXPECT_EQ(shared[7].entry_num, 0);
}

} // namespace
