/* SPDX-License-Identifier: Apache-2.0 */
// The comparison of the pieces of a path with a given text (path_is in
// cmd_paths.cpp). Private to the library.
#ifndef CMD_PATHS_COMPARE_H
#define CMD_PATHS_COMPARE_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace cmd_paths_compare {

// Whether the k bytes at a and b are equal, sizeof(Word) <= k <= 2 *
// sizeof(Word): a word at each end, overlapping in the middle.
template <class Word>
[[gnu::always_inline]] inline bool ends_equal(const char *a, const char *b, size_t k) {
    Word x0, y0, x1, y1;
    std::memcpy(&x0, a, sizeof x0);
    std::memcpy(&y0, b, sizeof y0);
    std::memcpy(&x1, a + k - sizeof x1, sizeof x1);
    std::memcpy(&y1, b + k - sizeof y1, sizeof y1);
    return x0 == y0 && x1 == y1;
}

// memcmp(a, b, k) == 0 for both ranges readable, inline: the pieces of a
// path are short, and a call would cost more than the comparison.
[[gnu::always_inline]] inline bool bytes_equal(const char *a, const char *b, size_t k) {
    if (k >= 8) {
        uint64_t x, y;
        for (size_t i = 0; i + 8 < k; i += 8) {
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, b + i, 8);
            if (x != y) return false;
        }
        std::memcpy(&x, a + k - 8, 8); // the last 8 bytes, overlapping
        std::memcpy(&y, b + k - 8, 8);
        return x == y;
    }
    if (k >= 4) return ends_equal<uint32_t>(a, b, k);
    if (k >= 2) return ends_equal<uint16_t>(a, b, k);
    return k == 0 || a[0] == b[0];
}

} // namespace cmd_paths_compare

#endif
