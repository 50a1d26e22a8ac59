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
// exactly (no carry crosses a byte); a multiply gives each byte the count
// of '/' up to it, and the first byte whose count reaches the one wanted is
// the cut. Reads only those n characters and the NUL after them.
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
    // The cut in the word at `at` whose '/' bytes are m, else n with the
    // word's '/' counted off.
    const auto cut_in = [&](uint64_t m, size_t at) -> size_t {
        const uint64_t counts = m * ones; // byte i: the '/' of bytes 0 to i
        const uint64_t total = counts >> 56;
        if (total < want) {
            want -= total;
            return n;
        }
        const uint64_t reached = ((counts | high) - want * ones) & high;
        return at + size_t(std::countr_zero(reached)) / 8;
    };
    size_t i = 0;
    for (; i + 8 <= n + 1; i += 8)
        if (const size_t k = cut_in(slashes_at(i), i); k != n) return k;
    if (i >= n) return n;
    if (n + 1 >= 8) {
        // The last word overlaps the one before: the bytes seen are dropped.
        const size_t at = n + 1 - 8;
        return cut_in(slashes_at(at) & (~uint64_t(0) << (8 * (i - at))), at);
    }
    for (; i < n; ++i)
        if (from[i] == '/' && --want == 0) return i;
    return n;
}

} // namespace cmd_paths_internal
