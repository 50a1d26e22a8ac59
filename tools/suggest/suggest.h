/* SPDX-License-Identifier: Apache-2.0 */
// "Did you mean": the known word that an unknown one is most likely a slip of,
// for the compiler's messages and both tools' command lines.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cmdpaths::suggest {

// The edit distance between `a` and `b`, letter case ignored: insertions,
// deletions, substitutions and swaps of two neighbouring characters count
// one each.
std::size_t edit_distance(std::string_view a, std::string_view b);

// The candidate that `word` is a plausible slip of: the closest one, at most
// one edit for every three characters of the longer word, and no other
// candidate as close. Nothing when there is no such candidate.
std::optional<std::string_view> closest(std::string_view word, const std::vector<std::string_view> &candidates);

// "; did you mean 'x'?" for a command line's unknown word, in the quotes
// that its messages give arguments, `spelt` before the candidate (an
// option's "--"); empty when closest() names nothing.
std::string did_you_mean(std::string_view word, const std::vector<std::string_view> &candidates,
                         std::string_view spelt = {});

} // namespace cmdpaths::suggest
