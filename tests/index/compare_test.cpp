// SPDX-License-Identifier: Apache-2.0
// The comparison of the reverse lookup over the tables of one generated
// catalogue, with the catalogue's aid of the assembly and without it: for
// every path of every entry, the path itself, the paths one byte off it and
// its neighbours' paths, it must say "equal" exactly when the text is the
// entry's path. Through the index, a comparison sees only the entries whose
// hash tag the path shares, so its "not equal" answers are tested here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmd_paths_engine.h"
#include "expanded_paths.h"

extern "C" {
extern const comp_info_def comp_info_table_def[];
[[gnu::visibility("hidden")]] extern const uint32_t cmdpaths_piece_units[];
[[gnu::visibility("hidden")]] extern const uint8_t cmdpaths_piece_lengths[];
}

namespace {
using cmd_paths_engine::AssemblyAid;
using cmd_paths_engine::path_is;

TEST(PathComparison, EqualExactlyForTheEntrysOwnPath) {
    int failures = 0;
    std::size_t compared = 0;
    for (int32_t c = 0; comp_info_table_def[c].comp_num != 0; ++c) {
        const comp_info_def &comp = comp_info_table_def[c];
        if (!comp.entries || comp.entries[0].entry_num == 0) continue;
        const AssemblyAid aid = cmd_paths_engine::aid_in(cmdpaths_piece_units, cmdpaths_piece_lengths, c);
        ASSERT_TRUE(aid.laid_out) << c;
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
                    const bool aided = path_is(comp, aid, e, kind, p.c_str(), p.size());
                    const bool unaided = path_is(comp, {false, nullptr}, e, kind, p.c_str(), p.size());
                    ++compared;
                    if ((aided != want || unaided != want) && ++failures <= 10)
                        ADD_FAILURE() << c << "/" << k << " kind " << kind << " \"" << p << "\": want " << want
                                      << ", aided " << aided << ", unaided " << unaided;
                }
            }
        }
    }
    EXPECT_GT(compared, 50u);
    EXPECT_EQ(failures, 0);
}

} // namespace
