// SPDX-License-Identifier: Apache-2.0
#include "catalogue_diff.h"

#include "attribute_id.h"
#include "cmd_paths_types.h"
#include "interface.h"
#include "lookups.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <span>
#include <set>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace cmdpaths_tool {

namespace {

// cmd_find_attr looks at no more than the first 10000 entries of a table.
constexpr std::size_t search_limit = 10000;

struct KindInfo {
    ChangeKind kind;
    const char *name;
};

constexpr KindInfo kind_names[] = {
    {ChangeKind::component_removed, "component-removed"},
    {ChangeKind::component_renumbered, "component-renumbered"},
    {ChangeKind::component_renamed, "component-renamed"},
    {ChangeKind::placeholder_renamed, "placeholder-renamed"},
    {ChangeKind::attribute_removed, "attribute-removed"},
    {ChangeKind::attribute_moved, "attribute-moved"},
    {ChangeKind::lookup_moved, "lookup-moved"},
    {ChangeKind::exact_flag, "exact-flag"},
    {ChangeKind::cli_path, "cli-path"},
    {ChangeKind::yes_path, "yes-path"},
    {ChangeKind::no_path, "no-path"},
    {ChangeKind::readonly_path, "readonly-path"},
    {ChangeKind::key_flag, "key-flag"},
    {ChangeKind::mark_flag, "mark-flag"},
    {ChangeKind::mode_flag, "mode-flag"},
    {ChangeKind::head_flag, "head-flag"},
    {ChangeKind::type_code, "type-code"},
    {ChangeKind::enum_value_removed, "enum-value-removed"},
    {ChangeKind::enum_value_renamed, "enum-value-renamed"},
    {ChangeKind::record_changed, "record-changed"},
    {ChangeKind::index_block, "index-block"},
    {ChangeKind::info_blocks, "info-blocks"},
    {ChangeKind::info_table_removed, "info-table-removed"},
    {ChangeKind::export_removed, "export-removed"},
    {ChangeKind::find_path, "find-path"},
    {ChangeKind::bounds, "bounds"},
    {ChangeKind::component_added, "component-added"},
    {ChangeKind::command_added, "command-added"},
    {ChangeKind::attribute_added, "attribute-added"},
    {ChangeKind::enum_value_added, "enum-value-added"},
    {ChangeKind::info_blocks_added, "info-blocks-added"},
    {ChangeKind::record_slots_added, "record-slots-added"},
    {ChangeKind::info_table_added, "info-table-added"},
    {ChangeKind::export_added, "export-added"},
    {ChangeKind::find_path_added, "find-path-added"},
    {ChangeKind::bounds_added, "bounds-added"},
    {ChangeKind::record_added, "record-added"},
    {ChangeKind::enum_order, "enum-order"},
    {ChangeKind::info_table_order, "info-table-order"},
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

// What a search returns: the entry (null for none) and cmd_exact_path_found.
struct Answer {
    const ImageEntry *entry = nullptr;
    bool exact = false;
    bool operator==(const Answer &) const = default;
};

// What cmd_sr_add_attr collects for a command into a new record.
struct Slot {
    std::string path;
    bool mark = false;
    bool operator==(const Slot &) const = default;
};
struct CommandRecord {
    int32_t cid = 0;
    uint32_t head_attr = 0;
    int32_t keys = 0;                 // the out word of a record made at position 0
    std::optional<std::size_t> last_key; // the slot of key_ref's entry
    int32_t mode = 0;
    std::vector<Slot> slots;
};
// The record that the first value of an attribute opens: its command (by
// the position of the head entry) and the attribute's slot.
struct Record {
    std::size_t head = 0;
    uint32_t head_attr = 0;
    std::size_t slot = 0;
};

// The entries of one unit and the answers of its library's own lookups
// over them (CatalogueImage::lookups): cmd_find_attr's searches and the
// records of cmd_sr_add_attr, made by the library's code, not told again.
class Unit {
public:
    Unit(const ImageComponent &c, Lookups &lookups) : c_(c), lookups_(lookups)
    {
        std::size_t n = std::min(c.entries.size(), search_limit);
        for (std::size_t k = 0; k < n; ++k) {
            const ImageEntry &e = c.entries[k];
            uint32_t key = e.attr & match_key_mask;
            auto [it, fresh] = positions_.try_emplace(key);
            if (fresh)
                keys_.push_back(key);
            it->second.push_back(k);
            if (std::ranges::find(cids_of_key_[key], e.cid) == cids_of_key_[key].end())
                cids_of_key_[key].push_back(e.cid);
        }
        for (const ImageEntry &e : c.entries)
            first_of_cid_.try_emplace(e.cid, &e);
    }

    const ImageComponent &component() const { return c_; }
    // The match keys in the order of their first entries.
    const std::vector<uint32_t> &keys() const { return keys_; }
    bool holds(uint32_t key) const { return positions_.contains(key); }
    // The command ids of the entries that hold `key`, in entry order.
    std::span<const int32_t> cids_of(uint32_t key) const
    {
        auto it = cids_of_key_.find(key);
        return it == cids_of_key_.end() ? std::span<const int32_t>() : it->second;
    }
    bool has_cid(int32_t cid) const { return first_of_cid_.contains(cid); }
    const ImageEntry *first_of_cid(int32_t cid) const { return first_of_cid_.at(cid); }

    // cmd_find_attr(index, cid, key) and cmd_exact_path_found after it.
    Answer find(int32_t cid, uint32_t key) const
    {
        const cmd_path_entry *e = lookups_.find_attr(c_.number - 1, cid, key, nullptr);
        if (!e)
            return {};
        return {&c_.entries[position(*e)], lookups_.exact_path_found() != 0};
    }
    // The answer to every command id that no entry of `key` carries.
    Answer fallback(uint32_t key) const
    {
        const auto cids = cids_of(key);
        int32_t other = INT32_MIN;
        while (std::ranges::find(cids, other) != cids.end())
            ++other;
        return find(other, key);
    }

    // The record that a first value of `key` opens in an empty list; none
    // when cmd_sr_add_attr refuses it.
    std::optional<Record> record(uint32_t key) const
    {
        if (auto it = records_.find(key); it != records_.end())
            return it->second;
        return records_[key] = make_record(key);
    }

    const CommandRecord &command(std::size_t head) const { return commands_.at(head); }

private:
    const ImageComponent &c_;
    Lookups &lookups_;
    std::unordered_map<uint32_t, std::vector<std::size_t>> positions_;
    std::unordered_map<uint32_t, std::vector<int32_t>> cids_of_key_;
    std::vector<uint32_t> keys_;
    std::unordered_map<int32_t, const ImageEntry *> first_of_cid_;
    mutable std::unordered_map<uint32_t, std::optional<Record>> records_;
    mutable std::unordered_map<std::size_t, CommandRecord> commands_;

    static std::size_t position(const cmd_path_entry &e)
    {
        return static_cast<std::size_t>(e.entry_num < 0 ? -int64_t(e.entry_num) - 1 : e.entry_num - 1);
    }

    std::optional<Record> make_record(uint32_t key) const
    {
        std::vector<cmd_sr_cmd> list(CMD_SR_MAX_COMMANDS);
        int32_t out = 0;
        // An id of a unit numbered above 254 names it through cmd_comp_index.
        lookups_.comp_index() = c_.number;
        const bool made = lookups_.sr_add_attr(list.data(), key, 1, nullptr, &out) == 0;
        std::optional<Record> r;
        if (made) {
            const cmd_sr_cmd &rec = list[0];
            std::size_t slot = 0;
            while (slot < CMD_SR_MAX_ATTRS && rec.attrs[slot].attr_id != key)
                ++slot;
            const std::size_t head = position(*lookups_.find_attr(c_.number - 1, 0, key, nullptr)) - slot;
            r = Record{head, rec.head_attr, slot};
            if (!commands_.contains(head)) {
                CommandRecord &c = commands_[head];
                c.cid = c_.entries[head].cid;
                c.head_attr = rec.head_attr;
                c.keys = out;
                c.mode = rec.mode;
                if (rec.key_ref)
                    c.last_key = rec.key_ref - uint32_t(c_.number) * 65536u - uint32_t(head + 1);
                for (int32_t k = 0; k < rec.attr_count; ++k)
                    c.slots.push_back({rec.attrs[k].path, rec.attrs[k].mark != 0});
            }
        }
        for (const cmd_sr_cmd &rec : list)
            if (rec.attrs) {
                for (int32_t k = 0; k < CMD_SR_MAX_ATTRS; ++k)
                    std::free(rec.attrs[k].path);
                std::free(rec.attrs);
            }
        return r;
    }
};

// The parts of a command's record, each as it is shown: "2 slots", "[1] /a/b
// marked"; the slots' parts come from `first_slot_part` on.
constexpr std::size_t first_slot_part = 5;
std::vector<std::string> record_parts(const CommandRecord &r, std::size_t slots)
{
    std::vector<std::string> parts{
        format("head 0x%08x", r.head_attr),
        format("%zu slot%s", r.slots.size(), r.slots.size() == 1 ? "" : "s"),
        format("%d key%s", r.keys, r.keys == 1 ? "" : "s"),
        r.last_key ? format("last key [%zu]", *r.last_key) : "no last key",
        format("mode %d", r.mode)};
    for (std::size_t k = 0; k < slots; ++k)
        parts.push_back(format("[%zu] ", k) +
                        (k < r.slots.size() ? r.slots[k].path + (r.slots[k].mark ? " marked" : "")
                                            : "(none)"));
    return parts;
}

// The head entries of the commands that the blocks of the foreign-attribute
// index belong to (0 for none): the blocks of a command id take its commands
// in order, each the first one after the last block's whose entries hold
// all of the block's at_entry (from its head entry to the next command's)
// and, short of its end, the first record of each attribute that names a
// foreign entry (a record at a command's end that names the next command's
// head entry belongs to that command).
std::vector<int32_t> block_heads(const ImageComponent &c)
{
    std::unordered_map<int32_t, std::vector<std::pair<int32_t, int32_t>>> commands; // head, next
    for (std::size_t k = 0; k < c.entries.size(); ++k)
        if (c.entries[k].flags & CMD_ENTRY_HEAD) {
            commands[c.entries[k].cid].push_back({static_cast<int32_t>(k) + 1, 0});
        }
    // The next head entry after each command, or one past the last entry.
    std::vector<std::pair<int32_t, int32_t> *> in_order;
    for (auto &[cid, list] : commands)
        for (auto &cmd : list)
            in_order.push_back(&cmd);
    std::ranges::sort(in_order, {}, [](auto *p) { return p->first; });
    for (std::size_t i = 0; i < in_order.size(); ++i)
        in_order[i]->second = i + 1 < in_order.size() ? in_order[i + 1]->first
                                                      : static_cast<int32_t>(c.entries.size()) + 1;
    std::unordered_map<int32_t, std::size_t> taken; // cid -> commands taken so far
    std::vector<int32_t> heads;
    for (const ImageBlock &b : c.blocks) {
        int32_t head = 0;
        if (!b.records.empty()) {
            int32_t lo = b.records.front().at_entry, hi = lo, first_named = 0;
            for (std::size_t q = 0; q < b.records.size(); ++q) {
                const cmd_foreign_ref &r = b.records[q];
                lo = std::min(lo, r.at_entry);
                hi = std::max(hi, r.at_entry);
                bool repeat = std::any_of(b.records.begin(), b.records.begin() + q,
                                          [&](const cmd_foreign_ref &o) { return o.attr == r.attr; });
                const int32_t a = r.at_entry;
                if (r.attr > 0 && !repeat && a >= 1 && static_cast<std::size_t>(a) <= c.entries.size() &&
                    c.entries[a - 1].entry_num == -a && c.entries[a - 1].attr == static_cast<uint32_t>(r.attr))
                    first_named = first_named ? std::min(first_named, a) : a;
            }
            auto it = commands.find(b.cid);
            if (it != commands.end())
                for (std::size_t i = taken[b.cid]; i < it->second.size(); ++i)
                    if (it->second[i].first <= lo && hi <= it->second[i].second &&
                        first_named < it->second[i].second) {
                        head = it->second[i].first;
                        taken[b.cid] = i + 1;
                        break;
                    }
        }
        heads.push_back(head);
    }
    return heads;
}

// One block of the foreign-attribute index as readers see it: its records'
// attributes or reference numbers and where they stand in the command, in
// entries from its head entry ("ATTR@OFFSET"). Positions in the index and
// absolute entry numbers are left out: readers follow them within one
// library, and they move whenever an earlier command grows.
struct BlockText {
    std::string shown;   // with the attribute ids as the library holds them
    std::string compare; // with their component byte left out
};

BlockText block_text(const ImageBlock &b, int32_t head)
{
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
            text.compare += sep + format("0x%08x", without_component(attr)) + place;
        }
    }
    return text;
}

