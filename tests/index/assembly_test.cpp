// SPDX-License-Identifier: Apache-2.0
// The path assembly of the build with the catalogue's aid (piece lengths,
// tails measured from the pool's order) against the build without it, and
// both against the paths by the definition: every entry of every kind, in a
// buffer of room to spare and in buffers too short for it, where the marks
// '!' and '@' stand; the bytes in front of a result stay as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "expanded_paths.h"
#include "lookup_library.h"

namespace {
using index_test::LookupLibrary;

constexpr uint32_t off_pos[] = {32, 44, 56, 12}; // by kind: yes, no, readonly, cli

// An assembly into a buffer of `size` bytes: the result's place ("-" for
// null) and the buffer's last bytes, from 16 in front of the path's room
// on, filled with '~' before.
std::string assembled(const LookupLibrary &lib, const cmd_path_entry *table, int32_t entry, const char *pool,
                      int32_t kind, std::size_t size, std::size_t room) {
    static std::vector<char> buf(40000);
    const std::size_t shown = std::min(size, room + 16);
    char *lo = buf.data(), *hi = buf.data() + size;
    std::fill(hi - shown, hi, '~');
    const uint32_t o = off_pos[kind];
    const char *p = lib.path_complete(table, entry, pool, o, o + 4, o + 8, lo, hi);
    return (p ? std::to_string(p - lo) : std::string("-")) + ":" + std::string(hi - shown, hi);
}

TEST(Assembly, AidedAndUnaidedAgreeWithTheDefinition) {
    const LookupLibrary aided = index_test::load_library(INDEX_LIBRARY);
    const LookupLibrary plain = index_test::load_library(SCAN_LIBRARY);
    int64_t paths = 0, failures = 0;
    for (int32_t c = 0; aided.descriptors[c].comp_num != 0 && failures < 10; ++c) {
        const comp_info_def &mine = aided.descriptors[c], &theirs = plain.descriptors[c];
        if (!mine.entries) continue;
        // The same table as a host's own copy, which no aid knows.
        int32_t m = 0;
        while (mine.entries[m].entry_num != 0) ++m;
        const std::vector<cmd_path_entry> copy(mine.entries, mine.entries + m + 1);
        for (int32_t kind = 0; kind < 4; ++kind) {
            const auto full = index_test::expand(mine, kind);
            for (int32_t e = 0; e <= m && failures < 10; ++e) {
                const bool has = e < m && full[std::size_t(e)];
                const std::string want = has ? *full[std::size_t(e)] : "";
                paths += has;
                const std::size_t n = want.size();
                // Room to spare, exactly the room, one byte short, half, two bytes.
                for (std::size_t size : {std::size_t{40000}, n + 1, n, n / 2 + 1, std::size_t{2}}) {
                    if (size < 2) continue;
                    const std::string got = assembled(aided, mine.entries, e, mine.path_pool, kind, size, n + 1);
                    const std::string unaided =
                        assembled(plain, theirs.entries, e, theirs.path_pool, kind, size, n + 1);
                    const std::string copied = assembled(aided, copy.data(), e, mine.path_pool, kind, size, n + 1);
                    if (got != unaided || got != copied) {
                        ++failures;
                        ADD_FAILURE() << "component " << c << " entry " << e << " kind " << kind << " buffer "
                                      << size << "\n  aided:   " << got << "\n  unaided: " << unaided
                                      << "\n  copied:  " << copied;
                    }
                    if (size == 40000 || size == n + 1) {
                        const std::size_t front = std::min(size, n + 17) - n - 1;
                        const std::string expected = has ? std::to_string(size - n - 1) + ":" +
                                                               std::string(front, '~') + want + '\0'
                                                         : "-:" + std::string(std::min(size, n + 17), '~');
                        EXPECT_EQ(got, expected) << "component " << c << " entry " << e << " kind " << kind;
                    }
                }
                if (kind == 3 && e < m) {
                    const char *p = aided.path_get_from_entry(c, e);
                    EXPECT_EQ(p ? std::string(p) : "(null)", want) << "component " << c << " entry " << e;
                }
            }
        }
    }
    EXPECT_EQ(failures, 0);
    EXPECT_GT(paths, 0);
}

} // namespace
