// SPDX-License-Identifier: Apache-2.0
// The lookup services over the constant command catalogue, written once as
// the members of cmd_paths_engine::Engine (cmd_paths_engine.h): the exported
// functions at the end run them over the library's own instance; the
// cmdpaths tool compiles this file again (CMD_PATHS_ENGINE_ONLY) to run them
// over the tables that it reads from library files.
//
// The catalogue is reached only through comp_info_table_def,
// component_idx_2_name and last_component_idx, so any catalogue that defines
// them links with this file unchanged. A generated catalogue also carries a
// lookup index (cmd_paths_index.h) through which the entry search and the
// name lookup find what their scans would; without it they scan.
#include "cmd_paths.h"
#include "cmd_paths_compare.h"
#include "cmd_paths_engine.h"
#include "cmd_paths_index.h"
#include "cmd_paths_sizing.h"
#include "path_cut.h"
#include "output.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <syslog.h>

#ifndef CMD_PATHS_ENGINE_ONLY
#include "cmd_paths_library.h"

extern "C" {
int32_t cmd_comp_index = 0;
int32_t cmd_exact_path_found = 0;
}
#endif

namespace cmd_paths_engine {

using cmd_paths_internal::print;

// Error texts handed to callers in place of a result.
constexpr char bad_tables[] = "(null:bad-tables)";
constexpr char bad_comp[] = "(null:bad-comp)";
constexpr char bad_comp_attr[] = "(null:bad-comp-attr)";
constexpr char path_not_found[] = "path-not-found";
constexpr char no_xml[] = "component does not support xml";
constexpr char bad_comp_idx[] = "bad-comp-idx";
constexpr char no_enum_table[] = "(null:no-enum-table)";

// The system-log messages name this file and the lines of their logging
// statements as the hosts' log filters know them.
constexpr char source_file[] = "utils/cmd/paths/cmd_paths.cpp";
constexpr unsigned name_not_found_line = 39;
constexpr unsigned number_out_of_range_line = 56;

// The search looks at no more than the first search_limit entries of a
// table (the walk limits are cmd_paths_sizing.h's).
constexpr int32_t search_limit = 10000;

// The component whose fallback matches count as exact: the shared unit.
constexpr int32_t shared_comp_idx = 2;

constexpr uint32_t match_key_mask = 0x00FFFFFF;
constexpr uint32_t attr_number_mask = 0x7FFF;

// One path kind: the byte positions of its path_ref words in an entry,
// which follow one another from the kind's `off` word.
struct PathKind {
    uint32_t off_pos, depth_pos, parent_pos;
};
constexpr PathKind path_kind_at(std::size_t off_pos) {
    return {uint32_t(off_pos), uint32_t(off_pos + 4), uint32_t(off_pos + 8)};
}
constexpr PathKind cli_path = path_kind_at(offsetof(cmd_path_entry, cli_off));
constexpr PathKind yes_path = path_kind_at(offsetof(cmd_path_entry, yes_off));
constexpr PathKind no_path = path_kind_at(offsetof(cmd_path_entry, no_off));
constexpr PathKind ro_path = path_kind_at(offsetof(cmd_path_entry, ro_off));
static_assert(cli_path.parent_pos == offsetof(cmd_path_entry, cli_parent));
static_assert(ro_path.parent_pos == offsetof(cmd_path_entry, ro_parent));

// Memory ordering. The orders below are what the C++ memory model needs,
// and so what weakly ordered CPUs (ARM, PowerPC) need; the race test under
// qemu-user runs with the build machine's stronger x86 ordering and cannot
// show a missing one, the thread-sanitizer flavour checks them against the
// model itself. The catalogue and the lookup index are constant: the loader
// has relocated them before any lookup can run.

// Every search writes this exported flag; concurrent searches store it
// atomically (a plain store on the targets), so that they do not race.
// Relaxed: the flag publishes nothing else, and the thread that searched
// reads its own store in program order; what another thread's search
// stored is unordered by design (the header makes the caller serialise).
static_assert(std::atomic_ref<int32_t>::is_always_lock_free);
[[gnu::always_inline]] inline void Engine::set_exact_path_found(int32_t v) const {
    std::atomic_ref<int32_t>(cmd_exact_path_found).store(v, std::memory_order_relaxed);
}

// The sizing: written once under sizing_lock, published through `sized`.
// A catalogue without descriptors is sized with cmd_max_comp_idx -1 and no
// array, so it needs a flag of its own rather than the -1 marker. The
// release store of `sized` comes after the array is filled and the two
// plain values are written; every reader loads `sized` with acquire before
// it reads them, so a reader that sees it set sees them complete (on ARM
// and PowerPC the barrier pair orders the array's stores before the flag's).
// Under the lock a relaxed load suffices: the mutex orders it after the
// unlock of the thread that sized. The lock is the C library's own, so that
// the library needs no C++ runtime; it is initialised as a constant.
#ifndef CMD_PATHS_ENGINE_ONLY
int32_t cmd_max_comp_idx = -1;
int32_t *cmd_max_entry_idx = nullptr;
std::atomic<bool> sized{false};
constinit pthread_mutex_t sizing_lock = PTHREAD_MUTEX_INITIALIZER;
#endif

// The shared path buffer, allocated on first use and kept. Concurrent first
// callers may each allocate; one block is published, the others released.
// The pointer is published with release and read with acquire, so that a
// thread that takes another's block sees that thread's allocation (the
// block's contents are written only by the callers that the host
// serialises). A block that loses the exchange was never seen by another
// thread and is freed without ordering.
#ifndef CMD_PATHS_ENGINE_ONLY
constinit std::atomic<char *> cmd_path_buf{nullptr};
#endif
static_assert(std::atomic<char *>::is_always_lock_free);

// Text of the last enumeration value without a name.
#ifndef CMD_PATHS_ENGINE_ONLY
char cmd_enum_text_buf[50];
#endif

// Index and number differ by one; the host may pass any 32-bit value, so
// the step wraps instead of overflowing.
int32_t plus_one(int32_t v) { return int32_t(uint32_t(v) + 1u); }
int32_t minus_one(int32_t v) { return int32_t(uint32_t(v) - 1u); }

// The component number of an attribute id: its component byte, or the
// host's current component for 0xFF. cmd_comp_index is the host's and is
// read plainly: a host that sets it in one thread for lookups in another
// orders the two itself.
[[gnu::always_inline]] inline int32_t Engine::cmd_attr_to_comp(uint32_t attr) const {
    const uint32_t byte = (attr >> 16) & 0xFF;
    return byte == 0xFF ? cmd_comp_index : int32_t(byte);
}

// An entry that a search found, with the place it stands at in its table
// (null and -1: none).
struct Hit {
    const cmd_path_entry *entry;
    int32_t at;
};

// An entry's own position, from its signed entry number.
int32_t entry_position(const cmd_path_entry &e) {
    return e.entry_num < 0 ? int32_t(-int64_t(e.entry_num) - 1) : e.entry_num - 1;
}

// The shared path buffer, or null when there is no memory for it (the next
// call tries again).
inline char *Engine::shared_path_buf() const {
    char *buf = cmd_path_buf.load(std::memory_order_acquire);
    if (buf) return buf;
    char *mine = static_cast<char *>(std::malloc(CMD_PATH_BUF_SIZE));
    if (!mine) return nullptr;
    if (cmd_path_buf.compare_exchange_strong(buf, mine, std::memory_order_release,
                                             std::memory_order_acquire))
        return mine;
    std::free(mine); // another thread published its block first
    return buf;
}

uint32_t word_at(const cmd_path_entry *table, int32_t idx, uint32_t pos) {
    uint32_t w;
    std::memcpy(&w, reinterpret_cast<const char *>(&table[idx]) + pos, sizeof w);
    return w;
}

// ---- Path assembly ------------------------------------------------------

// The aid of a table that a host hands to cmd_path_complete: the generated
// catalogue's own table, told by the component of the entry's attribute id
// (the host's current one for 0xFF) and that component's descriptor; none
// for any other table.
[[gnu::always_inline]] inline AssemblyAid Engine::aid_of_table(const cmd_path_entry *table, int32_t entry_idx,
                                                              const char *pool) const {
    if (!cmdpaths_piece_units) return {false, nullptr};
    const int32_t comp_idx = minus_one(cmd_attr_to_comp(table[entry_idx].attr));
    if (uint32_t(comp_idx) >= cmdpaths_piece_units[0]) return {false, nullptr};
    const comp_info_def &comp = comp_info_table_def[comp_idx];
    if (comp.entries != table || comp.path_pool != pool) return {false, nullptr};
    return assembly_aid(comp_idx);
}

// A run of sizeof(Block) to 2 * sizeof(Block) bytes as the blocks at its two
// ends, overlapping in the middle, both loaded before either is stored. Each
// block is a value of its own (no array), so the moves stay in registers.
template <class Block>
[[gnu::always_inline]] inline void copy_ends(char *to, const char *from, size_t n) {
    Block head, tail;
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + n - sizeof tail, sizeof tail);
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + n - sizeof tail, &tail, sizeof tail);
}