std::string blocks_text(std::size_t n) { return format("%zu block%s", n, n == 1 ? "" : "s"); }

std::string entry_text(const ImageEntry &e) { return format("cid %d, entry %d", e.cid, e.entry_num); }

class Differ {
public:
    Differ(const CatalogueImage &before, const CatalogueImage &after) : old_(before), new_(after) {}

    std::vector<Change> run()
    {
        compare_exports();
        if (old_.placeholder != new_.placeholder) {
            changes_.push_back({0, old_.placeholder, {}, false, {}, ChangeKind::placeholder_renamed,
                                old_.placeholder, new_.placeholder});
        }
        std::map<std::string, const ImageComponent *, std::less<>> old_names, new_names;
        std::map<int32_t, const ImageComponent *> new_numbers;
        for (const ImageComponent &c : old_.components)
            old_names.emplace(c.name, &c);
        for (const ImageComponent &c : new_.components) {
            new_names.emplace(c.name, &c);
            new_numbers.emplace(c.number, &c);
        }
        // The matching first: the reverse lookup compares across components.
        std::vector<std::pair<const ImageComponent *, ChangeKind>> how; // by OLD's component
        std::set<const ImageComponent *> matched;
        for (const ImageComponent &o : old_.components) {
            const ImageComponent *n = nullptr;
            ChangeKind kind = ChangeKind::component_removed;
            if (auto it = new_names.find(o.name); it != new_names.end()) {
                n = it->second;
                kind = ChangeKind::component_renumbered;
            } else if (auto at = new_numbers.find(o.number);
                       at != new_numbers.end() && !old_names.contains(at->second->name)) {
                n = at->second;
                kind = ChangeKind::component_renamed;
            }
            how.push_back({n, kind});
            if (n) {
                matched.insert(n);
                match_[&o] = n;
            }
        }
        gather_paths();
        attribute_paths();
        for (std::size_t i = 0; i < old_.components.size(); ++i) {
            const ImageComponent &o = old_.components[i];
            const ImageComponent *n = how[i].first;
            if (!n) {
                add(o, {}, {}, ChangeKind::component_removed, o.name, {});
            } else if (how[i].second == ChangeKind::component_renumbered && n->number != o.number) {
                add(o, {}, {}, ChangeKind::component_renumbered, format("%d", o.number), format("%d", n->number));
            } else if (how[i].second == ChangeKind::component_renamed) {
                add(o, {}, {}, ChangeKind::component_renamed, o.name, n->name);
            }
            if (n)
                compare_units(o, *n);
            compare_found_paths(o);
        }
        for (const ImageComponent &n : new_.components)
            if (!matched.contains(&n)) {
                add(n, {}, {}, ChangeKind::component_added, {}, n.name);
                added_.insert(&n);
                compare_found_paths(n);
            }
        return std::move(changes_);
    }

private:
    const CatalogueImage &old_, &new_;
    std::vector<Change> changes_;
    std::map<const ImageComponent *, const ImageComponent *> match_; // OLD's to NEW's

