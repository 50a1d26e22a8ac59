// SPDX-License-Identifier: Apache-2.0
// The checker over the catalogue of the built library, read through the
// library's exported tables like any host program reads them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "catalogue_check.h"
#include "cmd_paths.h"

namespace {

using namespace cmdpaths::check;

CatalogueView library_view() {
    return {comp_info_table_def, component_idx_2_name, last_component_idx,
            exported_info_table_by_dlsym};
}

TEST(BuiltCatalogue, MeetsEveryInvariantAndConvention) {
    CatalogueView view = library_view();
    Report r = check_catalogue(view);
    std::vector<std::string> lines;
    for (const Finding &f : r.findings)
        lines.push_back(format_finding(f, view));
    EXPECT_THAT(lines, testing::IsEmpty());
    EXPECT_GT(r.stats.populated, 0u);
}

TEST(BuiltCatalogue, EveryPathPoolIsOptimal) {
    Report r = check_catalogue(library_view());
    ASSERT_FALSE(r.pools.empty());
    for (const PoolFigure &p : r.pools) {
        SCOPED_TRACE(component_idx_2_name[p.comp_num]);
        EXPECT_TRUE(p.exact);
        EXPECT_EQ(p.bytes, p.optimum);
    }
    EXPECT_EQ(r.stats.pool_bytes, r.stats.pool_optimum);
}

} // namespace
