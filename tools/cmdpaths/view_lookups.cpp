// SPDX-License-Identifier: Apache-2.0
// The library's own lookups (cmd_paths_engine.h) over the tables of a
// library file, with state of their own: the same code as the library's,
// over other tables.
#include "lookups.h"

#include "cmd_paths_engine.h"
#include "cmd_paths_index_build.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace cmdpaths_tool {

namespace {

// The indexes of the lookups, as the compiler writes them into a library
// (cmd_paths_index.h): a file's library has them, but hidden, so they are
// built again over the tables read.
struct SearchIndex {
    std::vector<uint32_t> units;
    std::vector<uint16_t> words{0}; // word 0 belongs to no unit
};

// The byte positions of the off words of the kinds as cmdpaths_find_path
// numbers them: yes, no, readonly, cli.
constexpr std::size_t off_pos[] = {offsetof(cmd_path_entry, yes_off), offsetof(cmd_path_entry, no_off),
                                   offsetof(cmd_path_entry, ro_off), offsetof(cmd_path_entry, cli_off)};

// The expanded path of kind `kind` of an entry, whole, in `buf`: assembled
// again in a larger buffer when the assembly marks it as not fitting ("!",
// or '@' in front of a text that is not the whole path: some paths begin
// with '@'), up to the reader's bound on texts. Null when the entry has no
// such path.
const char *whole_path(const comp_info_def &c, int32_t entry, int32_t kind, std::vector<char> &buf)
{
    const uint32_t at = uint32_t(off_pos[kind]);
    for (;;) {
        const char *p = cmd_paths_engine::path_complete(c.entries, entry, c.path_pool, at, at + 4, at + 8,
                                                        buf.data(), buf.data() + buf.size());
        const bool cut = p && (std::strcmp(p, "!") == 0 ||
                               (p[0] == '@' && !cmd_paths_engine::path_is(c, {false, nullptr}, entry, kind, p,
                                                                           std::strlen(p))));
        if (!cut || buf.size() >= (std::size_t{64} << 20))
            return p;
        buf.resize(buf.size() * 8);
    }
}

cmd_index_build::PathIndex path_index(const cmdpaths::check::CatalogueView &view)
{
    std::array<std::vector<cmd_index_build::PathOf>, 4> paths;
    std::vector<uint32_t> pool_sizes;
    uint32_t longest = 0;
    std::vector<char> buf(CMD_PATH_BUF_SIZE);
    for (uint32_t c = 0; view.descriptors[c].comp_num != 0; ++c) {
        const comp_info_def &d = view.descriptors[c];
        uint32_t n = 0;
        // The pool reaches as far as its last text that an entry names.
        std::size_t pool_end = 0;
        for (; d.entries && d.entries[n].entry_num != 0; ++n)
            for (uint32_t k = 0; k < 4; ++k) {
                uint32_t off;
                std::memcpy(&off, reinterpret_cast<const char *>(&d.entries[n]) + off_pos[k], sizeof off);
                if (off == 0)
                    continue;
                pool_end = std::max(pool_end, off + std::strlen(d.path_pool + off) + 1);
                const char *p = whole_path(d, int32_t(n), int32_t(k), buf);
                paths[k].push_back({cmd_index_path_hash(k, p, std::strlen(p)), c, n});
            }
        longest = std::max(longest, n);
        pool_sizes.push_back(uint32_t(pool_end));
    }
    return cmd_index_build::path_index(paths, longest, pool_sizes);
}

SearchIndex search_index(const cmdpaths::check::CatalogueView &view)
{
    SearchIndex index;
    int32_t count = 0;
    while (view.descriptors[count].comp_num != 0)
        ++count;
    index.units.push_back(uint32_t(count));
    for (int32_t c = 0; c < count; ++c) {
        const cmd_path_entry *table = view.descriptors[c].entries;
        std::size_t n = 0;
        while (table && n < 10000 && table[n].entry_num != 0)
            ++n;
        uint32_t bits = 0;
        const std::vector<uint16_t> words =
            cmd_index_build::unit_words(n, [&](std::size_t p) { return table[p].attr & 0x00FFFFFFu; }, bits);
        index.units.push_back(words.empty() ? 0 : uint32_t(index.words.size()));
        index.units.push_back(bits);
        index.words.insert(index.words.end(), words.begin(), words.end());
    }
    return index;
}

class ViewLookups final : public Lookups {
public:
    explicit ViewLookups(const cmdpaths::check::CatalogueView &view)
        : index_(search_index(view)),
          paths_(path_index(view)),
          engine_{view.descriptors,
                  view.names,
                  view.name_count,
                  index_.units.data(),
                  index_.words.data(),
                  nullptr, // no name index: the name lookup scans, and answers alike
                  paths_.header.data(),
                  paths_.words.data(),
                  nullptr, // no aid: the assembly measures and scans, and answers alike
                  nullptr,
                  comp_index_,
                  exact_,
                  max_comp_idx_,
                  max_entry_idx_,
                  sized_,
                  sizing_lock_,
                  path_buf_,
                  enum_text_,
                  false, // the system log is the library's, not the tool's
                  false} // the tables are the reader's copies
    {
    }
    ViewLookups(const ViewLookups &) = delete;
    ViewLookups &operator=(const ViewLookups &) = delete;
    ~ViewLookups() override
    {
        std::free(max_entry_idx_);
        std::free(path_buf_.load());
    }

