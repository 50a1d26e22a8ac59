/* SPDX-License-Identifier: Apache-2.0 */
// The comparison of the pieces of a path with a given text (path_is in
// cmd_paths.cpp). Private to the library.
#ifndef CMD_PATHS_COMPARE_H
#define CMD_PATHS_COMPARE_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace cmd_paths_compare {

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
    if (k >= 4) {
        uint32_t x0, y0, x1, y1;
        std::memcpy(&x0, a, 4);
        std::memcpy(&y0, b, 4);
        std::memcpy(&x1, a + k - 4, 4);
        std::memcpy(&y1, b + k - 4, 4);
        return x0 == y0 && x1 == y1;
    }
    if (k >= 2) {
        uint16_t x0, y0, x1, y1;
        std::memcpy(&x0, a, 2);
        std::memcpy(&y0, b, 2);
        std::memcpy(&x1, a + k - 2, 2);
        std::memcpy(&y1, b + k - 2, 2);
        return x0 == y0 && x1 == y1;
    }
    return k == 0 || a[0] == b[0];
}

} // namespace cmd_paths_compare

#endif
