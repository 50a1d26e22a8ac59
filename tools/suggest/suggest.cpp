// SPDX-License-Identifier: Apache-2.0
#include "suggest.h"

#include <algorithm>

namespace cmdpaths::suggest {
namespace {

// Finds the known word nearest to a mistyped one and phrases the hint. did_you_mean asks closest,
// which scores each candidate with edit_distance and gives nothing on a tie. Only ASCII letters
// are folded for comparison, and the candidate is returned in its own case.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

std::size_t edit_distance(std::string_view a, std::string_view b)
{
    // Three rows of the optimal-string-alignment table: the one before the
    // previous is needed for swaps.
    const std::size_t m = b.size();
    std::vector<std::size_t> before(m + 1), prev(m + 1), cur(m + 1);
    for (std::size_t j = 0; j <= m; ++j)
        prev[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        cur[0] = i;
        for (std::size_t j = 1; j <= m; ++j) {
            const bool same = lower(a[i - 1]) == lower(b[j - 1]);
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (same ? 0 : 1)});
            // Swapped neighbours cost one edit on top of the row two back: "ab" against "ba" gives
            // 1, not 2.
            if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1]))
                cur[j] = std::min(cur[j], before[j - 2] + 1);
        }
        // After both swaps prev holds the row just filled and cur the oldest, free to overwrite.
        std::swap(before, prev);
        std::swap(prev, cur);
    }
    return prev[m];
}

std::optional<std::string_view> closest(std::string_view word, const std::vector<std::string_view> &candidates)
{
    std::optional<std::string_view> best;
    std::size_t best_distance = 0;
    bool tie = false;
    for (const auto c : candidates) {
        const std::size_t d = edit_distance(word, c);
        // The longer length decides: 1 allows no edit, 2 allows one, 5 allows two.
        if (3 * d > std::max(word.size(), c.size()) + 1)
            continue;
        if (!best || d < best_distance) {
            best = c;
            best_distance = d;
            // A strictly closer candidate cancels an earlier tie; a repeated candidate ties with
            // itself.
            tie = false;
        } else if (d == best_distance) {
            tie = true;
        }
    }
    return tie ? std::nullopt : best;
}

std::string did_you_mean(std::string_view word, const std::vector<std::string_view> &candidates,
                         std::string_view spelt)
{
    const auto c = closest(word, candidates);
    return c ? "; did you mean '" + std::string(spelt) + std::string(*c) + "'?" : "";
}

} // namespace cmdpaths::suggest
