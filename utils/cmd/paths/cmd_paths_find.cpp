// cmdpaths_find_path: from an expanded path back to the entries that have
// it. A generated catalogue carries a path index (cmd_paths_index.h) that
// the lookup probes; without one it scans every table. Both answer alike:
// each candidate is compared with the path in place, nothing is written but
// the caller's words, and no lock is taken once the catalogue is sized.
#include "cmd_paths.h"
#include "cmd_paths_index.h"

#include <cstddef>
#include <cstring>

extern "C" {
// Weak, so that a catalogue without the index leaves them null. The
// compiler writes both or neither: only the header is tested, so that the
// references stay relaxable and the index adds no relocation.
[[gnu::weak, gnu::visibility("hidden")]] extern const uint32_t cmdpaths_path_index[];
[[gnu::weak, gnu::visibility("hidden")]] extern const uint32_t cmdpaths_path_slots[];
}

namespace {

constexpr int32_t descriptor_limit = 10000;
constexpr int32_t entry_limit = 100000;

// A scan's cursor: the component index above, the entry position in the
// low bits (positions stay below entry_limit).
constexpr uint32_t scan_entry_bits = 17;
static_assert(entry_limit <= (1 << scan_entry_bits));
static_assert(uint64_t(descriptor_limit) << scan_entry_bits <= UINT32_MAX);

// The path_ref of a kind (0 yes, 1 no, 2 readonly, 3 cli) in an entry.
struct Ref {
    uint32_t off;
    int32_t depth, parent;
};
Ref ref_of(const cmd_path_entry &e, int32_t kind) {
    switch (kind) {
    case 0: return {e.yes_off, e.yes_depth, e.yes_parent};
    case 1: return {e.no_off, e.no_depth, e.no_parent};
    case 2: return {e.ro_off, e.ro_depth, e.ro_parent};
    default: return {e.cli_off, e.cli_depth, e.cli_parent};
    }
}

// True when entry `entry` of `table` has a path of `kind` equal to the n
// bytes of `path`. Walks the path's parents as cmd_path_complete does,
// matching every piece against the end of what is left of `path`. A parent
// that is not shallower breaks the table's invariants: no match.
bool path_equals(const cmd_path_entry *table, const char *pool, int32_t entry, int32_t kind,
                 const char *path, size_t n) {
    Ref r = ref_of(table[entry], kind);
    if (r.off == 0) return false;
    const char *tail = pool + r.off;
    const size_t t = std::strlen(tail);
    if (t > n || std::memcmp(path + (n - t), tail, t) != 0) return false;
    size_t left = n - t;
    int32_t level = r.depth;
    while (level > 0) {
        const Ref a = ref_of(table[r.parent], kind);
        if (a.depth >= level) return false;
        // The parent's tail up to, not including, its (level - depth + 1)-th '/'.
        const int32_t wanted = level - a.depth;
        const char *from = pool + a.off;
        size_t k = 0;
        for (int32_t slashes = 0; from[k] != '\0'; ++k)
            if (from[k] == '/' && ++slashes > wanted) break;
        if (k > left || std::memcmp(path + (left - k), from, k) != 0) return false;
        left -= k;
        level = a.depth;
        r = a;
    }
    return left == 0;
}

bool found(uint32_t *cursor, uint32_t next, int32_t *comp_idx, int32_t c, int32_t *entry_idx,
           int32_t e) {
    *cursor = next;
    *comp_idx = c;
    *entry_idx = e;
    return true;
}

// Through the index: *cursor counts the slots already probed from the path's
// home slot.
int32_t find_indexed(int32_t kind, const char *path, uint32_t *cursor, int32_t *comp_idx,
                     int32_t *entry_idx) {
    const uint32_t *header = cmdpaths_path_index;
    const uint32_t count = header[4 + 2 * kind];
    if (count == 0 || *cursor >= count) return 0;
    const uint32_t *slot = cmdpaths_path_slots + header[3 + 2 * kind];
    const uint32_t entry_bits = header[1], comp_bits = header[2];
    const uint32_t field_bits = entry_bits + comp_bits;
    const uint32_t entry_mask = (1u << entry_bits) - 1; // entry_bits < 32: positions stay small
    const uint32_t comp_mask = uint32_t((uint64_t(1) << comp_bits) - 1);

    const size_t n = std::strlen(path);
    const uint64_t h = cmd_index_path_hash(uint32_t(kind), path, n);
    const uint32_t low = field_bits < 32 ? uint32_t(h) & ((1u << (32 - field_bits)) - 1) : 0;
    uint32_t k = *cursor;
    uint32_t s = cmd_index_path_slot(h, count) + k;
    if (s >= count) s -= count;
    for (; k < count; ++k, s = s + 1 == count ? 0 : s + 1) {
        const uint32_t w = slot[s];
        if (w == 0) break;
        if (field_bits < 32 && (w >> field_bits) != low) continue;
        const int32_t c = int32_t((w >> entry_bits) & comp_mask);
        const int32_t e = int32_t(w & entry_mask) - 1;
        const comp_info_def &comp = comp_info_table_def[c];
        if (path_equals(comp.entries, comp.path_pool, e, kind, path, n))
            return found(cursor, k + 1, comp_idx, c, entry_idx, e);
    }
    *cursor = k;
    return 0;
}

// By scanning every table in order: *cursor is the next (component, entry)
// to compare.
int32_t find_scanned(int32_t kind, const char *path, uint32_t *cursor, int32_t *comp_idx,
                     int32_t *entry_idx) {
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
        for (int32_t e = 0; comp.entries[e].entry_num != 0; ++e)
            if (e >= from && path_equals(comp.entries, comp.path_pool, e, kind, path, n))
                return found(cursor, (uint32_t(c) << scan_entry_bits) + uint32_t(e) + 1, comp_idx, c,
                             entry_idx, e);
    }
    *cursor = uint32_t(descriptors) << scan_entry_bits;
    return 0;
}

} // namespace

extern "C" int32_t cmdpaths_find_path(int32_t kind, const char *path, uint32_t *cursor,
                                      int32_t *comp_idx, int32_t *entry_idx) {
    if (kind < 0 || kind > 3 || !path || !cursor || !comp_idx || !entry_idx) return 0;
    if (cmdpaths_path_index && cmdpaths_path_index[0] == 1)
        return find_indexed(kind, path, cursor, comp_idx, entry_idx);
    return find_scanned(kind, path, cursor, comp_idx, entry_idx);
}