// Sixteen bytes as one value, on every target (two words where it has no
// vector registers); never passed or returned by value, so no call's ABI
// depends on it.
using Block16 = uint64_t __attribute__((vector_size(16)));

[[gnu::always_inline]] inline void copy_block16(char *to, const char *from) {
    Block16 b;
    std::memcpy(&b, from, sizeof b);
    std::memcpy(to, &b, sizeof b);
}

// Copies n bytes, cheaper than a call of memcpy for the short runs that
// tails and pieces are: up to 16 bytes as the two ends of the run, a longer
// one sixteen bytes at a time, its last block ending on its last byte. Pool
// and buffer never overlap.
[[gnu::always_inline]] inline void copy_bytes(char *to, const char *from, size_t n) {
    if (n > 16) {
        for (size_t i = 0; i + 16 < n; i += 16) copy_block16(to + i, from + i);
        copy_block16(to + n - 16, from + n - 16);
    } else if (n >= 8) {
        copy_ends<uint64_t>(to, from, n);
    } else if (n >= 4) {
        copy_ends<uint32_t>(to, from, n);
    } else if (n >= 2) {
        copy_ends<uint16_t>(to, from, n);
    } else if (n == 1) {
        *to = *from;
    }
}

// The length of the tail at `off` of entry e's path whose off word is at
// off_pos. In a pool laid out in table order the next tail follows it: that
// of the entry's next kind with a path, else the next entry's cli tail. The
// table's last tail, and those of any other pool, are measured.
[[gnu::always_inline]] inline size_t tail_length(const cmd_path_entry *table, int32_t e, uint32_t off_pos,
                                                 const char *pool, uint32_t off, bool laid_out) {
    if (laid_out && (off_pos == cli_path.off_pos || off_pos == yes_path.off_pos ||
                     off_pos == no_path.off_pos || off_pos == ro_path.off_pos)) {
        // Selected rather than branched on: which kinds an entry has is
        // anyone's guess.
        const cmd_path_entry &x = table[e];
        uint32_t next = table[e + 1].cli_off;
        next = off_pos < ro_path.off_pos && x.ro_off ? x.ro_off : next;
        next = off_pos < no_path.off_pos && x.no_off ? x.no_off : next;
        next = off_pos < yes_path.off_pos && x.yes_off ? x.yes_off : next;
        if (next > off) return next - off - 1;
    }
    return std::strlen(pool + off);
}

// What a step of the walk up the parents takes from the tail at `from` of
// the child's ancestor: the characters before the tail's (diff + 1)-th '/'
// (diff > 0). The child's piece length where the aid gives it, else found by
// a scan: a word at a time in a laid-out pool, whose tails' lengths are
// known, else byte by byte up to the NUL.
[[gnu::always_inline]] inline size_t piece_length(const cmd_path_entry *table, int32_t child, int32_t ancestor,
                                                  uint32_t off_pos, const char *pool, const char *from, int64_t diff,
                                                  const uint8_t *pieces, bool laid_out) {
    const size_t k = pieces ? pieces[child] : CMD_PIECE_UNKNOWN;
    if (k != CMD_PIECE_UNKNOWN) return k;
    if (laid_out)
        return cmd_paths_internal::cut_of(
            from, tail_length(table, ancestor, off_pos, pool, word_at(table, ancestor, off_pos), true), diff);
    size_t n = 0;
    int64_t slashes = 0;
    for (; from[n] != '\0'; ++n)
        if (from[n] == '/' && ++slashes > diff) break;
    return n;
}

