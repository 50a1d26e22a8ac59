#include "catalogue_diff.h"

#include "cmd_paths_types.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace cmdpaths_tool {

namespace {

// cmd_find_attr looks at no more than the first 10000 entries of a table.
constexpr std::size_t search_limit = 10000;
constexpr uint32_t match_key_mask = 0x00FFFFFFu;

struct KindInfo {
    ChangeKind kind;
    const char *name;
};

constexpr KindInfo kind_names[] = {
    {ChangeKind::component_removed, "component-removed"},
    {ChangeKind::component_renumbered, "component-renumbered"},
    {ChangeKind::component_renamed, "component-renamed"},
    {ChangeKind::attribute_removed, "attribute-removed"},
    {ChangeKind::attribute_moved, "attribute-moved"},
    {ChangeKind::cli_path, "cli-path"},
    {ChangeKind::yes_path, "yes-path"},
    {ChangeKind::no_path, "no-path"},
    {ChangeKind::readonly_path, "readonly-path"},
    {ChangeKind::key_flag, "key-flag"},
    {ChangeKind::mark_flag, "mark-flag"},
    {ChangeKind::mode_flag, "mode-flag"},
    {ChangeKind::type_code, "type-code"},
    {ChangeKind::enum_value_removed, "enum-value-removed"},
    {ChangeKind::enum_value_renamed, "enum-value-renamed"},
    {ChangeKind::index_block, "index-block"},
    {ChangeKind::info_blocks, "info-blocks"},
    {ChangeKind::info_table_removed, "info-table-removed"},
    {ChangeKind::component_added, "component-added"},
    {ChangeKind::command_added, "command-added"},
    {ChangeKind::attribute_added, "attribute-added"},
    {ChangeKind::enum_value_added, "enum-value-added"},
    {ChangeKind::info_blocks_added, "info-blocks-added"},
    {ChangeKind::info_table_added, "info-table-added"},
};

[[gnu::format(printf, 1, 2)]] std::string format(const char *fmt, ...)
{
    char buf[64];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    return buf;
}

// The component byte of a unit's attribute ids: its number, 0xFF above 254.
uint32_t component_byte(int32_t number)
{
    return number >= 1 && number <= 254 ? static_cast<uint32_t>(number) : 0xFFu;
}

// The entries of one unit, searched as cmd_find_attr searches them.
class Unit {
public:
    explicit Unit(const ImageComponent &c) : c_(c)
    {
        std::size_t n = std::min(c.entries.size(), search_limit);
        for (std::size_t k = 0; k < n; ++k) {
            positions_[c.entries[k].attr & match_key_mask].push_back(k);
            cids_.insert(c.entries[k].cid);
        }
    }

    const std::vector<ImageEntry> &entries() const { return c_.entries; }
    std::size_t searched() const { return std::min(c_.entries.size(), search_limit); }
    bool has_cid(int32_t cid) const { return cids_.contains(cid); }

    // The entry of match key `key` and command `cid`, else the first entry
    // of the key; null when no entry holds the key.
    const ImageEntry *find(int32_t cid, uint32_t key) const
    {
        auto it = positions_.find(key);
        if (it == positions_.end())
            return nullptr;
        for (std::size_t k : it->second)
            if (c_.entries[k].cid == cid)
                return &c_.entries[k];
        return &c_.entries[it->second.front()];
    }

private:
    const ImageComponent &c_;
    std::unordered_map<uint32_t, std::vector<std::size_t>> positions_;
    std::unordered_set<int32_t> cids_;
};

// One block of the foreign-attribute index as readers see it: its records'
// attributes or reference numbers and where they stand in the command, in
// entries from its head entry ("ATTR@OFFSET"). Positions in the index and
// absolute entry numbers are left out: readers follow them within one
// library, and they move whenever an earlier command grows.
struct BlockText {
    std::string shown;   // with the attribute ids as the library holds them
    std::string compare; // with their component byte left out
};

BlockText block_text(const ImageBlock &b, const std::vector<ImageEntry> &entries)
{
    int32_t head = 0;
    if (!b.records.empty())
        for (std::size_t k = 0; k < entries.size(); ++k) {
            auto num = static_cast<int32_t>(k + 1);
            if (num > b.records.front().at_entry)
                break;
            if ((entries[k].flags & CMD_ENTRY_HEAD) && entries[k].cid == b.cid)
                head = num;
        }
    BlockText text;
    for (const cmd_foreign_ref &r : b.records) {
        std::string place = head ? format("@%d", r.at_entry - head) : "";
        std::string sep = text.shown.empty() ? "" : " ";
        if (r.attr < 0) {
            std::string s = format("%d", r.attr) + place;
            text.shown += sep + s;
            text.compare += sep + s;
        } else {
            auto attr = static_cast<uint32_t>(r.attr);
            text.shown += sep + format("0x%08x", attr) + place;
            text.compare += sep + format("0x%08x", attr & 0xFF00FFFFu) + place;
        }
    }
    return text;
}

std::string blocks_text(std::size_t n) { return format("%zu block%s", n, n == 1 ? "" : "s"); }

class Differ {
public:
    Differ(const CatalogueImage &before, const CatalogueImage &after) : old_(before), new_(after) {}

