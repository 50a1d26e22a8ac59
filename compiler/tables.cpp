// SPDX-License-Identifier: Apache-2.0
#include "tables.h"

#include "conventions.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>

namespace cmdpaths_gen {
namespace {

// Compresses the paths of one kind of one table. The prefix of depth d of
// a path ends before its (d + 1)-th '/' (or with the path), and its d-th
// piece is what it adds to the prefix of depth d - 1. A trie of those
// pieces remembers, for every prefix, the latest entry whose path has it;
// the deepest prefix shared with an earlier path gives the shortest tail.
// The trie is compressed: an edge holds a run of pieces that no path
// leaves midway, so that it has at most two nodes a path, and all the
// prefixes along an edge share their latest entry.
class Compressor {
public:
    struct Result {
        int32_t depth = 0;
        int32_t parent = 0;
        std::size_t tail = 0; // where the tail begins in the path
    };

    // `path` must outlive the compressor; `ref_of(i)` gives row i's reference of this kind.
    template <typename RefOf> Result add(std::string_view path, int32_t pos, RefOf ref_of)
    {
        Result r;
        if (path.find('/') == std::string_view::npos) // depth 0: no piece
            return r;
        int node = 0;
        int32_t depth = 0;
        for (std::size_t at = 0; at < path.size();) {
            const std::string_view piece = piece_at(path, at);
            const auto it = children_.find(Key{node, piece});
            if (it == children_.end()) {
                // Every node below a new one is new as well: one leaf holds them.
                children_.emplace(Key{node, piece}, static_cast<int>(nodes_.size()));
                nodes_.push_back({path.substr(at), pos});
                break;
            }
            int child = it->second;
            const std::string_view label = nodes_[child].label;
            std::size_t matched = piece.size();
            at += piece.size();
            ++depth;
            // The pieces after the first begin with '/' and hold no other.
            while (matched < label.size() && at < path.size()) {
                const std::string_view next = piece_at(path, at);
                if (label.substr(matched, next.size()) != next ||
                    (matched + next.size() < label.size() && label[matched + next.size()] != '/'))
                    break;
                matched += next.size();
                at += next.size();
                ++depth;
            }
            r = {depth, nodes_[child].latest, at};
            if (matched < label.size()) {
                // The path leaves the edge midway: a node where it does.
                const int middle = static_cast<int>(nodes_.size());
                nodes_.push_back({label.substr(0, matched), nodes_[child].latest});
                it->second = middle;
                nodes_[child].label = label.substr(matched);
                children_.emplace(Key{middle, piece_at(nodes_[child].label, 0)}, child);
                child = middle;
            }
            nodes_[child].latest = pos;
            node = child;
        }
        if (r.depth > 0) {
            // The parent must be shallower than the part it supplies.
            while (ref_of(r.parent).depth >= r.depth)
                r.parent = ref_of(r.parent).parent;
        }
        return r;
    }

private:
    // The piece of `s` that begins at `at`: up to the '/' after the next one.
    static std::string_view piece_at(std::string_view s, std::size_t at)
    {
        const auto end = s.find('/', s.find('/', at) + 1);
        return s.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    }

