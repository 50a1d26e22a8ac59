// SPDX-License-Identifier: Apache-2.0
// The library's lookups over the tables of a library file: the same
// searches, fallbacks, texts and lines on standard output, step for step, so
// that `cmdpaths --library FILE` answers as FILE would. The tables hold
// every invariant (the caller checked them), so the walks need no guards of
// their own beyond the library's limits.
#include "lookups.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace cmdpaths_tool {

namespace {

// Answers path and enumeration queries from a library file's tables. Queries by attribute go
// through find_by_attr, which picks the component, and find_attr, which picks the entry; the path
// is then put together by complete, or the list read by enum_item. find_path goes the other way,
// from a path to its entry. Paths share one buffer, so a returned path holds only until the next
// one is completed. The entry bounds are counted once, in the constructor, and check_bounds relies
// on them.
constexpr char bad_comp[] = "(null:bad-comp)";
constexpr char bad_comp_attr[] = "(null:bad-comp-attr)";
constexpr char path_not_found[] = "path-not-found";
constexpr char no_xml[] = "component does not support xml";
constexpr char bad_comp_idx[] = "bad-comp-idx";
constexpr char no_enum_table[] = "(null:no-enum-table)";

// Bounds both passes of find_attr: entries from position 10000 on are not found by attribute,
// while path_show and find_path walk on to the terminator.
constexpr int32_t search_limit = 10000;
// A zero-based index, so this is component number 3. A match there counts as exact even when the
// cid differs.
constexpr int32_t shared_comp_idx = 2;
// The top byte takes no part in a match: 0x80030005 and 0x00030005 have the same key. The
// component byte below it does.
constexpr uint32_t match_key_mask = 0x00FFFFFF;

// Byte positions, inside cmd_path_entry, of the three words that describe one kind of path.
struct Kind {
    uint32_t off_pos, depth_pos, parent_pos;
};
// Relies on the depth and parent words following the offset word directly, 4 bytes each: an offset
// word at 16 gives 16, 20 and 24. A change to the struct's layout must keep that order.
constexpr Kind kind_at(std::size_t off_pos)
{
    return {uint32_t(off_pos), uint32_t(off_pos + 4), uint32_t(off_pos + 8)};
}
constexpr Kind cli_path = kind_at(offsetof(cmd_path_entry, cli_off));
constexpr Kind yes_path = kind_at(offsetof(cmd_path_entry, yes_off));
constexpr Kind no_path = kind_at(offsetof(cmd_path_entry, no_off));
constexpr Kind ro_path = kind_at(offsetof(cmd_path_entry, ro_off));

// Kinds without a case of their own, 3 among them, mean the cli path.
const Kind &path_kind(uint32_t kind)
{
    switch (kind) {
    case 0: return yes_path;
    case 1: return no_path;
    case 2: return ro_path;
    default: return cli_path;
    }
}

// Entry numbers count from 1 and may be negative; the sign is dropped, so 5 and -5 both give
// position 4. The 64-bit step keeps the negation of the smallest int32_t from overflowing.
int32_t entry_position(const cmd_path_entry &e)
{
    return e.entry_num < 0 ? int32_t(-int64_t(e.entry_num) - 1) : e.entry_num - 1;
}

class FileLookups final : public Lookups {
public:
    FileLookups(const cmdpaths::check::CatalogueView &view, PathCompletion completion)
        : view_(view), complete_(completion)
    {
        // The reader has bounded every table: sizing cannot fail.
        for (const comp_info_def *d = view.descriptors; d->comp_num != 0; ++d) {
            // Three entries give a highest index of 2. An empty table gives -1, so check_bounds
            // refuses even index 0. A missing table gives 0, so the check passes quietly and
            // find_attr goes on to report no_xml.
            int32_t k = 0;
            while (d->entries && d->entries[k].entry_num != 0)
                ++k;
            highest_.push_back(d->entries ? k - 1 : 0);
        }
    }