    std::vector<Change> run()
    {
        std::map<std::string, const ImageComponent *, std::less<>> old_names, new_names;
        std::map<int32_t, const ImageComponent *> new_numbers;
        for (const ImageComponent &c : old_.components)
            old_names.emplace(c.name, &c);
        for (const ImageComponent &c : new_.components) {
            new_names.emplace(c.name, &c);
            new_numbers.emplace(c.number, &c);
        }
        std::set<const ImageComponent *> matched;
        for (const ImageComponent &o : old_.components) {
            const ImageComponent *n = nullptr;
            if (auto it = new_names.find(o.name); it != new_names.end()) {
                n = it->second;
                if (n->number != o.number)
                    add(o, {}, {}, ChangeKind::component_renumbered, format("%d", o.number),
                        format("%d", n->number));
            } else if (auto at = new_numbers.find(o.number);
                       at != new_numbers.end() && !old_names.contains(at->second->name)) {
                n = at->second;
                add(o, {}, {}, ChangeKind::component_renamed, o.name, n->name);
            }
            if (!n) {
                add(o, {}, {}, ChangeKind::component_removed, o.name, {});
                continue;
            }
            matched.insert(n);
            compare_units(o, *n);
        }
        for (const ImageComponent &n : new_.components)
            if (!matched.contains(&n))
                add(n, {}, {}, ChangeKind::component_added, {}, n.name);
        return std::move(changes_);
    }

private:
    const CatalogueImage &old_, &new_;
    std::vector<Change> changes_;

    void add(const ImageComponent &c, std::optional<int32_t> cid, std::optional<uint32_t> attr,
             ChangeKind kind, std::optional<std::string> before, std::optional<std::string> after)
    {
        changes_.push_back({c.number, c.name, cid, attr, kind, std::move(before), std::move(after)});
    }

    void compare_units(const ImageComponent &o, const ImageComponent &n)
    {
        if (o.has_tables && !n.has_tables)
            add(o, {}, {}, ChangeKind::info_table_removed, o.name + "_command_info_table", {});
        else if (!o.has_tables && n.has_tables)
            add(o, {}, {}, ChangeKind::info_table_added, {}, n.name + "_command_info_table");

        const uint32_t old_byte = component_byte(o.number), new_byte = component_byte(n.number);
        auto to_new = [&](uint32_t key) { return (key & 0xFFFFu) | new_byte << 16; };
        auto to_old = [&](uint32_t key) { return (key & 0xFFFFu) | old_byte << 16; };
        const Unit before(o), after(n);

        // Every call that found an entry in the old catalogue.
        std::set<std::pair<int32_t, uint32_t>> calls;
        for (std::size_t k = 0; k < before.searched(); ++k) {
            const ImageEntry &e = o.entries[k];
            uint32_t key = e.attr & match_key_mask;
            if (!calls.emplace(e.cid, key).second)
                continue;
            const ImageEntry *found = after.find(e.cid, to_new(key));
            if (!found)
                add(o, e.cid, e.attr, ChangeKind::attribute_removed, e.paths[0], {});
            else if (found->cid != e.cid)
                add(o, e.cid, e.attr, ChangeKind::attribute_moved,
                    format("cid %d, entry %d", e.cid, e.entry_num),
                    format("cid %d, entry %d", found->cid, found->entry_num));
            else
                compare_entries(o, e, *found);
        }
        // Calls that find their own entry only in the new catalogue.
        std::set<int32_t> added_commands;
        for (std::size_t k = 0; k < after.searched(); ++k) {
            const ImageEntry &e = n.entries[k];
            uint32_t key = to_old(e.attr & match_key_mask);
            if (!calls.emplace(e.cid, key).second)
                continue;
            if (!before.has_cid(e.cid)) {
                if (added_commands.insert(e.cid).second)
                    add(o, e.cid, e.attr, ChangeKind::command_added, {}, e.paths[0]);
            } else {
                add(o, e.cid, e.attr, ChangeKind::attribute_added, {}, e.paths[0]);
            }
        }
        compare_blocks(o, n, added_commands);
    }

