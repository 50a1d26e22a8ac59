// SPDX-License-Identifier: Apache-2.0
// The smallest tails of a pool against the definition read literally: every
// earlier path, every depth.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "shortest_tails.h"

namespace {

using cmdpaths::check::shortest_tails_bytes;

// `path` up to, not including, its (d + 1)-th '/', or nothing when it holds
// fewer than d of them.
std::optional<std::string> prefix_of(const std::string &path, std::size_t d)
{
    std::size_t seen = 0;
    for (std::size_t i = 0; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/') {
            if (seen == d)
                return path.substr(0, i);
            ++seen;
        }
    return std::nullopt;
}

uint64_t brute_force(const std::vector<std::string> &paths)
{
    uint64_t total = 0;
    for (std::size_t p = 0; p < paths.size(); ++p) {
        std::size_t tail = paths[p].size();
        for (std::size_t q = 0; q < p; ++q)
            for (std::size_t d = 1; auto mine = prefix_of(paths[p], d); ++d)
                if (prefix_of(paths[q], d) == mine)
                    tail = std::min(tail, paths[p].size() - mine->size());
        total += tail + 1;
    }
    return total;
}

uint64_t bytes(const std::vector<std::string> &paths)
{
    const std::vector<std::string_view> views(paths.begin(), paths.end());
    return shortest_tails_bytes(views);
}

TEST(ShortestTails, MatchTheDefinitionOnSmallPaths)
{
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"/a/b"},
        {"/a/b", "/a/c"},         // "/a" shared
        {"/a/b", "/a/b"},         // whole path shared
        {"/a/b", "/a"},           // a shorter path inside an earlier one
        {"/a", "/a/b"},           // "/a" has one '/', enough for depth 1
        {"ab", "ab/c"},           // no '/' in the first: no prefix of depth 1
        {"@x/y", "@x/z", "/x/y"}, // the text before the first '/' counts
        {"/a/", "/a/", "/a//"},   // empty components
        {"/ab/c", "/a/bc"},       // the same bytes cut otherwise share nothing
    };
    for (const auto &paths : cases)
        EXPECT_EQ(bytes(paths), brute_force(paths)) << testing::PrintToString(paths);

    std::mt19937 rng(17);
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::string> paths(rng() % 7);
        for (auto &p : paths)
            for (std::size_t n = rng() % 9; n > 0; --n)
                p += "/ab"[rng() % 3];
        ASSERT_EQ(bytes(paths), brute_force(paths)) << testing::PrintToString(paths);
    }
}

// Paths of '/' alone, each a prefix of the next or equal to it.
TEST(ShortestTails, PathsOfSlashesAlone)
{
    const std::string slashes(40000, '/');
    std::vector<std::string> same(64, slashes);
    EXPECT_EQ(bytes(same), 40001u + 63u);
    // Each one '/' longer: the earlier path supplies all but the last component.
    std::vector<std::string> longer;
    for (std::size_t n = 1000; n < 1064; ++n)
        longer.push_back(std::string(n, '/'));
    EXPECT_EQ(bytes(longer), 1001u + 63u * 2u);
}

} // namespace
