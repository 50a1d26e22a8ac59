// SPDX-License-Identifier: Apache-2.0
// The guesses behind "did you mean": edit distances, and which candidate is
// close enough to name.
#include <gtest/gtest.h>

#include "suggest.h"

#include <string>
#include <vector>

namespace {

using cmdpaths::suggest::closest;
using cmdpaths::suggest::edit_distance;

TEST(EditDistance, CountsEachEditOnce)
{
    const struct {
        const char *a, *b;
        std::size_t distance;
    } cases[] = {
        {"type", "type", 0}, {"", "cli", 3},      {"cli", "", 3},        {"tpye", "type", 1},
        {"unti", "unit", 1}, {"CLI", "cli", 0},   {"clii", "cli", 1},    {"atr", "attr", 1},
        {"ab", "ba", 1},     {"abc", "ca", 3},    {"kitten", "sitting", 3}, {"no", "on", 1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(edit_distance(c.a, c.b), c.distance) << c.a << " / " << c.b;
        EXPECT_EQ(edit_distance(c.b, c.a), c.distance) << c.b << " / " << c.a;
    }
}

TEST(Closest, NamesOnlyAPlausibleAndUniqueSlip)
{
    const std::vector<std::string_view> keys = {"attr", "foreign", "type", "flags", "cli",
                                                "yes",  "no",      "ro",   "enum",  "allow"};
    const std::vector<std::string_view> kinds = {"absent", "empty", "empty-bare", "unit"};
    const struct {
        const char *word;
        std::vector<std::string_view> candidates;
        const char *guess; // nullptr: none
    } cases[] = {
        {"tpye", keys, "type"},
        {"Flag", keys, "flags"},
        {"emty-bar", kinds, "empty-bare"}, // two edits in ten letters
        {"colour", keys, nullptr},
        {"yo", keys, nullptr},             // as close to "no" as to "ro"
        {"gone", kinds, nullptr},
        {"abcde", {"abxye"}, "abxye"},     // two edits in five letters: still close
        {"abcd", {"abxy"}, nullptr},       // two edits in four: too far
        {"x", {"y"}, nullptr},
        {"x", {}, nullptr},
    };
    for (const auto &c : cases) {
        const auto got = closest(c.word, c.candidates);
        EXPECT_EQ(got ? std::string(*got) : "(none)", c.guess ? c.guess : "(none)") << c.word;
    }
}

} // namespace