    int32_t &comp_index() override { return comp_index_; }
    int32_t exact_path_found() const override { return exact_; }
    int32_t find_comp_index_from_name(const char *name, int32_t *comp_num) override
    {
        return engine_.find_comp_index_from_name(name, 0, comp_num);
    }
    const cmd_path_entry *find_attr(int32_t comp_idx, int32_t cid, uint32_t attr, const char **err) override
    {
        return engine_.cmd_find_attr(comp_idx, cid, attr, err);
    }
    const char *path_get(int32_t cid, uint32_t attr, uint8_t *is_key) override
    {
        return engine_.cmd_path_get(cid, attr, is_key);
    }
    const char *xmlpath_get(int32_t cid, uint32_t attr, uint32_t *key, uint32_t kind) override
    {
        return engine_.cmd_xmlpath_get(cid, attr, key, kind);
    }
    const char *path_get_from_entry(int32_t comp_idx, int32_t entry_idx) override
    {
        return engine_.cmd_path_get_from_entry(comp_idx, entry_idx);
    }
    void path_show(int32_t comp_num, int32_t mode) override { engine_.cmd_path_show(comp_num, mode); }
    const char *enum_get(int32_t cid, uint32_t attr, int32_t value) override
    {
        return engine_.cmd_enum_get(cid, attr, value);
    }
    int32_t enum_map_get(int32_t cid, uint32_t attr, int32_t value) override
    {
        return engine_.cmd_enum_map_get(cid, attr, value);
    }
    int32_t find_path(int32_t kind, const char *path, uint32_t *cursor, int32_t *comp_idx,
                      int32_t *entry_idx) override
    {
        return engine_.cmdpaths_find_path(kind, path, cursor, comp_idx, entry_idx);
    }
    int32_t check_bounds(int32_t comp_idx, int32_t entry_idx, const char **err) override
    {
        return engine_.cmd_paths_check_bounds(comp_idx, entry_idx, err);
    }
    int32_t sr_add_attr(cmd_sr_cmd *cmd_list, uint32_t attr, uint32_t value, const uint32_t *user_data,
                        int32_t *out) override
    {
        return engine_.cmd_sr_add_attr(cmd_list, attr, value, user_data, out);
    }

private:
    const SearchIndex index_;
    const cmd_index_build::PathIndex paths_;
    // The state that the library keeps process-wide, this view's own.
    int32_t comp_index_ = 0, exact_ = 0, max_comp_idx_ = -1;
    int32_t *max_entry_idx_ = nullptr;
    std::atomic<bool> sized_{false};
    pthread_mutex_t sizing_lock_ = PTHREAD_MUTEX_INITIALIZER;
    std::atomic<char *> path_buf_{nullptr};
    char enum_text_[50] = {};
    const cmd_paths_engine::Engine engine_;
};

} // namespace

std::unique_ptr<Lookups> view_lookups(const cmdpaths::check::CatalogueView &view)
{
    return std::make_unique<ViewLookups>(view);
}

} // namespace cmdpaths_tool