    // ---- The exports ----

    void compare_exports()
    {
        ImageComponent interface;
        interface.name = "(interface)";
        auto has = [](const CatalogueImage &c, std::string_view name) {
            return std::ranges::find(c.exports, name) != c.exports.end();
        };
        for (const Export &e : exported_interface()) {
            const bool was = has(old_, e.name), is = has(new_, e.name);
            if (was && !is)
                add(interface, {}, {}, ChangeKind::export_removed, e.name, {});
            else if (!was && is)
                add(interface, {}, {}, ChangeKind::export_added, {}, e.name);
        }
    }

    // ---- The reverse lookup ----

    // A match of cmdpaths_find_path.
    struct Match {
        const ImageComponent *component;
        const ImageEntry *entry;
    };
    // The matches of cmdpaths_find_path in a catalogue, by kind (its numbers)
    // and path, for every path of either catalogue.
    struct Paths {
        std::array<std::unordered_map<std::string_view, std::vector<Match>>, 4> matches;
    };
    Paths old_paths_, new_paths_;
    // Every path of either catalogue and kind once, in the order they first
    // appear, OLD's first.
    std::vector<std::pair<int, std::string_view>> path_order_;
    // The paths whose line belongs to a component, OLD's or an added one.
    std::map<const ImageComponent *, std::vector<std::pair<int, std::string_view>>> paths_of_;
    // What the lines of additions stand for: a new component, a new command
    // id, a new (cid, attr); a path that only they give needs no line.
    std::set<const ImageComponent *> added_;
    std::set<std::pair<const ImageComponent *, int32_t>> added_commands_;
    std::set<std::tuple<const ImageComponent *, int32_t, uint32_t>> added_attributes_;
    // The (component, cid, attribute number) of every line so far but the
    // reverse lookup's own.
    std::set<std::tuple<const ImageComponent *, int32_t, uint32_t>> reported_;