    void compare_entries(const ImageComponent &c, const ImageEntry &o, const ImageEntry &n)
    {
        auto change = [&](ChangeKind kind, std::optional<std::string> before,
                          std::optional<std::string> after) {
            add(c, o.cid, o.attr, kind, std::move(before), std::move(after));
        };
        if (o.attr >> 24 != n.attr >> 24)
            change(ChangeKind::type_code, format("0x%02x", o.attr >> 24), format("0x%02x", n.attr >> 24));
        static constexpr ChangeKind path_kinds[] = {ChangeKind::cli_path, ChangeKind::yes_path,
                                                    ChangeKind::no_path, ChangeKind::readonly_path};
        for (int kind = 0; kind < 4; ++kind)
            if (o.paths[kind] != n.paths[kind])
                change(path_kinds[kind], o.paths[kind], n.paths[kind]);
        static constexpr std::pair<ChangeKind, uint32_t> nibbles[] = {
            {ChangeKind::key_flag, CMD_ENTRY_KEY},
            {ChangeKind::mark_flag, CMD_ENTRY_MARK},
            {ChangeKind::mode_flag, CMD_ENTRY_MODE}};
        for (auto [kind, mask] : nibbles) {
            uint32_t shift = static_cast<uint32_t>(__builtin_ctz(mask));
            uint32_t a = (o.flags & mask) >> shift, b = (n.flags & mask) >> shift;
            if (a != b)
                change(kind, format("%u", a), format("%u", b));
        }
        auto item = [](const std::pair<int32_t, std::string> &v) {
            return format("%d ", v.first) + v.second;
        };
        for (const auto &v : o.list) {
            auto it = std::ranges::find(n.list, v.first, &std::pair<int32_t, std::string>::first);
            if (it == n.list.end())
                change(ChangeKind::enum_value_removed, item(v), {});
            else if (it->second != v.second)
                change(ChangeKind::enum_value_renamed, item(v), item(*it));
        }
        for (const auto &v : n.list)
            if (std::ranges::find(o.list, v.first, &std::pair<int32_t, std::string>::first) ==
                o.list.end())
                change(ChangeKind::enum_value_added, {}, item(v));
    }

    // The blocks of each cid, compared in the order of the command info table.
    void compare_blocks(const ImageComponent &o, const ImageComponent &n,
                        const std::set<int32_t> &added_commands)
    {
        std::map<int32_t, std::vector<const ImageBlock *>> before, after;
        std::vector<int32_t> order; // cids in the order they first appear, old first
        for (const ImageBlock &b : o.blocks) {
            if (!before.contains(b.cid) && !after.contains(b.cid))
                order.push_back(b.cid);
            before[b.cid].push_back(&b);
        }
        for (const ImageBlock &b : n.blocks) {
            if (!before.contains(b.cid) && !after.contains(b.cid))
                order.push_back(b.cid);
            after[b.cid].push_back(&b);
        }
        for (int32_t cid : order) {
            const auto &was = before[cid], &is = after[cid];
            if (was.empty() && !added_commands.contains(cid))
                add(o, cid, {}, ChangeKind::info_blocks_added, blocks_text(0), blocks_text(is.size()));
            else if (!was.empty() && was.size() != is.size())
                add(o, cid, {}, ChangeKind::info_blocks, blocks_text(was.size()),
                    blocks_text(is.size()));
            for (std::size_t i = 0; i < std::min(was.size(), is.size()); ++i) {
                BlockText a = block_text(*was[i], o.entries), b = block_text(*is[i], n.entries);
                if (a.compare == b.compare)
                    continue;
                std::string which = was.size() > 1 || is.size() > 1 ? format("block %zu: ", i + 1) : "";
                add(o, cid, {}, ChangeKind::index_block, which + a.shown, which + b.shown);
            }
        }
    }
};

} // namespace

const char *change_kind_name(ChangeKind kind)
{
    for (const KindInfo &k : kind_names)
        if (k.kind == kind)
            return k.name;
    return "?";
}

bool is_breaking(ChangeKind kind) { return kind < ChangeKind::component_added; }

std::vector<Change> diff_catalogues(const CatalogueImage &before, const CatalogueImage &after)
{
    return Differ(before, after).run();
}

} // namespace cmdpaths_tool
