/* SPDX-License-Identifier: Apache-2.0 */
/* The lookup index of a generated catalogue: a hash index over every unit's
 * entry table and one over the component names. cmdpaths-gen writes it into
 * the catalogue's lookup-index.cpp; only cmd_paths.cpp reads it. It is
 * private to the library: the symbols are hidden and nothing exports them.
 *
 * Plain constant words, offsets rather than pointers, so the index adds no
 * relocation and no work at load. A catalogue without the index (any
 * hand-written one) leaves the symbols null and every lookup scans.
 *
 * cmdpaths_search_units: word 0 the number of components N, then for each
 * component index c (0 to N - 1) two words: the offset in
 * cmdpaths_search_words of its unit index, and B, 1 to 16: the index has
 * S = 2^B slots; both 0 for a component without entries (nothing indexed).
 *
 * cmdpaths_search_words, from a unit's offset: S slots, then one link per
 * indexed entry. Indexed
 * are the entries that a search pass reaches: positions 0 to n - 1 with n
 * the table's length or 10000, whichever is smaller. A slot holds the first
 * position of one match key (attr & 0xFFFFFF), or CMD_INDEX_NONE; the key
 * with hash h starts at slot cmd_index_slot(h, B) and goes on to the next
 * slot, the last wrapping to the first, until the slot holding it or an
 * empty one. Link p holds the next position after p with the same key, or
 * CMD_INDEX_NONE: the key's positions in table order. At least one slot is
 * always empty. Word 0 of the array is a 0 that no unit uses.
 *
 * cmdpaths_name_index: B, then S = 2^B slots, each a position in
 * component_idx_2_name (the first one of its name) or CMD_INDEX_NONE, probed
 * in the same way with the hash cmd_index_name_hash of the name.
 *
 * cmdpaths_path_index, the index of cmdpaths_find_path: one hash table per
 * path kind (0 yes, 1 no, 2 readonly, 3 cli) over every expanded path of
 * every entry of every table, to its terminator. Word 0 is 1 (0: the
 * catalogue has no usable index, and the lookup scans), word 1 E and word 2
 * C, the bits of a path word's entry and component fields; words 3 + 2k
 * and 4 + 2k the offset in cmdpaths_path_words of kind k's table and its
 * bucket count B (0: no path of kind k); words 11 and 12 the offset and the
 * count of the path pools' sizes in bytes, by component index.
 *
 * A kind's table in cmdpaths_path_words: B + 1 bucket starts, then the path
 * words; bucket b holds the words from its start up to the next bucket's,
 * counted from the first path word. A path word holds, from the low bit up,
 * the entry position (E bits), the component index (C bits) and the low
 * 32 - E - C bits of the path's hash h (cmd_index_path_hash), its tag. The
 * path of hash h is in bucket cmd_index_path_bucket(h, B), whose words stand
 * in ascending order: by tag, then in the order (component, entry
 * position).
 *
 * cmdpaths_piece_units and cmdpaths_piece_lengths, the aid of the path
 * assembly. Their presence also says that every path pool of the catalogue
 * holds its tails in table order (entry order, and cli, yes, no, readonly
 * within an entry), so that a tail ends where the next one begins.
 * cmdpaths_piece_units: word 0 the number of components N, then for each
 * component index c the offset in cmdpaths_piece_lengths of its entries'
 * bytes, or CMD_PIECES_NONE for a component without entries.
 * cmdpaths_piece_lengths, from a component's offset, one byte an entry: the
 * number of characters that its cli path takes from its parent's cli tail
 * (the part before the tail's (d + 1)-th '/', d the entry's depth less the
 * parent's), 0 at depth 0, CMD_PIECE_UNKNOWN when that is 255 or more. */
#ifndef CMD_PATHS_INDEX_H
#define CMD_PATHS_INDEX_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#define CMD_INDEX_NONE 0xFFFFu
#define CMD_PIECES_NONE 0xFFFFFFFFu
#define CMD_PIECE_UNKNOWN 255u

/* The hash of a match key: a multiplicative one, spread over all 32 bits. */
static inline uint32_t cmd_index_key_hash(uint32_t key) { return key * 0x9E3779B1u; }

/* FNV-1a over the bytes of a NUL-terminated name. */
static inline uint32_t cmd_index_name_hash(const char *name) {
    uint32_t h = 2166136261u;
    for (; *name; ++name) h = (h ^ (unsigned char)*name) * 16777619u;
    return h;
}

/* The home slot of hash h among 2^bits slots (bits 1 to 16): its top bits. */
static inline uint32_t cmd_index_slot(uint32_t h, uint32_t bits) { return h >> (32 - bits); }

/* A word of 8 bytes, read little-endian on every target. */
static inline uint64_t cmd_index_le64(const unsigned char *p) {
    uint64_t w;
    memcpy(&w, p, sizeof w);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    w = __builtin_bswap64(w);
#endif
    return w;
}

static inline uint64_t cmd_index_rotl(uint64_t x, unsigned r) { return (x << r) | (x >> (64 - r)); }

/* The hash of the n bytes of a path of kind `kind`: four lanes of 8-byte
 * words read little-endian, so that the compiler on the build machine and
 * the library on the switch agree, each word rotated into its lane, then
 * mixed; a last word that overlaps the one before it ends a path of 8 bytes
 * or more. */
static inline uint64_t cmd_index_path_hash(uint32_t kind, const char *path, size_t n) {
    const uint64_t m1 = 0xFF51AFD7ED558CCDull, m2 = 0xC4CEB9FE1A85EC53ull;
    const unsigned char *p = (const unsigned char *)path;
    uint64_t a = 0x9E3779B97F4A7C15ull ^ (uint64_t)kind, b = (uint64_t)n, c = 0, d = 0;
    if (n >= 8) {
        size_t i = 0;
        for (; i + 32 <= n; i += 32) {
            a = cmd_index_rotl(a, 23) ^ cmd_index_le64(p + i);
            b = cmd_index_rotl(b, 29) ^ cmd_index_le64(p + i + 8);
            c = cmd_index_rotl(c, 31) ^ cmd_index_le64(p + i + 16);
            d = cmd_index_rotl(d, 37) ^ cmd_index_le64(p + i + 24);
        }
        if (i + 8 <= n) a ^= cmd_index_le64(p + i) * m1;
        if (i + 16 <= n) b ^= cmd_index_le64(p + i + 8) * m2;
        if (i + 24 <= n) c ^= cmd_index_le64(p + i + 16) * m1;
        d ^= cmd_index_le64(p + n - 8) * m2;
    } else {
        uint64_t w = 0;
        for (size_t i = 0; i < n; ++i) w |= (uint64_t)p[i] << (8 * i);
        a ^= w * m1;
    }
    uint64_t h = (a * m1) ^ cmd_index_rotl(b * m2, 17) ^ cmd_index_rotl(c * m1, 31) ^ cmd_index_rotl(d * m2, 47);
    h ^= h >> 32;
    h *= m2;
    return h ^ (h >> 29);
}

/* The bucket of path hash h among s buckets: its top 32 bits scaled to s. */
static inline uint32_t cmd_index_path_bucket(uint64_t h, uint32_t s) {
    return (uint32_t)(((h >> 32) * (uint64_t)s) >> 32);
}

#endif
