// SPDX-License-Identifier: Apache-2.0
// The table building of the compiler, in process: compressed paths against
// an independent oracle (pairwise shared prefixes and the expansion rule
// written out directly), and the attribute ids of high unit numbers.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tables.h"

namespace {

using namespace cmdpaths_gen;

// s up to, not including, its (d + 1)-th '/', or all of s.
std::string_view prefix(std::string_view s, int d)
{
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] == '/' && d-- == 0)
            return s.substr(0, i);
    return s;
}

int slashes(std::string_view s) { return static_cast<int>(std::count(s.begin(), s.end(), '/')); }

// The most leading components that p and q share: the largest d for which
// both hold d '/' and their prefixes of depth d are equal.
int shared(std::string_view p, std::string_view q)
{
    for (int d = std::min(slashes(p), slashes(q)); d > 0; --d)
        if (prefix(p, d) == prefix(q, d))
            return d;
    return 0;
}

Unit unit_of(const Component &c, const std::vector<std::string> &cli, const std::vector<std::string> &yes)
{
    Unit u;
    u.file = c.name + ".yaml";
    u.component = &c;
    Command cmd;
    for (std::size_t i = 0; i < cli.size(); ++i) {
        Entry e;
        e.number = 1;
        e.type = 1;
        e.paths[PathKind::cli] = Path{cli[i], {}};
        if (!yes[i].empty())
            e.paths[PathKind::yes] = Path{yes[i], {}};
        e.allow = {{Convention::cli_at, {}}}; // keeps the convention checks quiet either way
        cmd.items.push_back(std::move(e));
    }
    u.commands.push_back(std::move(cmd));
    return u;
}

// Paths from a small vocabulary, so that they share much: '@'-led ones,
// repeats, prefixes of one another, empty components and trailing '/'.
std::string random_path(std::minstd_rand &rng)
{
    static const char *const words[] = {"a", "b", "c@", "__readonly__", "", "if0"};
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict)
    // about the temporaries of "/" + std::string(...).
    std::string p;
    if (rng() % 8 == 0)
        p.append("@").append(words[rng() % 6]);
    for (auto n = 1 + rng() % 6; n > 0; --n)
        p.append("/").append(words[rng() % 6]);
    return p;
}

TEST(Compression, GivesEveryPathItsShortestTailAndExpandsBack)
{
    std::minstd_rand rng(20240607);
    std::vector<std::string> cli, yes;
    for (int i = 0; i < 1500; ++i) {
        cli.push_back(random_path(rng));
        yes.push_back(rng() % 3 ? random_path(rng) : "");
    }
    Component c{5, "demo", Kind::unit, {}, {}};
    Diagnostics diags;
    const UnitTables t = build_tables(unit_of(c, cli, yes), diags);
    ASSERT_EQ(t.entries.size(), cli.size());

    std::string pool = t.path_pool.head;
    for (const auto &s : t.path_pool.strings)
        pool += s.text + '\0';
    EXPECT_EQ(pool.size(), t.path_pool.size);

    int empty_tails = 0, at_led_shared = 0; // the data must hold these shapes
    for (int k : {PathKind::cli, PathKind::yes}) {
        const auto &paths = k == PathKind::cli ? cli : yes;
        std::vector<std::string> full(paths.size());
        for (std::size_t i = 0; i < paths.size(); ++i) {
            SCOPED_TRACE(std::to_string(k) + " row " + std::to_string(i) + " " + paths[i]);
            const PathRef &r = t.entries[i].refs[k];
            if (paths[i].empty()) {
                EXPECT_EQ(r.off, 0u);
                EXPECT_EQ(r.depth, 0);
                EXPECT_EQ(r.parent, 0);
                continue;
            }
            ASSERT_GT(r.off, 0u);
            const std::string tail = pool.c_str() + r.off;
            int best = 0;
            for (std::size_t j = 0; j < i; ++j)
                if (!paths[j].empty())
                    best = std::max(best, shared(paths[i], paths[j]));
            // Depth 0 stores the whole path, also one that begins with '@'.
            const std::size_t shared_part = best == 0 ? 0 : prefix(paths[i], best).size();
            EXPECT_EQ(tail.size(), paths[i].size() - shared_part);
            EXPECT_EQ(r.depth, best);
            if (r.depth == 0) {
                EXPECT_EQ(r.parent, 0);
                EXPECT_FALSE(tail.empty());
                full[i] = tail;
            } else {
                ASSERT_GE(r.parent, 0);
                ASSERT_LT(static_cast<std::size_t>(r.parent), i);
                const PathRef &p = t.entries[static_cast<std::size_t>(r.parent)].refs[k];
                ASSERT_GT(p.off, 0u);
                EXPECT_LT(p.depth, r.depth);
                EXPECT_GE(slashes(pool.c_str() + p.off), r.depth - p.depth);
                EXPECT_TRUE(tail.empty() || tail[0] == '/');
                empty_tails += tail.empty();
                at_led_shared += paths[i][0] == '@';
                full[i] = std::string(prefix(full[static_cast<std::size_t>(r.parent)], r.depth)) + tail;
            }
            EXPECT_EQ(full[i], paths[i]);
        }
    }
    EXPECT_GT(empty_tails, 10);
    EXPECT_GT(at_led_shared, 10);
}

TEST(Compression, TakesTheLatestOfEqualPrefixesAndWalksUpToAShallowerOne)
{
    const std::vector<std::string> cli = {"/x/a/b/c", "/x/a/b/d", "/x/a/e", "/x/a/b/c/z"};
    Component c{5, "demo", Kind::unit, {}, {}};
    Diagnostics diags;
    const UnitTables t = build_tables(unit_of(c, cli, {"", "", "", ""}), diags);
    // Row 2 shares "/x/a" with rows 0 and 1; row 1 (depth 3) is not shallower,
    // so its parent row 0 supplies it.
    EXPECT_EQ(t.entries[1].refs[PathKind::cli].depth, 3);
    EXPECT_EQ(t.entries[1].refs[PathKind::cli].parent, 0);
    EXPECT_EQ(t.entries[2].refs[PathKind::cli].depth, 2);
    EXPECT_EQ(t.entries[2].refs[PathKind::cli].parent, 0);
    // Row 3 shares four components with row 0 only.
    EXPECT_EQ(t.entries[3].refs[PathKind::cli].depth, 4);
    EXPECT_EQ(t.entries[3].refs[PathKind::cli].parent, 0);
}

TEST(AttributeIds, CarryTheUnitNumberUpTo254And0xFFAbove)
{
    for (const auto &[number, byte] : {std::pair{1, 0x01u}, {254, 0xFEu}, {255, 0xFFu}, {9999, 0xFFu}}) {
        Component c{number, "demo", Kind::unit, {}, {}};
        Unit u = unit_of(c, {"/a@"}, {""});
        auto &e = std::get<Entry>(u.commands[0].items[0]);
        e.foreign = true;
        e.number = 0x1234;
        e.type = 0x7f;
        Diagnostics diags;
        const UnitTables t = build_tables(u, diags);
        EXPECT_EQ(t.entries[0].attr, 0x7f000000u | byte << 16 | 0x8000u | 0x1234u) << number;
        EXPECT_EQ(t.entries[0].entry_num, -1);
        EXPECT_EQ(t.index[1].attr, static_cast<int32_t>(t.entries[0].attr));
    }
}

} // namespace