// Builds the path backwards from the end of the buffer: the entry's tail
// first, then in front of it the missing components of each ancestor, so
// every byte is written once at its final place. A step takes from the
// ancestor's tail what piece_length says.
// Inlined, so that a caller's constant path kind selects its words once.
[[gnu::always_inline]] inline char *assemble(const cmd_path_entry *table, int32_t entry_idx, const char *pool,
                                             uint32_t off_pos, uint32_t depth_pos, uint32_t parent_pos,
                                             char *buf_lo, char *buf_hi, AssemblyAid aid) {
    const uint32_t off = word_at(table, entry_idx, off_pos);
    if (off == 0) return nullptr;
    int32_t level = int32_t(word_at(table, entry_idx, depth_pos));
    int32_t ancestor = int32_t(word_at(table, entry_idx, parent_pos));

    const char *tail = pool + off;
    const size_t n = tail_length(table, entry_idx, off_pos, pool, off, aid.laid_out);
    if (n + 1 > size_t(buf_hi - buf_lo)) {
        buf_hi[-2] = '!';
        buf_hi[-1] = '\0';
        return buf_hi - 2;
    }
    char *start = buf_hi - (n + 1);
    copy_bytes(start, tail, n + 1);

    const bool cli = off_pos == cli_path.off_pos && depth_pos == cli_path.depth_pos &&
                     parent_pos == cli_path.parent_pos;
    const uint8_t *pieces = cli ? aid.cli_pieces : nullptr;
    int32_t child = entry_idx;
    while (level > 0) {
        const char *from = pool + word_at(table, ancestor, off_pos);
        const int32_t depth = int32_t(word_at(table, ancestor, depth_pos));
        const int64_t diff = int64_t(level) - depth;
        if (diff > 0) {
            const size_t k = piece_length(table, child, ancestor, off_pos, pool, from, diff, pieces, aid.laid_out);
            if (k > size_t(start - buf_lo)) {
                if (start > buf_lo) --start;
                *start = '@';
                return start;
            }
            start -= k;
            copy_bytes(start, from, k);
        }
        level = depth;
        child = ancestor;
        ancestor = int32_t(word_at(table, ancestor, parent_pos));
    }
    return start;
}

template <const PathKind &K>
[[gnu::always_inline]] inline char *assemble_kind(const cmd_path_entry *table, int32_t entry_idx, const char *pool,
                                                  char *buf_lo, char *buf_hi, AssemblyAid aid) {
    return assemble(table, entry_idx, pool, K.off_pos, K.depth_pos, K.parent_pos, buf_lo, buf_hi, aid);
}

// The assembly of a path of one of the catalogue's own tables.
[[gnu::always_inline]] inline char *Engine::complete_in(int32_t comp_idx, int32_t entry_idx, const PathKind &kind,
                                                     char *lo, char *hi) const {
    const comp_info_def &comp = comp_info_table_def[comp_idx];
    return assemble(comp.entries, entry_idx, comp.path_pool, kind.off_pos, kind.depth_pos,
                    kind.parent_pos, lo, hi, assembly_aid(comp_idx));
}

// ---- Paths compared with their assembly ---------------------------------

// path_is for one path kind, whose word positions are then constants: the
// walk of assemble(), each piece compared with the end of what is left of
// `path`, a word at a time.
template <const PathKind &K>
[[gnu::always_inline]] inline bool path_is_kind(const cmd_path_entry *table, const char *pool, AssemblyAid aid, int32_t entry_idx, const char *path,
                  size_t n) {
    using cmd_paths_compare::bytes_equal;
    const uint32_t off = word_at(table, entry_idx, K.off_pos);
    if (off == 0) return false;
    const size_t t = tail_length(table, entry_idx, K.off_pos, pool, off, aid.laid_out);
    // The tail with its NUL against the end of `path` with its own.
    if (t > n || !bytes_equal(path + (n - t), pool + off, t + 1)) return false;
    size_t left = n - t;
    int32_t level = int32_t(word_at(table, entry_idx, K.depth_pos));
    int32_t ancestor = int32_t(word_at(table, entry_idx, K.parent_pos));
    const uint8_t *pieces = K.off_pos == cli_path.off_pos ? aid.cli_pieces : nullptr;
    int32_t child = entry_idx;
    while (level > 0) {
        const char *from = pool + word_at(table, ancestor, K.off_pos);
        const int32_t depth = int32_t(word_at(table, ancestor, K.depth_pos));
        if (depth >= level) return false;
        const size_t k = piece_length(table, child, ancestor, K.off_pos, pool, from, int64_t(level) - depth, pieces,
                                      aid.laid_out);
        if (k > left || !bytes_equal(path + (left - k), from, k)) return false;
        left -= k;
        level = depth;
        child = ancestor;
        ancestor = int32_t(word_at(table, ancestor, K.parent_pos));
    }
    return left == 0;
}

// f.operator()<K>() for the path kind that cmdpaths_find_path numbers
// `kind` (0 yes, 1 no, 2 readonly, any other cli), as the xml getter does.
template <class F>
[[gnu::always_inline]] inline auto with_kind(int32_t kind, F f) {
    switch (kind) {
    case 0: return f.template operator()<yes_path>();
    case 1: return f.template operator()<no_path>();
    case 2: return f.template operator()<ro_path>();
    default: return f.template operator()<cli_path>();
    }
}

bool path_is(const comp_info_def &comp, AssemblyAid aid, int32_t entry_idx, int32_t kind, const char *path,
             size_t n) {
    return with_kind(kind, [&]<const PathKind &K>() {
        return path_is_kind<K>(comp.entries, comp.path_pool, aid, entry_idx, path, n);
    });
}

