/* SPDX-License-Identifier: Apache-2.0 */
// Where the path assembly cuts an ancestor's tail whose length it knows.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace cmd_paths_internal {

// The number of characters before the (d + 1)-th '/' of the n characters
// at `from` (d >= 0), or n when they hold d or fewer, eight at a time. A
// word's '/' bytes are the zero bytes of the word xor "////////", told
// exactly (no carry crosses a byte), one bit each; the '/' are sparse, so
// they are counted off one bit at a time. Reads only those n characters and
// the NUL after them.
[[gnu::noinline]] inline size_t cut_of(const char *from, size_t n, int64_t d) {
    constexpr uint64_t ones = 0x0101010101010101ull, low7 = 0x7F7F7F7F7F7F7F7Full, high = ~low7;
    uint64_t want = uint64_t(d) + 1;
    // One bit per '/' byte of the word at `at`, byte i at bit 8i.
    const auto slashes_at = [&](size_t at) {
        uint64_t w;
        std::memcpy(&w, from + at, 8);
        if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
        const uint64_t x = w ^ (ones * '/');
        return (~(((x & low7) + low7) | x) & high) >> 7;
    };
    size_t i = 0;
    for (; i + 8 <= n + 1; i += 8)
        for (uint64_t m = slashes_at(i); m; m &= m - 1)
            if (--want == 0) return i + size_t(std::countr_zero(m)) / 8;
    if (i >= n) return n;
    if (n + 1 >= 8) {
        // The last word overlaps the one before: the bytes seen are dropped.
        const size_t at = n + 1 - 8;
        for (uint64_t m = slashes_at(at) & (~uint64_t(0) << (8 * (i - at))); m; m &= m - 1)
            if (--want == 0) return at + size_t(std::countr_zero(m)) / 8;
        return n;
    }
    for (; i < n; ++i)
        if (from[i] == '/' && --want == 0) return i;
    return n;
}

} // namespace cmd_paths_internal