    struct Node {
        std::string_view label; // the pieces of the edge into it, in an earlier path
        int32_t latest;         // the latest entry whose path passes it
    };
    struct Key {
        int node;
        std::string_view piece; // the first piece of the child's edge
        bool operator==(const Key &) const = default;
    };
    struct Hash {
        std::size_t operator()(const Key &k) const
        {
            return std::hash<std::string_view>{}(k.piece) * 31 + static_cast<std::size_t>(k.node);
        }
    };
    std::unordered_map<Key, int, Hash> children_;
    std::vector<Node> nodes_ = {{{}, 0}}; // node 0 is the root
};

// Where an index record came from, for messages about its place.
struct RecordSource {
    const Command *command;
    Position where;
};

using Reported = std::unordered_set<const Command *>; // one error per command at most

// Around the records of the foreign-attribute index the table lists its
// commands in rising command-id order: every entry before a record's point
// belongs to a command id not above the record's, every entry from it on
// to one not below.
void check_index_order(const UnitTables &t, const std::vector<RecordSource> &sources,
                       Reported &reported, Diagnostics &diags)
{
    const std::size_t n = t.entries.size();
    std::vector<std::size_t> max_before(n + 1, 0), min_from(n + 1, n);
    for (std::size_t i = 1; i <= n; ++i)
        max_before[i] = i == 1 || t.entries[i - 1].cid > t.entries[max_before[i - 1]].cid
                            ? i - 1
                            : max_before[i - 1];
    for (std::size_t i = n; i-- > 0;)
        min_from[i] = min_from[i + 1] == n || t.entries[i].cid < t.entries[min_from[i + 1]].cid
                          ? i
                          : min_from[i + 1];
    for (std::size_t r = 0, s = 0; r < t.index.size(); ++r) {
        const auto &rec = t.index[r];
        if (rec.attr == 0)
            continue;
        const auto &src = sources[s++];
        if (reported.count(src.command))
            continue;
        const auto point = static_cast<std::size_t>(rec.at_entry - 1);
        std::string text;
        if (point > 0 && t.entries[max_before[point]].cid > rec.cid) {
            const auto &e = t.entries[max_before[point]];
            text = "command id " + std::to_string(rec.cid) + " has index records but follows entry " +
                   std::to_string(max_before[point] + 1) + " of command id " + std::to_string(e.cid);
        } else if (min_from[point] < n && t.entries[min_from[point]].cid < rec.cid) {
            const auto &e = t.entries[min_from[point]];
            text = "command id " + std::to_string(rec.cid) + " has index records but entry " +
                   std::to_string(min_from[point] + 1) + " after them belongs to command id " +
                   std::to_string(e.cid);
        } else {
            continue;
        }
        diags.error(src.where, text + "; around index records the commands of a unit stand in rising "
                                      "command-id order, as readers of the foreign-attribute index "
                                      "expect");
        reported.insert(src.command);
    }
}

// A block of references alone belongs to a command id that no entry of the
// unit carries; readers could not tell it from a block of a command with
// entries otherwise.
void check_reference_commands(const std::vector<const Command *> &refs_only,
                              const std::unordered_map<int32_t, Position> &first_entry,
                              Reported &reported, Diagnostics &diags)
{
    for (const Command *cmd : refs_only) {
        const auto e = first_entry.find(cmd->cid);
        if (e == first_entry.end() || reported.count(cmd))
            continue;
        const auto cid = std::to_string(cmd->cid);
        diags.error(cmd->where, "command id " + cid + " has references only, but the entry at line " +
                                    std::to_string(e->second.line) + " carries command id " + cid +
                                    " too; references alone take a command id that no entry of the "
                                    "unit carries, or go into a command with entries");
        reported.insert(cmd);
    }
}

// The items of one command id in the command info table are consecutive.
// `owners[i]` is the command of item i.
void check_info_items(const UnitTables &t, const std::vector<const Command *> &owners,
                      Reported &reported, Diagnostics &diags)
{
    std::unordered_map<int32_t, std::size_t> last_item; // cid -> its latest item
    for (std::size_t i = 0; i < t.info.size(); ++i) {
        const auto [prev, fresh] = last_item.try_emplace(t.info[i].cid, i);
        if (!fresh && prev->second != i - 1 && !reported.count(owners[i])) {
            diags.error(owners[i]->where,
                        "command id " + std::to_string(t.info[i].cid) +
                            " has index records here and at line " +
                            std::to_string(owners[prev->second]->where.line) +
                            ", with index records of command id " + std::to_string(t.info[i - 1].cid) +
                            " between them; the commands of one command id that have index records "
                            "stand together, so that its items of the command info table are "
                            "consecutive");
            reported.insert(owners[i]);
        }
        prev->second = i;
    }
}

uint32_t attribute_id(const Entry &e, int unit_number)
{
    return e.type << 24 | component_byte(unit_number) << 16 | (e.foreign ? 0x8000u : 0u) | e.number;
}

} // namespace

uint32_t Pool::add(std::string text)
{
    const uint32_t off = size;
    size += static_cast<uint32_t>(text.size()) + 1;
    strings.push_back({off, std::move(text)});
    return off;
}

UnitTables empty_tables(const Component &c)
{
    UnitTables t;
    t.name = c.name;
    t.number = c.number;
    t.enum_items = {{0, 0}};
    if (c.kind == Kind::empty) {
        t.enum_pool.head = "^dummy";
        t.path_pool.head = "^/dummy";
    }
    t.enum_pool.size = static_cast<uint32_t>(t.enum_pool.head.size());
    t.path_pool.size = static_cast<uint32_t>(t.path_pool.head.size());
    t.index = {{}};
    return t;
}

UnitTables build_tables(const Unit &unit, Diagnostics &diags)
{
    const Component &c = *unit.component;
    UnitTables t;
    t.name = c.name;
    t.number = c.number;
    t.source = unit.file;
    t.enum_items = {{0, 0}};
    t.index = {{}};
    std::array<Compressor, 4> compressors;
    std::vector<RecordSource> sources;
    std::vector<const Command *> info_owners, refs_only;
    std::unordered_map<int32_t, Position> first_entry; // cid -> its first entry
    // (cid, match key: the low 24 bits of the id) -> the entry lookups find
    std::unordered_map<uint64_t, Winner> found_by;
    const auto record = [&](const Command &cmd, const Position &where, int32_t attr, int32_t at) {
        t.index.push_back({static_cast<uint32_t>(t.index.size()), attr, cmd.cid, at});
        sources.push_back({&cmd, where});
    };

    for (const Command &cmd : unit.commands) {
        const auto first_record = t.index.size();
        const auto head = t.entries.size();
        for (const Item &item : cmd.items) {
            const auto counter = static_cast<int32_t>(t.entries.size() + 1);
            if (const auto *ref = std::get_if<Ref>(&item)) {
                record(cmd, ref->where, ref->number, counter);
                continue;
            }
            if (const auto *again = std::get_if<Again>(&item)) {
                for (auto i = head; i < t.entries.size(); ++i)
                    if (t.entries[i].entry_num < 0 && (t.entries[i].attr & 0x7fff) == again->number) {
                        record(cmd, again->where, static_cast<int32_t>(t.entries[i].attr), counter);
                        break;
                    }
                continue;
            }
            const Entry &e = std::get<Entry>(item);
            const auto pos = static_cast<int32_t>(t.entries.size());
            first_entry.try_emplace(cmd.cid, e.where);
            if (pos == max_entries)
                diags.error(e.where, "this is entry " + std::to_string(pos + 1) + " of unit " + c.name +
                                         "; a table holds at most " + std::to_string(max_entries) +
                                         " entries");
            if (pos == searched_entries)
                diags.warning(e.where, "this is entry " + std::to_string(pos + 1) +
                                           " of the table; an entry search reads only the first " +
                                           std::to_string(searched_entries) +
                                           ", so lookups never reach it or any entry after it");
            TableEntry te;
            te.attr = attribute_id(e, c.number);
            te.entry_num = e.foreign ? -(pos + 1) : pos + 1;
            te.cid = cmd.cid;
            te.flags = (e.key ? flag_key : 0) | (e.mark ? flag_mark : 0) |
                       (t.entries.size() == head ? flag_head : 0) | (e.mode ? flag_mode : 0);
            if (!e.list.empty()) {
                te.enum_idx = static_cast<uint32_t>(t.enum_items.size());
                for (const auto &i : e.list)
                    t.enum_items.push_back({i.value, t.enum_pool.add(i.name)});
                t.enum_items.push_back({0, 0});
            }
            for (int k = cli; k <= ro; ++k) {
                if (!e.paths[k])
                    continue;
                const std::string &text = e.paths[k]->text;
                const auto r = compressors[k].add(text, pos, [&](int32_t i) { return t.entries[i].refs[k]; });
                te.refs[k] = {t.path_pool.add(text.substr(r.tail)), r.depth, r.parent};
                te.full[k] = text;
                if (text.size() >= path_buffer)
                    diags.warning(e.paths[k]->where,
                                  std::string("the ") + path_key[k] + " path has " +
                                      std::to_string(text.size()) +
                                      " characters; the shared path buffer holds at most " +
                                      std::to_string(path_buffer - 1) +
                                      ", so lookups return it cut short");
            }
            // The dump builds the no path in front of the yes path; a yes path
            // that leaves less than two bytes leaves the no path the whole buffer.
            if (e.paths[yes] && e.paths[no]) {
                const auto y = e.paths[yes]->text.size(), n = e.paths[no]->text.size();
                if (y + 1 <= path_buffer - 2 && n < path_buffer && y + 1 + n + 1 > path_buffer)
                    diags.warning(e.paths[no]->where,
                                  "the no path has " + std::to_string(n) + " characters and the yes path " +
                                      std::to_string(y) +
                                      "; the shared path buffer holds at most " +
                                      std::to_string(path_buffer - 2) +
                                      " of both together, so the table dump lists this no path cut short");
            }
            t.entries.push_back(std::move(te));
            if (e.foreign)
                record(cmd, e.where, static_cast<int32_t>(t.entries.back().attr), pos + 1);
            const auto key = uint64_t{static_cast<uint32_t>(cmd.cid)} << 32 | (t.entries.back().attr & 0xFFFFFFu);
            const auto [winner, first] = found_by.try_emplace(key, Winner{cmd.cid, pos + 1, e.where});
            check_conventions(e, first ? nullptr : &winner->second, diags);
        }
        if (const auto n = t.entries.size() - head; n > record_slots)
            diags.warning(cmd.where, "command id " + std::to_string(cmd.cid) + " has " +
                                         std::to_string(n) + " entries; a structured record holds " +
                                         std::to_string(record_slots) +
                                         ", so every value of this command is refused");
        if (t.index.size() > first_record) {
            t.index.push_back({});
            t.info.push_back({cmd.cid, static_cast<uint32_t>(first_record)});
            info_owners.push_back(&cmd);
            if (t.entries.size() == head)
                refs_only.push_back(&cmd);
        }
    }
    Reported reported;
    check_index_order(t, sources, reported, diags);
    check_reference_commands(refs_only, first_entry, reported, diags);
    check_info_items(t, info_owners, reported, diags);
    return t;
}

} // namespace cmdpaths_gen
