/* SPDX-License-Identifier: Apache-2.0 */
// The comparisons of cmdpaths_find_path: is an entry's expanded path of a
// kind equal to a given path? Private to the library (and its tests): inline
// functions in a namespace of their own, compiled into cmd_paths_find.cpp.
#ifndef CMD_PATHS_COMPARE_H
#define CMD_PATHS_COMPARE_H

#include "cmd_paths_types.h"
#include "cmd_paths_index.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace cmd_paths_compare {

// The path_ref of a kind (0 yes, 1 no, 2 readonly, 3 cli) in an entry: the
// position of its first word.
constexpr std::size_t ref_pos[] = {offsetof(cmd_path_entry, yes_off), offsetof(cmd_path_entry, no_off),
                                   offsetof(cmd_path_entry, ro_off), offsetof(cmd_path_entry, cli_off)};
static_assert(offsetof(cmd_path_entry, cli_parent) == ref_pos[3] + 8);

struct Ref {
    uint32_t off;
    int32_t depth, parent;
};
[[gnu::always_inline]] inline Ref ref_at(const cmd_path_entry *table, int32_t entry, std::size_t pos) {
    Ref r;
    std::memcpy(&r, reinterpret_cast<const char *>(&table[entry]) + pos, sizeof r);
    return r;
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
    if (k >= 4) {
        uint32_t x0, y0, x1, y1;
        std::memcpy(&x0, a, 4);
        std::memcpy(&y0, b, 4);
        std::memcpy(&x1, a + k - 4, 4);
        std::memcpy(&y1, b + k - 4, 4);
        return x0 == y0 && x1 == y1;
    }
    for (size_t i = 0; i < k; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// True when entry `entry` of `table` has a path of `kind` equal to the n
// bytes of `path`. Walks the path's parents as cmd_path_complete does,
// matching every piece against the end of what is left of `path`. A parent
// that is not shallower breaks the table's invariants: no match.
inline bool path_equals(const cmd_path_entry *table, const char *pool, int32_t entry, int32_t kind,
                 const char *path, size_t n) {
    const std::size_t pos = ref_pos[kind];
    Ref r = ref_at(table, entry, pos);
    if (r.off == 0) return false;
    const char *tail = pool + r.off;
    const size_t t = std::strlen(tail);
    if (t > n || !bytes_equal(path + (n - t), tail, t)) return false;
    size_t left = n - t;
    int32_t level = r.depth;
    while (level > 0) {
        const Ref a = ref_at(table, r.parent, pos);
        if (a.depth >= level) return false;
        // The parent's tail up to, not including, its (level - depth + 1)-th '/'.
        const int32_t wanted = level - a.depth;
        const char *from = pool + a.off;
        size_t k = 0;
        for (int32_t slashes = 0; from[k] != '\0'; ++k)
            if (from[k] == '/' && ++slashes > wanted) break;
        if (k > left || !bytes_equal(path + (left - k), from, k)) return false;
        left -= k;
        level = a.depth;
        r = a;
    }
    return left == 0;
}

// The '/' positions of a path, found 8 bytes at a time; a path with more
// than `max` - 8 of them is left to path_equals.
struct Slashes {
    static constexpr uint32_t max = 72;
    uint32_t count = 0;
    uint16_t at[max];
    bool fits = true;
};

// Adds the '/' of 8 bytes that start at `base`.
[[gnu::always_inline]] inline void add_slashes(Slashes &s, uint64_t bytes, uint32_t base) {
    // A high bit in every byte that is '/', exactly.
    const uint64_t x = bytes ^ 0x2F2F2F2F2F2F2F2Full;
    uint64_t m = ~(((x & 0x7F7F7F7F7F7F7F7Full) + 0x7F7F7F7F7F7F7F7Full) | x | 0x7F7F7F7F7F7F7F7Full);
    for (; m; m &= m - 1) s.at[s.count++] = uint16_t(base + uint32_t(__builtin_ctzll(m)) / 8);
}

inline void find_slashes(Slashes &s, const char *path, size_t n) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(path);
    if (n > UINT16_MAX) {
        s.fits = false;
        return;
    }
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        if (s.count > Slashes::max - 8) {
            s.fits = false;
            return;
        }
        add_slashes(s, cmd_index_le64(p + i), uint32_t(i));
    }
    if (i < n) {
        if (s.count > Slashes::max - 8) {
            s.fits = false;
            return;
        }
        // The last bytes, as the end of an overlapping word when there is one.
        if (n >= 8)
            add_slashes(s, cmd_index_le64(p + n - 8) >> (8 * (8 - (n - i))), uint32_t(i));
        else
            for (; i < n; ++i)
                if (path[i] == '/') s.at[s.count++] = uint16_t(i);
    }
}

// path_equals for a catalogue that meets the table invariants, as every
// generated one does, and a path that begins with '/': every piece of the
// expanded path is then whole '/'-led components, from the component of the
// parent's depth up to the level, so each piece is compared where the path's
// own '/' put it, a word at a time. `pool_end` bounds those words.
inline bool components_equal(const cmd_path_entry *table, const char *pool, const char *pool_end, int32_t entry,
                      int32_t kind, const char *path, size_t n, const Slashes &s) {
    const std::size_t pos = ref_pos[kind];
    Ref r = ref_at(table, entry, pos);
    if (r.off == 0 || r.depth < 0 || uint32_t(r.depth) > s.count) return false;
    // The tail: from the component of the entry's depth to the end.
    size_t end = uint32_t(r.depth) < s.count ? s.at[r.depth] : n;
    const char *tail = pool + r.off;
    size_t k = n - end;
    if (size_t(pool_end - tail) <= k || !bytes_equal(tail, path + end, k) || tail[k] != '\0') return false;
    int32_t level = r.depth;
    while (level > 0) {
        const Ref a = ref_at(table, r.parent, pos);
        if (a.depth < 0 || a.depth >= level) return false;
        const size_t start = s.at[a.depth];
        const char *from = pool + a.off;
        k = end - start;
        if (size_t(pool_end - from) <= k || !bytes_equal(from, path + start, k) ||
            (from[k] != '/' && from[k] != '\0'))
            return false;
        end = start;
        level = a.depth;
        r = a;
    }
    return end == 0;
}

} // namespace cmd_paths_compare

#endif