// first_path_is for one path kind: the walk to the terminator from the
// table's start, as the sizing bounds it.
template <const PathKind &K>
int32_t first_path_is_kind(const cmd_path_entry *table, const char *pool, AssemblyAid aid, int32_t from,
                           const char *path, size_t n) {
    for (int32_t e = 0; table[e].entry_num != 0; ++e)
        if (e >= from && path_is_kind<K>(table, pool, aid, e, path, n)) return e;
    return -1;
}

int32_t first_path_is(const comp_info_def &comp, AssemblyAid aid, int32_t from, int32_t kind, const char *path,
                      size_t n) {
    return with_kind(kind, [&]<const PathKind &K>() {
        return first_path_is_kind<K>(comp.entries, comp.path_pool, aid, from, path, n);
    });
}

// The entry of (cid, attr) in attr's component, with the index it was
// found in and the place it stands at in the table; null entry when the id
// names no component or nothing is found.
struct Found {
    const cmd_path_entry *entry;
    int32_t comp_idx;
    int32_t comp_num;
    const char *err;
    int32_t at;
};

// Inlined, so that the getters keep its result in registers.
[[gnu::always_inline]] inline Found Engine::find_by_attr(int32_t cid, uint32_t attr) const {
    const int32_t comp = cmd_attr_to_comp(attr);
    if (comp == -1) return {nullptr, -1, -1, nullptr, -1};
    const int32_t comp_idx = minus_one(comp);
    const char *err = nullptr;
    const Hit h = find_attr(comp_idx, cid, attr, &err);
    return {h.entry, comp_idx, comp, err, h.at};
}

// The entry_position of the entry found: in every generated table the
// place it stands at, which the search knows, so that the assembly that
// follows need not wait for the entry's number; a table whose number says
// otherwise gets the number's position.
[[gnu::always_inline]] inline int32_t found_position(const Found &f) {
    int32_t at = f.at;
    if (entry_position(*f.entry) != at) [[unlikely]]
        return entry_position(*f.entry);
    asm("" : "+r"(at)); // the place, rather than the number found equal to it
    return at;
}

// The enumeration list of (cid, attr), or the text that tells why there is
// none.
struct EnumList {
    const cmd_enum_item *items;
    const char *pool;
    const char *failure;
};

[[gnu::always_inline]] inline EnumList Engine::enum_list(int32_t cid, uint32_t attr, int32_t value) const {
    const Found f = find_by_attr(cid, attr);
    if (f.comp_num == -1) return {nullptr, nullptr, bad_comp_idx};
    if (!f.entry) return {nullptr, nullptr, f.err};
    if (f.entry->enum_idx == 0) {
        print("enum_get failed: comp %d cid %d attr %d val %d\n", f.comp_idx, cid,
                    int32_t(attr), value);
        return {nullptr, nullptr, no_enum_table};
    }
    const comp_info_def &comp = comp_info_table_def[f.comp_idx];
    return {comp.enum_table + f.entry->enum_idx, comp.enum_pool, nullptr};
}

const cmd_enum_item *enum_item(const cmd_enum_item *items, int32_t value) {
    for (; items->name_off != 0; ++items)
        if (items->value == value) return items;
    return nullptr;
}

// Whether `s` is the cli path that cmd_path_complete writes for entry `idx`
// into the shared path buffer, found without writing anything: `s` is
// compared from its end, piece by piece, in the order of the assembly, and
// a path that does not fit gives the assembly's marked form ("!", or '@'
// in front of what fitted, over its first byte when nothing is left).
bool cli_path_is(const comp_info_def &comp, int32_t idx, const char *s) {
    const cmd_path_entry *table = comp.entries;
    const uint32_t off = word_at(table, idx, cli_path.off_pos);
    if (off == 0) return false;
    const size_t len = std::strlen(s);
    const char *tail = comp.path_pool + off;
    const size_t n = std::strlen(tail);
    if (n + 1 > CMD_PATH_BUF_SIZE) return std::strcmp(s, "!") == 0;

    size_t room = CMD_PATH_BUF_SIZE - (n + 1); // bytes left in front
    size_t matched = 0;                          // bytes of s's end compared
    bool first_differs = false;                  // s[0], until '@' covers it
    auto piece = [&](const char *from, size_t k) {
        if (matched + k > len) return false;
        const size_t at = len - matched - k;
        matched += k;
        if (k == 0) return true;
        if (at == 0 && room == 0) {
            first_differs = s[0] != from[0];
            return std::memcmp(s + 1, from + 1, k - 1) == 0;
        }
        return std::memcmp(s + at, from, k) == 0;
    };
    if (!piece(tail, n)) return false;

    int32_t level = int32_t(word_at(table, idx, cli_path.depth_pos));
    int32_t ancestor = int32_t(word_at(table, idx, cli_path.parent_pos));
    while (level > 0) {
        const char *from = comp.path_pool + word_at(table, ancestor, cli_path.off_pos);
        const int32_t depth = int32_t(word_at(table, ancestor, cli_path.depth_pos));
        const int64_t diff = int64_t(level) - depth;
        if (diff > 0) {
            // Without the catalogue's aid: the byte scan up to the NUL.
            const size_t k = piece_length(table, idx, ancestor, cli_path.off_pos, comp.path_pool, from, diff,
                                          nullptr, false);
            if (k > room)
                return s[0] == '@' && len == (room > 0 ? matched + 1 : matched);
            room -= k;
            if (!piece(from, k)) return false;
        }
        level = depth;
        ancestor = int32_t(word_at(table, ancestor, cli_path.parent_pos));
    }
    return matched == len && !first_differs;
}