    // Returned by reference so that the caller can set the component used for attributes whose
    // component byte is 0xFF.
    int32_t &comp_index() override { return comp_index_; }
    int32_t exact_path_found() const override { return exact_; }

    // The index in the name table is the component number itself, 0 included. Without a match
    // *comp_num is left as it was.
    int32_t find_comp_index_from_name(const char *name, int32_t *comp_num) override
    {
        for (int32_t i = 0; i < view_.name_count; ++i)
            if (view_.names[i] && std::strcmp(name, view_.names[i]) == 0) {
                *comp_num = i;
                return 1;
            }
        return 0;
    }

    // Searches twice: first for key and cid together, then for the key alone, where the first
    // entry in table order wins. *err is set before the search and stays set on success, so
    // callers must test the entry first. A component out of range ends with no_xml, because the
    // table is then null too.
    const cmd_path_entry *find_attr(int32_t comp_idx, int32_t cid, uint32_t attr, const char **err) override
    {
        const uint32_t key = attr & match_key_mask;
        if (err)
            *err = path_not_found;
        exact_ = 0;
        const cmd_path_entry *table = nullptr;
        if (check_bounds(comp_idx, 0, err))
            table = view_.descriptors[comp_idx].entries;
        if (!table) {
            if (err)
                *err = no_xml;
            return nullptr;
        }
        for (int32_t k = 0; k < search_limit && table[k].entry_num != 0; ++k)
            if ((table[k].attr & match_key_mask) == key && table[k].cid == cid) {
                exact_ = 1;
                return &table[k];
            }
        for (int32_t k = 0; k < search_limit && table[k].entry_num != 0; ++k)
            if ((table[k].attr & match_key_mask) == key) {
                if (comp_idx == shared_comp_idx)
                    exact_ = 1;
                return &table[k];
            }
        return nullptr;
    }

    // A failed search returns its error text in place of a path, and null comes back when no
    // component is selected; xmlpath_get returns null in both cases. *is_key is written only when
    // an entry is found.
    const char *path_get(int32_t cid, uint32_t attr, uint8_t *is_key) override
    {
        const Found f = find_by_attr(cid, attr);
        if (f.comp_num == -1)
            return nullptr;
        if (!f.entry)
            return f.err;
        if (is_key)
            *is_key = (f.entry->flags & CMD_ENTRY_KEY) != 0;
        return complete(f.comp_idx, entry_position(*f.entry), cli_path, buf_.data() + buf_.size());
    }

    const char *xmlpath_get(int32_t cid, uint32_t attr, uint32_t *key, uint32_t kind) override
    {
        const Found f = find_by_attr(cid, attr);
        if (!f.entry)
            return nullptr;
        // The masked flag bit as it stands, not reduced to 0 or 1 as in path_get.
        if (key)
            *key = f.entry->flags & CMD_ENTRY_KEY;
        return complete(f.comp_idx, entry_position(*f.entry), path_kind(kind), buf_.data() + buf_.size());
    }

    // Takes zero-based positions and does not call check_bounds, so the caller must pass ones that
    // exist.
    const char *path_get_from_entry(int32_t comp_idx, int32_t entry_idx) override
    {
        return complete(comp_idx, entry_idx, cli_path, buf_.data() + buf_.size());
    }