    static constexpr int image_kind[] = {1, 2, 3, 0}; // cmdpaths_find_path's kind to ImageEntry::paths
    static constexpr const char *find_kind_name[] = {"yes", "no", "readonly", "cli"};

    // Every path of either catalogue and kind, OLD's first; each asked of
    // both catalogues' cmdpaths_find_path.
    void gather_paths()
    {
        std::set<std::pair<int, std::string_view>> seen;
        for (const CatalogueImage *c : {&old_, &new_})
            for (const ImageComponent &comp : c->components)
                for (const ImageEntry &e : comp.entries)
                    for (int kind = 0; kind < 4; ++kind)
                        if (const auto &path = e.paths[image_kind[kind]]; path && seen.insert({kind, *path}).second)
                            path_order_.push_back({kind, *path});
        for (auto [c, into] : {std::pair{&old_, &old_paths_}, std::pair{&new_, &new_paths_}}) {
            for (auto [kind, path] : path_order_) {
                std::vector<Match> &found = into->matches[kind][path];
                const std::string text(path);
                uint32_t cursor = 0;
                int32_t comp_idx = 0, entry_idx = 0;
                while (c->lookups->find_path(kind, text.c_str(), &cursor, &comp_idx, &entry_idx) == 1) {
                    const ImageComponent &comp = c->components.at(std::size_t(comp_idx));
                    found.push_back({&comp, &comp.entries.at(std::size_t(entry_idx))});
                }
            }
        }
    }