// Whether `rec` holds what creating the record of the command whose head
// entry is at `head` would put there: its paths, marks, last key and mode,
// and no slot more or less.
bool holds_command(const cmd_sr_cmd &rec, const comp_info_def &comp, int32_t comp_num,
                   int32_t head) {
    const cmd_path_entry *table = comp.entries;
    if (rec.attr_count < 1 || rec.attr_count > CMD_SR_MAX_ATTRS) return false;
    // The markers first, which cost no path; a terminator among the
    // entries (cli_off 0) differs in its path below.
    uint32_t key_ref = 0;
    int32_t mode = 0;
    for (int32_t k = 0; k < rec.attr_count; ++k) {
        const cmd_path_entry &e = table[head + k];
        if ((k > 0 && (e.flags & CMD_ENTRY_HEAD) != 0) || e.cli_off == 0 ||
            rec.attrs[k].mark != ((e.flags & CMD_ENTRY_MARK) != 0))
            return false;
        if (e.flags & CMD_ENTRY_MODE) mode = 1;
        if (e.flags & CMD_ENTRY_KEY) key_ref = uint32_t(comp_num) * 65536u + uint32_t(head + k + 1);
    }
    if (rec.key_ref != key_ref || rec.mode != mode) return false;
    // The collection stopped where the slots end.
    const cmd_path_entry &next = table[head + rec.attr_count];
    if (rec.attr_count < CMD_SR_MAX_ATTRS && (next.flags & CMD_ENTRY_HEAD) == 0 && next.cli_off != 0 &&
        !cli_path_is(comp, head + rec.attr_count, ""))
        return false;
    for (int32_t k = 0; k < rec.attr_count; ++k)
        if (!rec.attrs[k].path || !cli_path_is(comp, head + k, rec.attrs[k].path)) return false;
    return true;
}

// Whether `rec` is the record of the command whose head entry is at `head`
// in component comp_idx. A head id whose component byte names the
// component belongs to that component alone; units numbered above 254 all
// write 0xFF, so such a record is told apart by what it holds: it is the
// record of a command of this table with the same head id, the one given
// or another that shares its record.
CMD_PATHS_FOLDED inline bool Engine::record_of(const cmd_sr_cmd &rec, uint32_t head_attr, int32_t comp_idx, int32_t comp_num,
               int32_t head) const {
    if (rec.head_attr != head_attr) return false;
    if (((head_attr >> 16) & 0xFF) != 0xFF) return true;
    const comp_info_def &comp = comp_info_table_def[comp_idx];
    if (holds_command(rec, comp, comp_num, head)) return true;
    const cmd_path_entry *table = comp.entries;
    for (int32_t h = 0; h <= cmd_max_entry_idx[comp_idx]; ++h)
        if (h != head && (table[h].flags & CMD_ENTRY_HEAD) != 0 && table[h].attr == head_attr &&
            holds_command(rec, comp, comp_num, h))
            return true;
    return false;
}

void release_slots(cmd_sr_attr *slots) {
    for (int32_t k = 0; k < CMD_SR_MAX_ATTRS; ++k) std::free(slots[k].path);
    std::free(slots);
}

void store_value(cmd_sr_cmd &rec, int32_t slot, uint32_t attr, uint32_t value,
                 const uint32_t *user_data) {
    rec.attrs[slot].value = value;
    rec.attrs[slot].attr_id = attr;
    if (user_data) {
        rec.user_data[0] = user_data[0];
        rec.user_data[1] = user_data[1];
    }
}

bool ends_command(const cmd_path_entry &e) {
    return (e.flags & CMD_ENTRY_HEAD) != 0 || e.cli_off == 0;
}

// True when the catalogue is sized and both indexes are valid: the case in
// which cmd_paths_check_bounds returns 1 and does nothing else, tested
// without a call on the searches' way.
[[gnu::always_inline]] inline bool Engine::in_bounds(int32_t comp_idx, int32_t entry_idx) const {
    return sized.load(std::memory_order_acquire) && comp_idx >= 0 && comp_idx <= cmd_max_comp_idx &&
           entry_idx >= 0 && entry_idx <= cmd_max_entry_idx[comp_idx];
}

// ---- Searches: through the lookup index, or by scanning -------------------
// Both give the same answer: the index holds, for every match key, the
// positions that a scan pass reaches, in table order.

// The index of one unit's table: its slots and, behind them, its links.
struct UnitIndex {
    const uint16_t *slot;
    uint32_t bits; // 2^bits slots; 0: the catalogue has no index for this table
};

[[gnu::always_inline]] inline UnitIndex Engine::unit_index(int32_t comp_idx) const {
    if (!cmdpaths_search_units || !cmdpaths_search_words) return {nullptr, 0};
    if (uint32_t(comp_idx) >= cmdpaths_search_units[0]) return {nullptr, 0};
    // Unsigned, so that the address needs no sign extension.
    const uint32_t *unit = cmdpaths_search_units + 1 + 2 * size_t(uint32_t(comp_idx));
    return {cmdpaths_search_words + unit[0], unit[1]};
}

// The exact pass and then the fallback pass, through the index: the first
// position of the key whose cid matches, else the key's first position.
[[gnu::always_inline]] inline Hit Engine::find_indexed(const cmd_path_entry *table, UnitIndex index, int32_t comp_idx,
                                                       int32_t cid, uint32_t key) const {
    const uint32_t mask = (1u << index.bits) - 1;
    const uint16_t *link = index.slot + mask + 1;
    uint32_t first;
    for (uint32_t s = cmd_index_slot(cmd_index_key_hash(key), index.bits);; s = (s + 1) & mask) {
        first = index.slot[s];
        if (first == CMD_INDEX_NONE) return {nullptr, -1};
        if ((table[first].attr & match_key_mask) == key) break;
    }
    for (uint32_t p = first; p != CMD_INDEX_NONE; p = link[p]) {
        if (table[p].cid == cid) {
            set_exact_path_found(1);
            return {&table[p], int32_t(p)};
        }
    }
    if (comp_idx == shared_comp_idx) set_exact_path_found(1);
    return {&table[first], int32_t(first)};
}

// The same two passes as linear scans over the first search_limit records:
// the entry found, and whether the search counts as exact. Out of line, to
// keep the indexed search small, and free of the instance, so that the
// library's exports, which fold theirs, pass none.
struct Scanned { // two words: returned in registers
    const cmd_path_entry *entry;
    int32_t at;
    bool exact;
};

