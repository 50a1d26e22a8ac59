// SPDX-License-Identifier: Apache-2.0
// cmdpaths_find_path over one catalogue built twice (INDEX_LIBRARY with its
// path index, SCAN_LIBRARY without it), against the paths that this test
// expands itself from the tables: every path of every kind gives back all
// its entries in (component, entry) order and no other, and a path one byte
// off gives exactly the entries that have that other path, usually none.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "expanded_paths.h"
#include "lookup_library.h"

namespace {
using index_test::LookupLibrary;
using Match = std::pair<int32_t, int32_t>; // component index, entry position
using Paths = std::map<std::pair<int32_t, std::string>, std::vector<Match>>;

// Every expanded path of the catalogue, with its entries in order.
Paths expand_all(const LookupLibrary &lib) {
    Paths paths;
    for (int32_t c = 0; lib.descriptors[c].comp_num != 0; ++c)
        for (int32_t kind = 0; kind < 4; ++kind) {
            const auto full = index_test::expand(lib.descriptors[c], kind);
            for (std::size_t k = 0; k < full.size(); ++k)
                if (full[k]) paths[{kind, *full[k]}].push_back({c, int32_t(k)});
        }
    return paths;
}

// All the answers for one path, following the cursor.
std::vector<Match> find_all(const LookupLibrary &lib, int32_t kind, const std::string &path) {
    std::vector<Match> got;
    uint32_t cursor = 0;
    int32_t c = -1, e = -1;
    while (got.size() < 1000 && lib.find_path(kind, path.c_str(), &cursor, &c, &e) == 1) got.push_back({c, e});
    return got;
}

std::string show(int32_t kind, const std::string &path, const std::vector<Match> &m) {
    std::string s = "kind " + std::to_string(kind) + " \"" + path + "\" ->";
    for (const auto &[c, e] : m) s += " " + std::to_string(c) + "/" + std::to_string(e);
    return s;
}

class FindPath : public testing::TestWithParam<const char *> {
protected:
    static void SetUpTestSuite() {
        index_ = new LookupLibrary(index_test::load_library(INDEX_LIBRARY));
        scan_ = new LookupLibrary(index_test::load_library(SCAN_LIBRARY));
        paths_ = new Paths(expand_all(*index_));
    }
    const LookupLibrary &lib() const { return std::string(GetParam()) == "index" ? *index_ : *scan_; }
    // The scan reads every table at each call: over a large catalogue it is
    // asked for every step-th path.
    std::size_t step(std::size_t base) const {
        return &lib() == scan_ && paths_->size() > 3000 ? base : 1;
    }
    static LookupLibrary *index_, *scan_;
    static Paths *paths_;
};
LookupLibrary *FindPath::index_, *FindPath::scan_;
Paths *FindPath::paths_;

TEST_P(FindPath, EveryPathGivesBackAllItsEntriesInOrder) {
    ASSERT_FALSE(paths_->empty());
    int failures = 0;
    std::size_t i = 0, asked = 0;
    for (const auto &[key, entries] : *paths_) {
        // Entries past the search's reach are always asked for.
        if (i++ % step(4) != 0 && entries.back().second < 10000) continue;
        ++asked;
        const auto got = find_all(lib(), key.first, key.second);
        if (got != entries && ++failures <= 10)
            ADD_FAILURE() << "want " << show(key.first, key.second, entries) << "\n got  "
                          << show(key.first, key.second, got);
    }
    EXPECT_EQ(failures, 0) << "of " << asked << " paths";
}

TEST_P(FindPath, APathOneByteOffGivesOnlyTheEntriesOfThatPath) {
    int failures = 0;
    std::size_t i = 0;
    for (const auto &[key, entries] : *paths_) {
        if (i++ % step(16) != 0) continue;
        for (const std::string &q : index_test::one_byte_off(key.second)) {
            const auto it = paths_->find({key.first, q});
            const std::vector<Match> want = it == paths_->end() ? std::vector<Match>{} : it->second;
            const auto got = find_all(lib(), key.first, q);
            if (got != want && ++failures <= 10)
                ADD_FAILURE() << "want " << show(key.first, q, want) << "\n got  " << show(key.first, q, got);
        }
    }
    EXPECT_EQ(failures, 0);
}

// A path of one kind is no path of another, unless that kind has it too.
TEST_P(FindPath, KindsAreApart) {
    int failures = 0;
    std::size_t i = 0;
    for (const auto &[key, entries] : *paths_) {
        if (i++ % step(16) != 0) continue;
        const int32_t other = (key.first + 1) % 4;
        const auto it = paths_->find({other, key.second});
        const std::vector<Match> want = it == paths_->end() ? std::vector<Match>{} : it->second;
        if (find_all(lib(), other, key.second) != want && ++failures <= 10)
            ADD_FAILURE() << show(other, key.second, want);
    }
    EXPECT_EQ(failures, 0);
}

TEST_P(FindPath, InvalidKindsEmptyPathsAndSpentCursorsFindNothing) {
    const auto &[key, entries] = *paths_->begin();
    const char *path = key.second.c_str();
    uint32_t cursor = 0;
    int32_t c = -7, e = -7;
    for (int32_t kind : {-1, 4, INT32_MIN, INT32_MAX}) {
        cursor = 0;
        EXPECT_EQ(lib().find_path(kind, path, &cursor, &c, &e), 0) << kind;
    }
    EXPECT_EQ(c, -7);
    EXPECT_EQ(e, -7);
    for (int32_t kind = 0; kind < 4; ++kind) {
        cursor = 0;
        EXPECT_EQ(lib().find_path(kind, "", &cursor, &c, &e), 0);
    }
    // Past the last match the answer stays 0; a cursor that no call made
    // finds nothing.
    cursor = 0;
    for (std::size_t k = 0; k < entries.size(); ++k) ASSERT_EQ(lib().find_path(key.first, path, &cursor, &c, &e), 1);
    for (int again = 0; again < 2; ++again) EXPECT_EQ(lib().find_path(key.first, path, &cursor, &c, &e), 0);
    for (uint32_t made_up : {0xFFFFFFFFu, 0x80000000u}) {
        cursor = made_up;
        EXPECT_EQ(lib().find_path(key.first, path, &cursor, &c, &e), 0);
    }
    cursor = 0;
    EXPECT_EQ(lib().find_path(key.first, path, nullptr, &c, &e), 0);
    EXPECT_EQ(lib().find_path(key.first, nullptr, &cursor, &c, &e), 0);
    EXPECT_EQ(lib().find_path(key.first, path, &cursor, nullptr, &e), 0);
    EXPECT_EQ(lib().find_path(key.first, path, &cursor, &c, nullptr), 0);
}

INSTANTIATE_TEST_SUITE_P(Builds, FindPath, testing::Values("index", "scan"),
                         [](const testing::TestParamInfo<const char *> &p) { return std::string(p.param); });

} // namespace