    void path_show(int32_t comp_num, int32_t mode) override
    {
        // Unsigned arithmetic lets the smallest int32_t wrap instead of overflowing. Number 0
        // becomes -1, which check_bounds refuses.
        const int32_t comp_idx = int32_t(uint32_t(comp_num) - 1u);
        const cmd_path_entry *table = nullptr;
        if (check_bounds(comp_idx, 0, nullptr))
            table = view_.descriptors[comp_idx].entries;
        if (!table) {
            std::fputs("no table", stdout);
            return;
        }
        char *const end = buf_.data() + buf_.size();
        // Mode 0 prints cli paths, 1 both yes and no, 2 yes, 3 no and 4 readonly. Entries without
        // a path of that kind print no line.
        for (int32_t k = 0; table[k].entry_num != 0; ++k) {
            const cmd_path_entry &e = table[k];
            const auto number = int32_t(e.attr & 0x7FFF);
            char *upper = end;
            if (mode == 1 || mode == 2) {
                if (char *p = complete(comp_idx, k, yes_path, upper)) {
                    // The no path is completed below the yes path, with the start of the yes path
                    // as its upper end.
                    upper = p;
                    std::printf("%4d %4d 0x%08x %4d 0 %s\n", e.entry_num, number, e.attr, e.cid, p);
                }
            }
            if (mode == 1 || mode == 3) {
                // With fewer than 2 bytes left there is no room for a character and its
                // terminator. The yes line is already printed, so its space can be used again.
                if (upper - buf_.data() < 2)
                    upper = end;
                if (char *p = complete(comp_idx, k, no_path, upper))
                    std::printf("%4d %4d 0x%08x %4d 1 %s\n", e.entry_num, number, e.attr, e.cid, p);
            }
            if (mode == 0)
                if (char *p = complete(comp_idx, k, cli_path, end))
                    std::printf("%4d %4d 0x%08x %4d %s\n", e.entry_num, number, e.attr, e.cid, p);
            if (mode == 4)
                if (char *p = complete(comp_idx, k, ro_path, end))
                    std::printf("%4d %4d 0x%08x %4d 0 %s\n", e.entry_num, number, e.attr, e.cid, p);
        }
    }

    // The text comes from the library's pool, from a failure constant or from enum_text_, which
    // the next unknown value overwrites.
    const char *enum_get(int32_t cid, uint32_t attr, int32_t value) override
    {
        const EnumList list = enum_list(cid, attr, value);
        if (!list.items)
            return list.failure;
        if (const cmd_enum_item *item = enum_item(list.items, value))
            return list.pool + item->name_off;
        std::snprintf(enum_text_, sizeof enum_text_, "unknown enum:<%d>", value);
        return enum_text_;
    }

    // Gives 0 when the value is in the list and -1 otherwise, whatever the reason.
    int32_t enum_map_get(int32_t cid, uint32_t attr, int32_t value) override
    {
        const EnumList list = enum_list(cid, attr, value);
        if (!list.items)
            return -1;
        return enum_item(list.items, value) ? 0 : -1;
    }

    // Every entry in (component, position) order; the cursor counts the
    // entries passed, over the whole catalogue.
    int32_t find_path(int32_t kind, const char *path, uint32_t *cursor, int32_t *comp_idx,
                      int32_t *entry_idx) override
    {
        if (kind < 0 || kind > 3)
            return 0;
        const Kind &k = kind == 3 ? cli_path : path_kind(uint32_t(kind));
        uint32_t passed = 0;
        for (int32_t c = 0; c < int32_t(highest_.size()); ++c) {
            const cmd_path_entry *table = view_.descriptors[c].entries;
            if (!table || !view_.descriptors[c].path_pool)
                continue;
            for (int32_t e = 0; table[e].entry_num != 0; ++e, ++passed) {
                // Passed entries are counted but not completed. If the first component has 3
                // entries and the match is the second entry of the next, passed is 4 and the
                // cursor becomes 5, where the next call resumes. Components without tables add
                // nothing to the count.
                if (passed < *cursor)
                    continue;
                const char *p = complete(c, e, k, buf_.data() + buf_.size());
                if (p && std::strcmp(p, path) == 0) {
                    *cursor = passed + 1;
                    *comp_idx = c;
                    *entry_idx = e;
                    return 1;
                }
            }
        }
        *cursor = passed;
        return 0;
    }

private:
    // A comp_num of -1 means that no component was selected; err matters only when entry is null.
    struct Found {
        const cmd_path_entry *entry;
        int32_t comp_idx, comp_num;
        const char *err;
    };
    // Null items mark a failure, and failure then holds the text to return.
    struct EnumList {
        const cmd_enum_item *items;
        const char *pool;
        const char *failure;
    };