[[gnu::noinline]] Scanned scan_table(const cmd_path_entry *table, int32_t comp_idx, int32_t cid, uint32_t key) {
    for (int32_t k = 0; k < search_limit && table[k].entry_num != 0; ++k)
        if ((table[k].attr & match_key_mask) == key && table[k].cid == cid) return {&table[k], k, true};
    for (int32_t k = 0; k < search_limit && table[k].entry_num != 0; ++k)
        if ((table[k].attr & match_key_mask) == key) return {&table[k], k, comp_idx == shared_comp_idx};
    return {nullptr, -1, false};
}

[[gnu::always_inline]] inline Hit Engine::find_scanned(const cmd_path_entry *table, int32_t comp_idx, int32_t cid,
                                                       uint32_t key) const {
    const Scanned s = scan_table(table, comp_idx, cid, key);
    if (s.exact) set_exact_path_found(1);
    return {s.entry, s.at};
}

// The first position below last_component_idx whose name equals `name`, or
// -1; through the name index when the catalogue has one.
inline int32_t Engine::name_position(const char *name) const {
    if (cmdpaths_name_index && cmdpaths_name_index[0] != 0) {
        const uint32_t bits = cmdpaths_name_index[0];
        const uint32_t mask = (1u << bits) - 1;
        const uint16_t *slot = cmdpaths_name_index + 1;
        for (uint32_t s = cmd_index_slot(cmd_index_name_hash(name), bits); slot[s] != CMD_INDEX_NONE;
             s = (s + 1) & mask) {
            const int32_t i = slot[s];
            if (i < last_component_idx && std::strcmp(name, component_idx_2_name[i]) == 0)
                return i;
        }
        return -1;
    }
    for (int32_t i = 0; i < last_component_idx; ++i)
        if (std::strcmp(name, component_idx_2_name[i]) == 0) return i;
    return -1;
}

// The entry search: the exact pass, then the fallback pass, through the
// unit's index when the catalogue has one.
[[gnu::always_inline]] inline Hit Engine::find_attr(int32_t comp_idx, int32_t cid, uint32_t attr,
                                                    const char **err) const {
    const uint32_t key = attr & match_key_mask;
    if (err) *err = path_not_found;
    set_exact_path_found(0);

    const cmd_path_entry *table = nullptr;
    if (in_bounds(comp_idx, 0) || cmd_paths_check_bounds(comp_idx, 0, err))
        table = comp_info_table_def[comp_idx].entries;
    if (!table) {
        if (err) *err = no_xml;
        return {nullptr, -1};
    }
    if (const UnitIndex index = unit_index(comp_idx); index.bits != 0)
        return find_indexed(table, index, comp_idx, cid, key);
    return find_scanned(table, comp_idx, cid, key);
}

int32_t Engine::find_comp_index_from_name(const char *name, int32_t, int32_t *comp_num) const {
    require_own_data();
    if (const int32_t i = name_position(name); i >= 0) {
        *comp_num = i;
        return 1;
    }
    syslog(LOG_DEBUG, "%s:%u component %s not found\n", source_file, name_not_found_line, name);
    return 0;
}

int32_t Engine::find_comp_name_from_index(int32_t comp_num, char *buf, uint32_t size) const {
    require_own_data();
    if (comp_num < 0 || comp_num >= last_component_idx) {
        syslog(LOG_CRIT, "%s:%u index %d is greater than max component %d\n", source_file,
               number_out_of_range_line, comp_num, last_component_idx);
        return 0;
    }
    std::strncpy(buf, component_idx_2_name[comp_num], size);
    return 1;
}

// The system-log message of a component index out of range. Out of line and
// free of the instance: its text buffer would otherwise take a stack guard
// into every search.
[[gnu::noinline, gnu::cold]] void log_component_index(int32_t comp_num) {
    char text[1023];
    std::snprintf(text, sizeof text, "cmd_path_get: invalid component index %d\n", comp_num);
    ::syslog(LOG_NOTICE, "%s", text);
}

CMD_PATHS_FOLDED int32_t Engine::cmd_paths_check_bounds(int32_t comp_idx, int32_t entry_idx, const char **err) const {
    if (!cmd_paths_table_sizing()) {
        print("cmd_path_get: tables have no end\n");
        if (err) *err = bad_tables;
        return 0;
    }
    if (comp_idx < 0 || comp_idx > cmd_max_comp_idx) {
        if (send_log) log_component_index(plus_one(comp_idx));
        if (err) *err = bad_comp;
        return 0;
    }
    if (entry_idx < 0 || entry_idx > cmd_max_entry_idx[comp_idx]) {
        print("cmd_path_get: invalid attribute index %d component %d\n",
                    plus_one(entry_idx), plus_one(comp_idx));
        if (err) *err = bad_comp_attr;
        return 0;
    }
    return 1;
}

const cmd_path_entry *Engine::cmd_find_attr(int32_t comp_idx, int32_t cid, uint32_t attr,
                                    const char **err) const {
    return find_attr(comp_idx, cid, attr, err).entry;
}

// cmd_path_complete over any table: assembled without the catalogue's aid.
char *path_complete(const cmd_path_entry *table, int32_t entry_idx, const char *pool,
                        uint32_t off_pos, uint32_t depth_pos, uint32_t parent_pos, char *buf_lo,
                        char *buf_hi) {
    return assemble(table, entry_idx, pool, off_pos, depth_pos, parent_pos, buf_lo, buf_hi, {false, nullptr});
}

CMD_PATHS_FOLDED const char *Engine::cmd_xmlpath_get(int32_t cid, uint32_t attr, uint32_t *key_out, uint32_t kind) const {
    const Found f = find_by_attr(cid, attr);
    if (!f.entry) return nullptr;
    if (key_out) *key_out = f.entry->flags & CMD_ENTRY_KEY;
    char *buf = shared_path_buf();
    if (!buf) return nullptr;
    const int32_t at = found_position(f);
    // Each kind assembled with its word positions known.
    return with_kind(int32_t(kind), [&]<const PathKind &K>() {
        return complete_in(f.comp_idx, at, K, buf, buf + CMD_PATH_BUF_SIZE);
    });
}

