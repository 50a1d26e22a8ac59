// SPDX-License-Identifier: Apache-2.0
// The two comparisons of the reverse lookup over the tables of one generated
// catalogue, linked in with its path index: for every path of every entry,
// the path itself, the paths one byte off it and its neighbours' paths, both
// must say "equal" exactly when the text is the entry's path. Through the
// index, a comparison sees only the entries whose hash tag the path shares,
// so its "not equal" answers are tested here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmd_paths_compare.h"
#include "expanded_paths.h"

extern "C" {
extern const comp_info_def comp_info_table_def[];
[[gnu::visibility("hidden")]] extern const uint32_t cmdpaths_path_index[];
[[gnu::visibility("hidden")]] extern const uint32_t cmdpaths_path_words[];
}

namespace {
using namespace cmd_paths_compare;

TEST(PathComparison, EqualExactlyForTheEntrysOwnPath) {
    const uint32_t *pool_size = cmdpaths_path_words + cmdpaths_path_index[11];
    int failures = 0;
    std::size_t compared = 0;
    for (int32_t c = 0; comp_info_table_def[c].comp_num != 0; ++c) {
        const comp_info_def &comp = comp_info_table_def[c];
        if (!comp.entries || comp.entries[0].entry_num == 0) continue;
        ASSERT_LT(uint32_t(c), cmdpaths_path_index[12]);
        const char *pool_end = comp.path_pool + pool_size[c];
        for (int32_t kind = 0; kind < 4; ++kind) {
            const auto full = index_test::expand(comp, kind);
            for (std::size_t k = 0; k < full.size(); ++k) {
                if (!full[k]) continue;
                std::vector<std::string> asked = index_test::one_byte_off(*full[k]);
                asked.push_back(*full[k]);
                for (std::size_t j : {k - 1, k + 1})
                    if (j < full.size() && full[j]) asked.push_back(*full[j]);
                for (const std::string &p : asked) {
                    const bool want = p == *full[k];
                    const int32_t e = int32_t(k);
                    const bool scanned = path_equals(comp.entries, comp.path_pool, e, kind, p.c_str(), p.size());
                    Slashes s;
                    find_slashes(s, p.c_str(), p.size());
                    const bool by_components = p[0] == '/' && s.fits
                                                   ? components_equal(comp.entries, comp.path_pool, pool_end, e,
                                                                      kind, p.c_str(), p.size(), s)
                                                   : want;
                    ++compared;
                    if ((scanned != want || by_components != want) && ++failures <= 10)
                        ADD_FAILURE() << c << "/" << k << " kind " << kind << " \"" << p << "\": want " << want
                                      << ", path_equals " << scanned << ", components_equal " << by_components;
                }
            }
        }
    }
    EXPECT_GT(compared, 50u);
    EXPECT_EQ(failures, 0);
}

// A path of more '/' than the comparison a component at a time keeps is
// left to the other one.
TEST(PathComparison, SlashesBeyondTheLimitDoNotFit) {
    const std::string many(Slashes::max + 1, '/');
    Slashes s;
    find_slashes(s, many.c_str(), many.size());
    EXPECT_FALSE(s.fits);
    const std::string few = "/a/bb/ccc/dddd/eeeee/f";
    Slashes t;
    find_slashes(t, few.c_str(), few.size());
    ASSERT_TRUE(t.fits);
    ASSERT_EQ(t.count, 6u);
    const uint16_t at[] = {0, 2, 5, 9, 14, 20};
    for (uint32_t i = 0; i < t.count; ++i) EXPECT_EQ(t.at[i], at[i]) << i;
}

} // namespace
