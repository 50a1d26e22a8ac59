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
 * C, the bits of a slot's entry and component fields; words 3 + 2k and
 * 4 + 2k the offset in cmdpaths_path_slots and the count S (0: no path of
 * kind k) of kind k's slots.
 *
 * cmdpaths_path_slots: 32-bit slots, 0 for an empty one, else from the low
 * bit up the entry position + 1 (E bits), the component index (C bits) and
 * the low 32 - E - C bits of the path's hash h (cmd_index_path_hash). A path
 * starts at slot cmd_index_path_slot(h, S) and goes on to the next slot, the
 * last wrapping to the first, until an empty one; the entries of one path
 * stand along the way in the order (component, entry position). At least one
 * slot of every table with slots is empty. */
#ifndef CMD_PATHS_INDEX_H
#define CMD_PATHS_INDEX_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#define CMD_INDEX_NONE 0xFFFFu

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

/* The hash of a path of kind `kind`: eight bytes at a time, read as
 * little-endian words on every target, so that the compiler on the build
 * machine and the library on the switch agree. */
static inline uint64_t cmd_index_path_hash(uint32_t kind, const char *path, size_t n) {
    const uint64_t m = 0xFF51AFD7ED558CCDull;
    uint64_t h = (0x9E3779B97F4A7C15ull ^ (uint64_t)kind) + (uint64_t)n * 0xC2B2AE3D27D4EB4Full;
    const unsigned char *p = (const unsigned char *)path;
    for (; n >= 8; n -= 8, p += 8) {
        uint64_t w;
        memcpy(&w, p, sizeof w);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        w = __builtin_bswap64(w);
#endif
        h = (h ^ w) * m;
        h ^= h >> 32;
    }
    uint64_t w = 0;
    for (size_t i = 0; i < n; ++i) w |= (uint64_t)p[i] << (8 * i);
    h = (h ^ w) * m;
    h ^= h >> 29;
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 32);
}

/* The home slot of path hash h among s slots: its top 32 bits scaled to s. */
static inline uint32_t cmd_index_path_slot(uint64_t h, uint32_t s) {
    return (uint32_t)(((h >> 32) * (uint64_t)s) >> 32);
}

#endif