const char *Engine::cmd_yesPath_get(int32_t cid, uint32_t attr, uint32_t *key_out) const {
    return cmd_xmlpath_get(cid, attr, key_out, 0);
}

const char *Engine::cmd_noPath_get(int32_t cid, uint32_t attr, uint32_t *key_out) const {
    return cmd_xmlpath_get(cid, attr, key_out, 1);
}

const char *Engine::cmd_path_get(int32_t cid, uint32_t attr, uint8_t *is_key) const {
    const Found f = find_by_attr(cid, attr);
    if (f.comp_num == -1) return nullptr;
    if (!f.entry) return f.err;
    if (is_key) *is_key = (f.entry->flags & CMD_ENTRY_KEY) != 0;
    char *buf = shared_path_buf();
    if (!buf) return nullptr;
    return complete_in(f.comp_idx, found_position(f), cli_path, buf, buf + CMD_PATH_BUF_SIZE);
}

CMD_PATHS_FOLDED const char *Engine::cmd_path_get_from_entry(int32_t comp_idx, int32_t entry_idx) const {
    require_own_data();
    // An absent table passes the bounds check at entry 0: it has no path.
    if (!comp_info_table_def[comp_idx].entries) return nullptr;
    char *buf = shared_path_buf();
    if (!buf) return nullptr;
    return complete_in(comp_idx, entry_idx, cli_path, buf, buf + CMD_PATH_BUF_SIZE);
}

void Engine::cmd_path_show(int32_t comp_num, int32_t mode) const {
    const int32_t comp_idx = minus_one(comp_num);
    const cmd_path_entry *table = nullptr;
    if (cmd_paths_check_bounds(comp_idx, 0, nullptr)) table = comp_info_table_def[comp_idx].entries;
    if (!table) {
        print("no table");
        return;
    }
    char *buf = shared_path_buf();
    if (!buf) return;
    char *const end = buf + CMD_PATH_BUF_SIZE;

    for (int32_t k = 0; table[k].entry_num != 0; ++k) {
        const cmd_path_entry &e = table[k];
        const int32_t number = int32_t(e.attr & attr_number_mask);
        // In mode 1 the no path is built in front of the yes path, which
        // stays intact behind it.
        char *upper = end;
        if (mode == 1 || mode == 2) {
            if (char *p = complete_in(comp_idx, k, yes_path, buf, upper)) {
                upper = p;
                print("%4d %4d 0x%08x %4d 0 %s\n", e.entry_num, number, e.attr, e.cid, p);
            }
        }
        if (mode == 1 || mode == 3) {
            // A yes path that leaves less than the two bytes an assembly
            // needs in front of it has been printed already: the no path
            // then takes the whole buffer.
            if (upper - buf < 2) upper = end;
            if (char *p = complete_in(comp_idx, k, no_path, buf, upper))
                print("%4d %4d 0x%08x %4d 1 %s\n", e.entry_num, number, e.attr, e.cid, p);
        }
        if (mode == 0) {
            if (char *p = complete_in(comp_idx, k, cli_path, buf, end))
                print("%4d %4d 0x%08x %4d %s\n", e.entry_num, number, e.attr, e.cid, p);
        }
        if (mode == 4) {
            if (char *p = complete_in(comp_idx, k, ro_path, buf, end))
                print("%4d %4d 0x%08x %4d 0 %s\n", e.entry_num, number, e.attr, e.cid, p);
        }
    }
}

const char *Engine::cmd_enum_get(int32_t cid, uint32_t attr, int32_t value) const {
    const EnumList list = enum_list(cid, attr, value);
    if (!list.items) return list.failure;
    if (const cmd_enum_item *item = enum_item(list.items, value)) return list.pool + item->name_off;
    std::snprintf(cmd_enum_text_buf, sizeof cmd_enum_text_buf, "unknown enum:<%d>", value);
    return cmd_enum_text_buf;
}

int32_t Engine::cmd_enum_map_get(int32_t cid, uint32_t attr, int32_t value) const {
    const EnumList list = enum_list(cid, attr, value);
    if (!list.items) return -1;
    return enum_item(list.items, value) ? 0 : -1;
}

