// SPDX-License-Identifier: Apache-2.0
// cmdpaths_find_path: from an expanded path back to the entries that have
// it. A generated catalogue carries a path index (cmd_paths_index.h) that
// the lookup probes; without one it scans every table. Both answer alike:
// each candidate is compared with the path in place, nothing is written but
// the caller's words, and no lock is taken once the catalogue is sized.
#include "cmd_paths.h"
#include "cmd_paths_engine.h"
#include "cmd_paths_index.h"
#include "cmd_paths_sizing.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace cmd_paths_engine {

namespace {

// A scan's cursor: the component index above, the entry position in the
// low bits (positions stay below entry_limit).
constexpr uint32_t scan_entry_bits = 17;
static_assert(entry_limit <= (1 << scan_entry_bits));
static_assert(uint64_t(descriptor_limit) << scan_entry_bits <= UINT32_MAX);

bool found(uint32_t *cursor, uint32_t next, int32_t *comp_idx, int32_t c, int32_t *entry_idx,
           int32_t e) {
    *cursor = next;
    *comp_idx = c;
    *entry_idx = e;
    return true;
}

} // namespace

// Through the index: *cursor counts the words of the path's bucket already
// read.
CMD_PATHS_FOLDED int32_t Engine::find_path_indexed(int32_t kind, const char *path, uint32_t *cursor, int32_t *comp_idx,
                     int32_t *entry_idx) const {
    const uint32_t *header = cmdpaths_path_index;
    const uint32_t buckets = header[4 + 2 * kind];
    if (buckets == 0) return 0;
    const uint32_t *start = cmdpaths_path_words + header[3 + 2 * kind];
    const uint32_t *word = start + buckets + 1;
    const uint32_t entry_bits = header[1], comp_bits = header[2];
    const uint32_t field_bits = entry_bits + comp_bits;
    const uint32_t entry_mask = (1u << entry_bits) - 1; // entry_bits < 32: positions stay small
    const uint32_t comp_mask = uint32_t((uint64_t(1) << comp_bits) - 1);

    const size_t n = std::strlen(path);
    const uint64_t h = cmd_index_path_hash(uint32_t(kind), path, n);
    const uint32_t b = cmd_index_path_bucket(h, buckets);
    const uint32_t first = start[b], end = start[b + 1];
    if (*cursor >= end - first) return 0;
    // Only the words of the path's tag, which stand together.
    const uint32_t tag = field_bits < 32 ? uint32_t(h) & ((1u << (32 - field_bits)) - 1) : 0;
    for (uint32_t i = first + *cursor; i < end; ++i) {
        const uint32_t w = word[i];
        const uint32_t t = field_bits < 32 ? w >> field_bits : 0;
        if (t < tag) continue;
        if (t > tag) break;
        const int32_t c = int32_t((w >> entry_bits) & comp_mask);
        const int32_t e = int32_t(w & entry_mask);
        if (path_is(comp_info_table_def[c], assembly_aid(c), e, kind, path, n))
            return found(cursor, i - first + 1, comp_idx, c, entry_idx, e);
    }
    *cursor = end - first;
    return 0;
}

// By scanning every table in order: *cursor is the next (component, entry)
// to compare.
CMD_PATHS_FOLDED int32_t Engine::find_path_scanned(int32_t kind, const char *path, uint32_t *cursor, int32_t *comp_idx,
                     int32_t *entry_idx) const {
    // Sizing proves that every walk below ends.
    if (!cmd_paths_table_sizing()) return 0;
    const size_t n = std::strlen(path);
    int32_t c = int32_t(*cursor >> scan_entry_bits);
    int32_t from = int32_t(*cursor & ((1u << scan_entry_bits) - 1));
    int32_t descriptors = 0;
    while (descriptors < descriptor_limit && comp_info_table_def[descriptors].comp_num != 0) ++descriptors;
    for (; c < descriptors; ++c, from = 0) {
        const comp_info_def &comp = comp_info_table_def[c];
        if (!comp.entries) continue;
        if (const int32_t e = first_path_is(comp, assembly_aid(c), from, kind, path, n); e >= 0)
            return found(cursor, (uint32_t(c) << scan_entry_bits) + uint32_t(e) + 1, comp_idx, c, entry_idx, e);
    }
    *cursor = uint32_t(descriptors) << scan_entry_bits;
    return 0;
}

int32_t Engine::cmdpaths_find_path(int32_t kind, const char *path, uint32_t *cursor,
                                      int32_t *comp_idx, int32_t *entry_idx) const {
    if (kind < 0 || kind > 3 || !path || !cursor || !comp_idx || !entry_idx) return 0;
    // The index never sizes the catalogue, whose first sizing checks too.
    require_own_data();
    // Taken into a register first: a test of the address in memory would
    // need a GOT entry that the loader relocates.
    const uint32_t *index = cmdpaths_path_index;
    asm("" : "+r"(index));
    if (index && index[0] == 1)
        return find_path_indexed(kind, path, cursor, comp_idx, entry_idx);
    return find_path_scanned(kind, path, cursor, comp_idx, entry_idx);
}

} // namespace cmd_paths_engine

#ifndef CMD_PATHS_ENGINE_ONLY
#include "cmd_paths_library.h"

extern "C" [[gnu::flatten]] int32_t cmdpaths_find_path(int32_t kind, const char *path, uint32_t *cursor,
                                                       int32_t *comp_idx, int32_t *entry_idx) {
    return cmd_paths_engine::library.cmdpaths_find_path(kind, path, cursor, comp_idx, entry_idx);
}
#endif