    const cmdpaths::check::CatalogueView &view_;
    PathCompletion complete_;
    std::vector<int32_t> highest_; // the highest entry index of each component
    std::vector<char> buf_ = std::vector<char>(CMD_PATH_BUF_SIZE);
    char enum_text_[50] = {};
    int32_t comp_index_ = 0, exact_ = 0;

    // cmd_paths_check_bounds, without its system-log message.
    bool check_bounds(int32_t comp_idx, int32_t entry_idx, const char **err)
    {
        if (comp_idx < 0 || comp_idx >= int32_t(highest_.size())) {
            if (err)
                *err = bad_comp;
            return false;
        }
        // The message counts from 1: entry index 7 of component index 0 is printed as index 8,
        // component 1.
        if (entry_idx < 0 || entry_idx > highest_[comp_idx]) {
            std::printf("cmd_path_get: invalid attribute index %d component %d\n",
                        int32_t(uint32_t(entry_idx) + 1u), comp_idx + 1);
            if (err)
                *err = bad_comp_attr;
            return false;
        }
        return true;
    }

    // `hi` is the end of the space the path may use: the end of the buffer, or the start of a path
    // that must be kept.
    char *complete(int32_t comp_idx, int32_t entry_idx, const Kind &kind, char *hi)
    {
        const comp_info_def &d = view_.descriptors[comp_idx];
        return complete_(d.entries, entry_idx, d.path_pool, kind.off_pos, kind.depth_pos, kind.parent_pos,
                         buf_.data(), hi);
    }

    // Bits 16 to 23 hold the component number: 0x00030005 means component 3, index 2. With 0xFF
    // there, comp_index_ chooses the component, but the search key still contains the 0xFF.
    Found find_by_attr(int32_t cid, uint32_t attr)
    {
        const uint32_t byte = (attr >> 16) & 0xFF;
        const int32_t comp = byte == 0xFF ? comp_index_ : int32_t(byte);
        // Returns before find_attr runs, so exact_ keeps the result of the previous search.
        if (comp == -1)
            return {nullptr, -1, -1, nullptr};
        const int32_t comp_idx = int32_t(uint32_t(comp) - 1u);
        const char *err = nullptr;
        const cmd_path_entry *e = find_attr(comp_idx, cid, attr, &err);
        return {e, comp_idx, comp, err};
    }

    EnumList enum_list(int32_t cid, uint32_t attr, int32_t value)
    {
        const Found f = find_by_attr(cid, attr);
        if (f.comp_num == -1)
            return {nullptr, nullptr, bad_comp_idx};
        if (!f.entry)
            return {nullptr, nullptr, f.err};
        if (f.entry->enum_idx == 0) {
            std::printf("enum_get failed: comp %d cid %d attr %d val %d\n", f.comp_idx, cid, int32_t(attr),
                        value);
            return {nullptr, nullptr, no_enum_table};
        }
        const comp_info_def &d = view_.descriptors[f.comp_idx];
        return {d.enum_table + f.entry->enum_idx, d.enum_pool, nullptr};
    }

    // If a value occurs twice, its first item wins.
    static const cmd_enum_item *enum_item(const cmd_enum_item *items, int32_t value)
    {
        for (; items->name_off != 0; ++items)
            if (items->value == value)
                return items;
        return nullptr;
    }
};

} // namespace

// The lookups keep a reference to the view, not a copy, so the view must outlive them.
std::unique_ptr<Lookups> file_lookups(const cmdpaths::check::CatalogueView &view, PathCompletion complete)
{
    return std::make_unique<FileLookups>(view, complete);
}

} // namespace cmdpaths_tool
