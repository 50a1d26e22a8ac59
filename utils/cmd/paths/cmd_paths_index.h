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
 * in the same way with the hash cmd_index_name_hash of the name. */
#ifndef CMD_PATHS_INDEX_H
#define CMD_PATHS_INDEX_H

#include <stdint.h>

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

#endif