    // The same match in both: the matched component, the command id and the
    // attribute id, whose component byte counts only where it does not name
    // the entry's own component (a renumbering says that already).
    bool same_match(const Match &a, const Match &b) const
    {
        auto own = [](const Match &m) {
            const uint32_t attr = m.entry->attr;
            return ((attr >> 16) & 0xFF) == component_byte(m.component->number)
                       ? uint64_t(without_component(attr)) | uint64_t(1) << 32
                       : uint64_t(attr);
        };
        auto it = match_.find(a.component);
        return it != match_.end() && it->second == b.component && a.entry->cid == b.entry->cid &&
               own(a) == own(b);
    }

    const std::vector<Match> &matches(const Paths &p, int kind, std::string_view path) const
    {
        static const std::vector<Match> none;
        auto it = p.matches[kind].find(path);
        return it == p.matches[kind].end() ? none : it->second;
    }

    // The first position where two sequences differ (the shorter's size
    // when one begins the other).
    std::size_t first_difference(const std::vector<Match> &was, const std::vector<Match> &is) const
    {
        std::size_t i = 0;
        while (i < was.size() && i < is.size() && same_match(was[i], is[i]))
            ++i;
        return i;
    }

    // OLD's component of a NEW component, or the NEW one when it is added.
    const ImageComponent *old_side(const ImageComponent *n) const
    {
        for (const auto &[o, to] : match_)
            if (to == n)
                return o;
        return n;
    }

    // Each path whose matches differ goes to the component of its first
    // differing match: OLD's, or NEW's where OLD's sequence ends there.
    void attribute_paths()
    {
        for (auto [kind, path] : path_order_) {
            const auto &was = matches(old_paths_, kind, path), &is = matches(new_paths_, kind, path);
            const std::size_t i = first_difference(was, is);
            if (i == was.size() && i == is.size())
                continue;
            const ImageComponent *c = i < was.size() ? was[i].component : old_side(is[i].component);
            paths_of_[c].push_back({kind, path});
        }
    }