int32_t Engine::cmd_sr_add_attr(cmd_sr_cmd *cmd_list, uint32_t attr, uint32_t value,
                        const uint32_t *user_data, int32_t *out) const {
    *out = 0;
    const Found f = find_by_attr(0, attr);
    if (!f.entry) return -1;
    const cmd_path_entry *table = comp_info_table_def[f.comp_idx].entries;

    const int32_t own = entry_position(*f.entry);
    int32_t head = own;
    while (head >= 0 && (table[head].flags & CMD_ENTRY_HEAD) == 0) --head;
    if (head < 0) return -1;
    const int32_t slot = own - head;
    if (slot >= CMD_SR_MAX_ATTRS) {
        print("too many attr\n");
        return -1;
    }

    const uint32_t head_attr = table[head].attr;
    int32_t i = 0;
    while (i < CMD_SR_MAX_COMMANDS && cmd_list[i].head_attr != 0 &&
           !record_of(cmd_list[i], head_attr, f.comp_idx, f.comp_num, head))
        ++i;
    if (i == CMD_SR_MAX_COMMANDS) {
        print("too many commands\n");
        return -1;
    }
    cmd_sr_cmd &rec = cmd_list[i];
    if (rec.head_attr != 0) {
        store_value(rec, slot, attr, value, user_data);
        return 0;
    }

    // A new record: collect every entry of the command into a slot array.
    // Running out of memory refuses the value, rather than leaving a record
    // that lacks some of its command's paths for the life of the list.
    if (!shared_path_buf()) return -1;
    auto *slots = static_cast<cmd_sr_attr *>(std::calloc(CMD_SR_MAX_ATTRS, sizeof(cmd_sr_attr)));
    if (!slots) return -1;
    int32_t count = 0;
    uint32_t key_ref = 0;
    int32_t mode = 0;
    for (int32_t k = 0;; ++k) {
        // Copied at once: the next assembly overwrites the shared buffer.
        const char *path = cmd_path_get_from_entry(f.comp_idx, head + k);
        if (!path || *path == '\0') break;
        char *copy = strdup(path);
        if (!copy) {
            release_slots(slots);
            return -1;
        }
        const cmd_path_entry &e = table[head + k];
        if (e.flags & CMD_ENTRY_MODE) mode = 1;
        if (e.flags & CMD_ENTRY_KEY) key_ref = uint32_t(f.comp_num) * 65536u + uint32_t(head + k + 1);
        if (e.flags & CMD_ENTRY_MARK) slots[k].mark = 1;
        slots[k].path = copy;
        ++count;
        if (k == CMD_SR_MAX_ATTRS - 1 || (table[head + k + 1].flags & CMD_ENTRY_HEAD) != 0) break;
    }
    if (count == CMD_SR_MAX_ATTRS && !ends_command(table[head + CMD_SR_MAX_ATTRS])) {
        print("too many attr\n");
        release_slots(slots);
        return -1;
    }

    rec.head_attr = head_attr;
    rec.attr_count = count;
    rec.key_ref = key_ref;
    rec.mode = mode;
    rec.attrs = slots;
    store_value(rec, slot, attr, value, user_data);

    int32_t keys = (table[head].flags & CMD_ENTRY_KEY) != 0;
    for (int32_t k = head + 1; !ends_command(table[k]); ++k)
        if (table[k].flags & CMD_ENTRY_KEY) ++keys;
    *out = i == 0 ? keys : -1;
    return 0;
}

} // namespace cmd_paths_engine

#ifndef CMD_PATHS_ENGINE_ONLY
using cmd_paths_engine::library;

// Each exported function is its engine function over the library's instance
// (cmd_paths_library.h), flattened: no call passes the instance.
extern "C" {

[[gnu::flatten]] int32_t find_comp_index_from_name(const char *name, int32_t unused, int32_t *comp_num) {
    return library.find_comp_index_from_name(name, unused, comp_num);
}

[[gnu::flatten]] int32_t find_comp_name_from_index(int32_t comp_num, char *buf, uint32_t size) {
    return library.find_comp_name_from_index(comp_num, buf, size);
}

[[gnu::flatten]] int32_t cmd_paths_table_sizing(void) { return library.cmd_paths_table_sizing(); }

[[gnu::flatten]] int32_t cmd_paths_check_bounds(int32_t comp_idx, int32_t entry_idx, const char **err) {
    return library.cmd_paths_check_bounds(comp_idx, entry_idx, err);
}

[[gnu::flatten]] const cmd_path_entry *cmd_find_attr(int32_t comp_idx, int32_t cid, uint32_t attr, const char **err) {
    return library.cmd_find_attr(comp_idx, cid, attr, err);
}

[[gnu::flatten]] char *cmd_path_complete(const cmd_path_entry *table, int32_t entry_idx, const char *pool,
                                         uint32_t off_pos, uint32_t depth_pos, uint32_t parent_pos, char *buf_lo,
                                         char *buf_hi) {
    using namespace cmd_paths_engine;
    const AssemblyAid aid = library.aid_of_table(table, entry_idx, pool);
    // The four kinds that the library's callers pass, each assembled with
    // its word positions known; any other positions in general.
    if (depth_pos == off_pos + 4 && parent_pos == off_pos + 8) {
        switch (off_pos) {
        case cli_path.off_pos: return assemble_kind<cli_path>(table, entry_idx, pool, buf_lo, buf_hi, aid);
        case yes_path.off_pos: return assemble_kind<yes_path>(table, entry_idx, pool, buf_lo, buf_hi, aid);
        case no_path.off_pos: return assemble_kind<no_path>(table, entry_idx, pool, buf_lo, buf_hi, aid);
        case ro_path.off_pos: return assemble_kind<ro_path>(table, entry_idx, pool, buf_lo, buf_hi, aid);
        default: break;
        }
    }
    return assemble(table, entry_idx, pool, off_pos, depth_pos, parent_pos, buf_lo, buf_hi, aid);
}

[[gnu::flatten]] const char *cmd_xmlpath_get(int32_t cid, uint32_t attr, uint32_t *key_out, uint32_t kind) {
    return library.cmd_xmlpath_get(cid, attr, key_out, kind);
}

[[gnu::flatten]] const char *cmd_yesPath_get(int32_t cid, uint32_t attr, uint32_t *key_out) {
    return library.cmd_yesPath_get(cid, attr, key_out);
}

[[gnu::flatten]] const char *cmd_noPath_get(int32_t cid, uint32_t attr, uint32_t *key_out) {
    return library.cmd_noPath_get(cid, attr, key_out);
}

[[gnu::flatten]] const char *cmd_path_get(int32_t cid, uint32_t attr, uint8_t *is_key) {
    return library.cmd_path_get(cid, attr, is_key);
}

[[gnu::flatten]] const char *cmd_path_get_from_entry(int32_t comp_idx, int32_t entry_idx) {
    return library.cmd_path_get_from_entry(comp_idx, entry_idx);
}

[[gnu::flatten]] void cmd_path_show(int32_t comp_num, int32_t mode) { library.cmd_path_show(comp_num, mode); }

[[gnu::flatten]] const char *cmd_enum_get(int32_t cid, uint32_t attr, int32_t value) {
    return library.cmd_enum_get(cid, attr, value);
}

[[gnu::flatten]] int32_t cmd_enum_map_get(int32_t cid, uint32_t attr, int32_t value) {
    return library.cmd_enum_map_get(cid, attr, value);
}

[[gnu::flatten]] int32_t cmd_sr_add_attr(cmd_sr_cmd *cmd_list, uint32_t attr, uint32_t value, const uint32_t *user_data,
                        int32_t *out) {
    return library.cmd_sr_add_attr(cmd_list, attr, value, user_data, out);
}

} // extern "C"
#endif