    // Whether a line of the searches or records already tells of a match
    // that differs (an entry whose path, type code or command id changed,
    // one removed or added), so that the reverse lookup needs no line of
    // its own for it: it has one for what only it shows (entries that no
    // search returns, those past the 10000th, the order of the matches).
    bool reported(const Match &m, bool in_old) const
    {
        const ImageComponent *c = in_old ? m.component : old_side(m.component);
        if (reported_.contains({c, m.entry->cid, m.entry->attr & 0xFFFFu}))
            return true;
        return !in_old && (added_.contains(m.component) || added_commands_.contains({m.component, m.entry->cid}) ||
                           added_attributes_.contains({m.component, m.entry->cid, m.entry->attr}));
    }
    bool reported_from(const std::vector<Match> &was, const std::vector<Match> &is, std::size_t i) const
    {
        return std::all_of(was.begin() + std::ptrdiff_t(std::min(i, was.size())), was.end(),
                           [&](const Match &m) { return reported(m, true); }) &&
               std::all_of(is.begin() + std::ptrdiff_t(std::min(i, is.size())), is.end(),
                           [&](const Match &m) { return reported(m, false); });
    }

    std::string matches_text(int kind, std::string_view path, const std::vector<Match> &ms) const
    {
        std::string text = std::string(find_kind_name[kind]) + " " + std::string(path) + ":";
        for (std::size_t i = 0; i < ms.size(); ++i)
            text += (i ? ", " : " ") + ms[i].component->name +
                    format(" cid %d 0x%08x", ms[i].entry->cid, ms[i].entry->attr);
        return text;
    }

    // The lines of the paths that belong to `c`, after its other lines, when
    // the lines of additions have been made.
    void compare_found_paths(const ImageComponent &c)
    {
        auto it = paths_of_.find(&c);
        if (it == paths_of_.end())
            return;
        for (auto [kind, path] : it->second) {
            const auto &was = matches(old_paths_, kind, path), &is = matches(new_paths_, kind, path);
            const std::size_t i = first_difference(was, is);
            if (reported_from(was, is, i))
                continue;
            if (i == was.size()) {
                // Matches behind OLD's: every answer that OLD gave stays.
                add(c, is[i].entry->cid, is[i].entry->attr, ChangeKind::find_path_added,
                    was.empty() ? std::nullopt : std::optional(matches_text(kind, path, was)),
                    matches_text(kind, path, is));
            } else {
                add(c, was[i].entry->cid, was[i].entry->attr, ChangeKind::find_path, matches_text(kind, path, was),
                    is.empty() ? std::nullopt : std::optional(matches_text(kind, path, is)));
            }
        }
    }

    void add(const ImageComponent &c, std::optional<int32_t> cid, std::optional<uint32_t> attr,
             ChangeKind kind, std::optional<std::string> before, std::optional<std::string> after,
             bool other_cids = false)
    {
        if (cid && attr && kind != ChangeKind::find_path && kind != ChangeKind::find_path_added)
            reported_.insert({&c, *cid, *attr & 0xFFFFu});
        changes_.push_back(
            {c.number, c.name, cid, other_cids, attr, kind, std::move(before), std::move(after)});
    }

    void compare_units(const ImageComponent &o, const ImageComponent &n)
    {
        if (o.has_tables && !n.has_tables)
            add(o, {}, {}, ChangeKind::info_table_removed, o.name + "_command_info_table", {});
        else if (!o.has_tables && n.has_tables)
            add(o, {}, {}, ChangeKind::info_table_added, {}, n.name + "_command_info_table");
        // cmd_paths_check_bounds(index, 0): 1 for an absent table (no entries
        // pointer) and for a populated one, 0 for an empty one.
        auto first_entry = [](const CatalogueImage &image, const ImageComponent &c) {
            return image.lookups->check_bounds(c.number - 1, 0, nullptr) == 1;
        };
        const bool was = first_entry(old_, o), is = first_entry(new_, n);
        if (was != is)
            add(o, {}, {}, was ? ChangeKind::bounds : ChangeKind::bounds_added, format("%d", was), format("%d", is));

        const uint32_t old_byte = component_byte(o.number), new_byte = component_byte(n.number);
        auto to_new = [&](uint32_t key) { return (key & 0xFFFFu) | new_byte << 16; };
        auto to_old = [&](uint32_t key) { return (key & 0xFFFFu) | old_byte << 16; };
        const Unit before(o, *old_.lookups), after(n, *new_.lookups);

        // Every match key of either catalogue, OLD's first.
        std::vector<uint32_t> keys = before.keys();
        for (uint32_t key : after.keys())
            if (!before.holds(to_old(key)))
                keys.push_back(to_old(key));
        std::set<int32_t> added_commands;
        std::set<std::pair<std::size_t, std::size_t>> compared_commands;
        for (uint32_t key : keys) {
            const uint32_t new_key = to_new(key);
            compare_lookups(before, after, key, new_key, added_commands);
            compare_records(before, after, key, new_key, compared_commands);
        }
        compare_blocks(o, n, added_commands);
    }

    // The search of `key` with every command id that either catalogue gives
    // it, and with every other one (cid 0 among them when it has none).
    void compare_lookups(const Unit &before, const Unit &after, uint32_t key, uint32_t new_key,
                         std::set<int32_t> &added_commands)
    {
        std::vector<int32_t> cids(before.cids_of(key).begin(), before.cids_of(key).end());
        for (int32_t cid : after.cids_of(new_key))
            if (std::ranges::find(cids, cid) == cids.end())
                cids.push_back(cid);
        // The line of a command id that found its own entry in OLD stands
        // also for the other command ids when they get the same two answers.
        const Answer other_was = before.fallback(key), other_is = after.fallback(new_key);
        bool other_told = false;
        for (int32_t cid : cids) {
            Answer was = before.find(cid, key), is = after.find(cid, new_key);
            other_told = other_told || (was.entry && was.entry == other_was.entry &&
                                        is.entry == other_is.entry && was.entry->cid == cid);
            compare_answers(before, after, cid, was, is, added_commands);
        }
        if (!other_told)
            compare_answers(before, after, std::nullopt, other_was, other_is, added_commands);
    }

    void compare_answers(const Unit &before, const Unit &after, std::optional<int32_t> cid,
                         const Answer &was, const Answer &is, std::set<int32_t> &added_commands)
    {
        const ImageComponent &c = before.component();
        if (was == is || (!was.entry && !is.entry))
            return;
        // A key gone or new altogether shows in the lines of its own command ids.
        if (!cid && (!was.entry || !is.entry))
            return;
        if (!is.entry) {
            add(c, cid, was.entry->attr, ChangeKind::attribute_removed, was.entry->paths[0], {});
            return;
        }
        // A command id that finds its own entry where it found none, or only
        // another command's that the search did not count as exact.
        if (cid && (!was.entry || (!was.exact && is.entry->cid == *cid))) {
            if (!before.has_cid(*cid)) {
                if (added_commands.insert(*cid).second) {
                    const ImageEntry &head = *after.first_of_cid(*cid);
                    add(c, cid, head.attr, ChangeKind::command_added, {}, head.paths[0]);
                    added_commands_.insert({&after.component(), *cid});
                }
            } else {
                add(c, cid, is.entry->attr, ChangeKind::attribute_added, {}, is.entry->paths[0]);
                added_attributes_.insert({&after.component(), *cid, is.entry->attr});
            }
            return;
        }
        const ImageEntry &o = *was.entry, &n = *is.entry;
        auto change = [&](ChangeKind kind, std::optional<std::string> old_value,
                          std::optional<std::string> new_value) {
            add(c, cid, o.attr, kind, std::move(old_value), std::move(new_value), !cid);
        };
        if (o.cid != n.cid) {
            change(cid && o.cid == *cid ? ChangeKind::attribute_moved : ChangeKind::lookup_moved,
                   entry_text(o), entry_text(n));
            return;
        }
        // A unit renumbered to or from the shared number changes the flag of
        // every fallback; the renumbering says so already.
        if (was.exact != is.exact && before.component().number == after.component().number)
            change(ChangeKind::exact_flag, format("%d", was.exact), format("%d", is.exact));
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
            {ChangeKind::mode_flag, CMD_ENTRY_MODE},
            {ChangeKind::head_flag, CMD_ENTRY_HEAD}};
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
        // The values that both lists hold, in each one's order: readers take
        // the first item of a value, and the values of a list are distinct,
        // so the order answers nothing, but a host that walks the list sees it.
        auto common = [](const auto &from, const auto &other) {
            std::string text;
            for (const auto &v : from)
                if (std::ranges::find(other, v.first, &std::pair<int32_t, std::string>::first) != other.end())
                    text += (text.empty() ? "" : ", ") + format("%d", v.first);
            return text;
        };
        if (std::string a = common(o.list, n.list), b = common(n.list, o.list); a != b)
            change(ChangeKind::enum_order, a, b);
    }

    // The record that a first value of `key` opens: which command's, which
    // slot (one line per attribute), and what the command's record holds
    // (one line per pair of commands).
    void compare_records(const Unit &before, const Unit &after, uint32_t key, uint32_t new_key,
                         std::set<std::pair<std::size_t, std::size_t>> &compared)
    {
        const ImageComponent &c = before.component();
        std::optional<Record> was = before.record(key), is = after.record(new_key);
        if (!was && is && before.holds(key)) {
            // Refused in OLD: the record is new, one line for its command.
            if (compared.insert({SIZE_MAX, is->head}).second) {
                const CommandRecord &b = after.command(is->head);
                add(c, b.cid, b.head_attr, ChangeKind::record_added, {},
                    format("head 0x%08x, ", b.head_attr) + record_parts(b, 0)[1]);
            }
            return;
        }
        if (!was || (!is && !after.holds(new_key)))
            return;
        const uint32_t attr = before.find(0, key).entry->attr;
        auto text = [](const Record &r) { return format("head 0x%08x, slot %zu", r.head_attr, r.slot); };
        if (!is) {
            add(c, {}, attr, ChangeKind::record_changed, text(*was), {});
            return;
        }
        if (without_component(was->head_attr) != without_component(is->head_attr) || was->slot != is->slot)
            add(c, {}, attr, ChangeKind::record_changed, text(*was), text(*is));
        if (!compared.insert({was->head, is->head}).second)
            return;
        const CommandRecord &a = before.command(was->head), &b = after.command(is->head);
        std::size_t slots = std::max(a.slots.size(), b.slots.size());
        std::vector<std::string> pa = record_parts(a, slots), pb = record_parts(b, slots);
        std::string old_text, new_text;
        // Slots added behind the old ones change no slot that a value of
        // the old catalogue could reach; the count of slots grows with them.
        bool grown = true;
        for (std::size_t i = 0; i < pa.size(); ++i)
            if (i == 0 ? without_component(a.head_attr) != without_component(b.head_attr) : pa[i] != pb[i]) {
                old_text += (old_text.empty() ? "" : "; ") + pa[i];
                new_text += (new_text.empty() ? "" : "; ") + pb[i];
                grown = grown && (i == 1 || i >= first_slot_part + a.slots.size());
            }
        if (!old_text.empty())
            add(c, a.cid, a.head_attr, grown ? ChangeKind::record_slots_added : ChangeKind::record_changed,
                old_text, new_text);
    }

    // The blocks of each cid, compared in the order of the command info table.
    void compare_blocks(const ImageComponent &o, const ImageComponent &n,
                        const std::set<int32_t> &added_commands)
    {
        struct Block {
            const ImageBlock *block;
            int32_t head;
        };
        std::map<int32_t, std::vector<Block>> before, after;
        std::vector<int32_t> order; // cids in the order they first appear, old first
        auto gather = [&](const ImageComponent &c, std::map<int32_t, std::vector<Block>> &into) {
            std::vector<int32_t> heads = block_heads(c);
            for (std::size_t i = 0; i < c.blocks.size(); ++i) {
                const ImageBlock &b = c.blocks[i];
                if (!before.contains(b.cid) && !after.contains(b.cid))
                    order.push_back(b.cid);
                into[b.cid].push_back({&b, heads[i]});
            }
        };
        gather(o, before);
        gather(n, after);
        // The command ids in the order of the command info table, those of
        // both: a host finds a cid's blocks by the cid, in the order kept
        // above, so another order of the cids answers the same.
        auto cid_order = [](const ImageComponent &c, const std::map<int32_t, std::vector<Block>> &other) {
            std::string text;
            std::optional<int32_t> last;
            for (const ImageBlock &b : c.blocks)
                if (other.contains(b.cid) && b.cid != last) {
                    text += (text.empty() ? "" : ", ") + format("cid %d", b.cid);
                    last = b.cid;
                }
            return text;
        };
        if (std::string a = cid_order(o, after), b = cid_order(n, before); a != b)
            add(o, {}, {}, ChangeKind::info_table_order, a, b);
        for (int32_t cid : order) {
            const auto &was = before[cid], &is = after[cid];
            if (was.empty() && !added_commands.contains(cid))
                add(o, cid, {}, ChangeKind::info_blocks_added, blocks_text(0), blocks_text(is.size()));
            else if (!was.empty() && was.size() != is.size())
                add(o, cid, {}, ChangeKind::info_blocks, blocks_text(was.size()),
                    blocks_text(is.size()));
            for (std::size_t i = 0; i < std::min(was.size(), is.size()); ++i) {
                BlockText a = block_text(*was[i].block, was[i].head),
                          b = block_text(*is[i].block, is[i].head);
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
