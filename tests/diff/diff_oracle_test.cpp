// SPDX-License-Identifier: Apache-2.0
// `cmdpaths diff` against an oracle: for a pair of fixture libraries, both
// loaded here, every answer that a host can get is computed through the
// libraries' own functions and exported tables, over every input that either
// catalogue gives a meaning to; diff must report a breaking change exactly
// when an answer that OLD gave is gone or different in NEW, and "no changes"
// exactly when no answer differs at all. The pairs: the named cases of
// CMakeLists.txt, and seeded random edits (random_edits.py).
#include "run_program.h"

#include <gtest/gtest.h>

#include "command_list.h"
#include "interface_exports.h"
#include "lookup_library.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using index_test::LookupLibrary;

struct Library {
    std::string path;
    LookupLibrary lib;
    int32_t (*name_of)(int32_t, char *, uint32_t) = nullptr;
    int32_t (*check_bounds)(int32_t, int32_t, const char **) = nullptr;
    char *(*complete)(const cmd_path_entry *, int32_t, const char *, uint32_t, uint32_t, uint32_t, char *,
                      char *) = nullptr;
};

Library load(const std::string &path)
{
    Library l{path, index_test::load_library(path.c_str())};
    index_test::resolve(l.lib.handle, "find_comp_name_from_index", l.name_of);
    index_test::resolve(l.lib.handle, "cmd_paths_check_bounds", l.check_bounds);
    index_test::resolve(l.lib.handle, "cmd_path_complete", l.complete);
    return l;
}

// The expanded path of `kind` (cmdpaths_find_path's numbers) of an entry, or
// none, through the library's own assembly.
std::optional<std::string> expanded(const Library &l, const comp_info_def &c, int32_t entry, int kind)
{
    static const uint32_t off[] = {offsetof(cmd_path_entry, yes_off), offsetof(cmd_path_entry, no_off),
                                   offsetof(cmd_path_entry, ro_off), offsetof(cmd_path_entry, cli_off)};
    static std::vector<char> buf(CMD_PATH_BUF_SIZE);
    const char *p = l.complete(c.entries, entry, c.path_pool, off[kind], off[kind] + 4, off[kind] + 8, buf.data(),
                               buf.data() + buf.size());
    return p ? std::optional<std::string>(p) : std::nullopt;
}

std::string text(const char *s) { return s ? std::string(s) : std::string("(null)"); }

// ---- What either catalogue gives a meaning to ---------------------------

struct Key {
    uint32_t attr = 0;              // an id with this match key
    std::set<int32_t> cids;         // the command ids of its entries, in either
    std::set<int32_t> values;       // the values of its entries' lists, in either
};

struct Domain {
    std::map<uint32_t, Key> keys;
    std::set<std::string> names; // placeholders included
    int32_t name_count = 0;
    int32_t descriptors = 0;
    std::set<std::pair<int, std::string>> paths; // every kind and path of every entry
};

void gather(const Library &lib, Domain &d)
{
    const LookupLibrary &l = lib.lib;
    d.name_count = std::max(d.name_count, *l.name_count);
    for (int32_t n = 0; n < *l.name_count; ++n)
        d.names.insert(l.names[n]);
    for (int32_t i = 0; l.descriptors[i].comp_num != 0; ++i) {
        const comp_info_def &c = l.descriptors[i];
        d.descriptors = std::max(d.descriptors, i + 1);
        if (!c.entries)
            continue;
        for (int32_t k = 0; c.entries[k].entry_num != 0; ++k)
            for (int kind = 0; kind < 4; ++kind)
                if (auto p = expanded(lib, c, k, kind))
                    d.paths.insert({kind, *p});
        for (const cmd_path_entry *e = c.entries; e->entry_num != 0; ++e) {
            Key &k = d.keys[e->attr & 0xFFFFFFu];
            if (!k.attr)
                k.attr = e->attr;
            k.cids.insert(e->cid);
            if (e->enum_idx)
                for (const cmd_enum_item *it = c.enum_table + e->enum_idx; it->name_off; ++it)
                    k.values.insert(it->value);
        }
    }
}

// ---- The answers of one library ----------------------------------------

// cmd_find_attr and everything read from the entry found.
struct Lookup {
    bool found = false;
    bool exact = false;
    int32_t cid = 0;
    std::string fields; // type code, marker nibbles, the four paths
    std::map<int32_t, std::string> names; // cmd_enum_get, by value
    std::set<int32_t> members;            // the values cmd_enum_map_get finds
    std::vector<int32_t> order;           // the list's values as the table holds them
    bool operator==(const Lookup &) const = default;
};

// What cmd_sr_add_attr builds for a first value into an empty list.
struct Record {
    bool made = false;
    uint32_t head = 0;
    int32_t slot = 0, out = 0, mode = 0;
    uint32_t key_component = 0;
    int32_t last_key = -1; // slot of key_ref's entry
    std::vector<std::string> slots;
    bool operator==(const Record &) const = default;
};

// The foreign-attribute index of a unit, by command id: its blocks, each
// its records as "attr@place" with the place counted from the head entry
// of the command that the block belongs to.
using Blocks = std::map<int32_t, std::vector<std::vector<std::string>>>;

struct Answers {
    std::map<std::pair<int32_t, uint32_t>, Lookup> lookups;
    std::map<uint32_t, Record> records;
    std::map<std::string, int32_t> numbers; // find_comp_index_from_name, -1 not found
    std::map<int32_t, std::string> names;   // find_comp_name_from_index, where it answers
    std::map<std::string, Blocks> indexes;  // by <unit>_command_info_table, where exported
    std::map<std::string, std::vector<int32_t>> cid_orders; // the cids of each such table, in order
    std::map<std::pair<int, std::string>, std::vector<std::string>> found; // cmdpaths_find_path's matches
    std::map<int32_t, int32_t> bounds; // cmd_paths_check_bounds(index, 0)
};

// Every other command id: one that no entry of the key carries in either.
int32_t other_cid(const Key &k)
{
    int32_t cid = 1;
    while (k.cids.contains(cid))
        ++cid;
    return cid;
}

Lookup lookup(const LookupLibrary &l, int32_t cid, const Key &k)
{
    Lookup r;
    const uint32_t attr = k.attr;
    const int32_t number = static_cast<int32_t>((attr >> 16) & 0xFF);
    const cmd_path_entry *e = l.find_attr(number - 1, cid, attr, nullptr);
    r.found = e != nullptr;
    r.exact = *l.exact != 0;
    if (!e)
        return r;
    r.cid = e->cid;
    uint32_t key = 0;
    r.fields = std::to_string(e->attr >> 24) + " " + std::to_string(e->flags) + " " +
               text(l.path_get(cid, attr, nullptr));
    for (uint32_t kind : {0u, 1u, 2u})
        r.fields += " " + text(l.xmlpath_get(cid, attr, &key, kind));
    r.fields += " key " + std::to_string(key);
    // Without a list every value gets "(null:no-enum-table)" and -1 (and
    // a line on standard output, spared here).
    if (!e->enum_idx)
        return r;
    const comp_info_def &c = l.descriptors[number - 1];
    for (const cmd_enum_item *it = c.enum_table + e->enum_idx; it->name_off; ++it)
        r.order.push_back(it->value);
    std::set<int32_t> values = k.values;
    values.insert(1234567); // in no list
    for (int32_t v : values) {
        std::string name = text(l.enum_get(cid, attr, v));
        // The failure texts are no names.
        if (!name.starts_with("unknown enum:") && name != "(null:no-enum-table)")
            r.names[v] = name;
        if (l.enum_map_get(cid, attr, v) == 0)
            r.members.insert(v);
    }
    return r;
}

Record record(const LookupLibrary &l, const Key &k)
{
    Record r;
    std::vector<cmd_sr_cmd> list(CMD_SR_MAX_COMMANDS);
    int32_t out = 0;
    if (l.sr_add_attr(list.data(), k.attr, 1, nullptr, &out) != 0)
        return r;
    const cmd_sr_cmd &rec = list[0];
    r.made = true;
    r.head = rec.head_attr;
    r.out = out;
    r.mode = rec.mode;
    for (int32_t s = 0; s < rec.attr_count; ++s) {
        r.slots.push_back(text(rec.attrs[s].path) + (rec.attrs[s].mark ? " marked" : ""));
        if (rec.attrs[s].attr_id == k.attr)
            r.slot = s;
    }
    const int32_t number = static_cast<int32_t>((k.attr >> 16) & 0xFF);
    const cmd_path_entry *e = l.find_attr(number - 1, 0, k.attr, nullptr);
    const int32_t head_num = std::abs(e->entry_num) - r.slot;
    if (rec.key_ref) {
        r.key_component = rec.key_ref >> 16;
        r.last_key = static_cast<int32_t>(rec.key_ref & 0xFFFFu) - head_num;
    }
    cmdpaths_test::release_command_list(list);
    return r;
}

Blocks blocks(const cmd_info_item *info, const comp_info_def &c)
{
    Blocks out;
    // The commands of each cid, as (head, next) entry numbers.
    std::map<int32_t, std::vector<std::pair<int32_t, int32_t>>> commands;
    std::vector<int32_t> heads;
    int32_t count = 0;
    for (const cmd_path_entry *e = c.entries; e && e->entry_num != 0; ++e) {
        ++count;
        if (e->flags & CMD_ENTRY_HEAD)
            heads.push_back(count);
    }
    for (std::size_t i = 0; i < heads.size(); ++i)
        commands[c.entries[heads[i] - 1].cid].push_back(
            {heads[i], i + 1 < heads.size() ? heads[i + 1] : count + 1});
    std::map<int32_t, std::size_t> taken;
    for (const cmd_info_item *it = info; it->first_seq != 0; ++it) {
        const cmd_foreign_ref *first = c.foreign_index + it->first_seq, *end = first;
        int32_t lo = first->at_entry, hi = lo, named = 0;
        std::set<int32_t> seen;
        for (; end->attr != 0; ++end) {
            lo = std::min(lo, end->at_entry);
            hi = std::max(hi, end->at_entry);
            // The first record of an attribute that names its foreign entry
            // lies inside the block's command.
            const int32_t a = end->at_entry;
            if (seen.insert(end->attr).second && end->attr > 0 && a <= count &&
                c.entries[a - 1].entry_num == -a && c.entries[a - 1].attr == static_cast<uint32_t>(end->attr) &&
                named == 0)
                named = a;
        }
        int32_t head = 0;
        auto &cmds = commands[it->cid];
        for (std::size_t i = taken[it->cid]; i < cmds.size() && !head; ++i)
            if (cmds[i].first <= lo && hi <= cmds[i].second && named < cmds[i].second) {
                head = cmds[i].first;
                taken[it->cid] = i + 1;
            }
        std::vector<std::string> records;
        for (const cmd_foreign_ref *r = first; r != end; ++r)
            records.push_back(std::to_string(r->attr) + (head ? "@" + std::to_string(r->at_entry - head) : ""));
        out[it->cid].push_back(records);
    }
    return out;
}

Answers answers(const Library &lib, const Domain &d)
{
    const LookupLibrary &l = lib.lib;
    Answers a;
    for (const auto &[key, k] : d.keys) {
        std::set<int32_t> cids = k.cids;
        cids.insert(0);
        cids.insert(other_cid(k));
        for (int32_t cid : cids)
            a.lookups[{cid, key}] = lookup(l, cid, k);
        a.records[key] = record(l, k);
    }
    for (const std::string &name : d.names) {
        int32_t number = -1;
        if (!l.find_comp_index_from_name(name.c_str(), 0, &number))
            number = -1;
        a.numbers[name] = number;
        std::string symbol = name + "_command_info_table";
        const auto *info = static_cast<const cmd_info_item *>(dlsym(l.handle, symbol.c_str()));
        if (info && number > 0) {
            a.indexes[name] = blocks(info, l.descriptors[number - 1]);
            for (const cmd_info_item *it = info; it->first_seq != 0; ++it)
                if (a.cid_orders[name].empty() || a.cid_orders[name].back() != it->cid)
                    a.cid_orders[name].push_back(it->cid);
        }
    }
    for (const auto &[kind, path] : d.paths) {
        std::vector<std::string> &matches = a.found[{kind, path}];
        uint32_t cursor = 0;
        for (int32_t c = 0, e = 0; l.find_path(kind, path.c_str(), &cursor, &c, &e);) {
            const cmd_path_entry &x = l.descriptors[c].entries[e];
            matches.push_back(std::string(l.names[c + 1]) + " " + std::to_string(x.cid) + " " +
                              std::to_string(x.attr));
        }
    }
    // The absent tables pass entry 0, the empty ones do not: a line on
    // standard output, spared here.
    fflush(stdout);
    const int out = dup(1), null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    for (int32_t i = -1; i <= d.descriptors; ++i)
        a.bounds[i] = lib.check_bounds(i, 0, nullptr);
    fflush(stdout);
    dup2(out, 1);
    close(out);
    close(null);
    for (int32_t n = -1; n <= d.name_count; ++n) {
        char buf[64] = {};
        if (lib.name_of(n, buf, sizeof buf - 1))
            a.names[n] = buf;
    }
    return a;
}

// ---- The verdict --------------------------------------------------------

struct Verdict {
    bool differs = false;  // some answer is not the same
    bool breaks = false;   // some answer of OLD is gone or changed
    std::string why;       // the first answer that breaks, or that differs
};

void note(Verdict &v, bool breaking, const std::string &what)
{
    if (breaking && !v.breaks)
        v.why = what;
    else if (!v.differs && !v.breaks)
        v.why = what;
    v.differs = true;
    v.breaks = v.breaks || breaking;
}

// Additions: an answer where OLD had none; for a search, also the entry of
// the asked command where OLD gave another command's without counting it
// exact; for a record, slots behind OLD's.
Verdict compare(const Answers &a, const Answers &b)
{
    Verdict v;
    for (const auto &[in, x] : a.lookups) {
        const Lookup &y = b.lookups.at(in);
        if (x == y)
            continue;
        const std::string what = "lookup cid " + std::to_string(in.first) + " key " + std::to_string(in.second);
        bool added = !x.found || (!x.exact && y.exact && y.cid == in.first);
        bool breaking = !added && (!y.found || x.exact != y.exact || x.cid != y.cid || x.fields != y.fields);
        for (const auto &[value, name] : x.names)
            breaking = breaking || (!added && (!y.names.contains(value) || y.names.at(value) != name));
        for (int32_t value : x.members)
            breaking = breaking || (!added && !y.members.contains(value));
        note(v, breaking, what);
    }
    for (const auto &[key, x] : a.records) {
        const Record &y = b.records.at(key);
        if (x == y)
            continue;
        bool breaking = x.made && (!y.made || x.head != y.head || x.slot != y.slot || x.out != y.out ||
                                   x.mode != y.mode || x.key_component != y.key_component ||
                                   x.last_key != y.last_key || y.slots.size() < x.slots.size() ||
                                   !std::equal(x.slots.begin(), x.slots.end(), y.slots.begin()));
        note(v, breaking, "record of key " + std::to_string(key));
    }
    for (const auto &[name, x] : a.numbers)
        if (b.numbers.at(name) != x)
            note(v, x != -1, "number of " + name);
    for (const auto &[n, x] : a.names)
        if (!b.names.contains(n) || b.names.at(n) != x)
            note(v, true, "name of " + std::to_string(n));
    for (const auto &[n, y] : b.names)
        if (!a.names.contains(n))
            note(v, false, "name of " + std::to_string(n));
    for (const auto &[unit, x] : a.indexes) {
        if (!b.indexes.contains(unit)) {
            note(v, true, unit + "_command_info_table");
            continue;
        }
        const Blocks &y = b.indexes.at(unit);
        for (const auto &[cid, blocks] : x)
            if (!y.contains(cid) || y.at(cid) != blocks)
                note(v, true, unit + " blocks of cid " + std::to_string(cid));
        for (const auto &[cid, blocks] : y)
            if (!x.contains(cid))
                note(v, false, unit + " blocks of cid " + std::to_string(cid));
    }
    for (const auto &[unit, y] : b.indexes)
        if (!a.indexes.contains(unit))
            note(v, false, unit + "_command_info_table");
    // The same blocks for every cid in another order of the cids.
    for (const auto &[unit, x] : a.cid_orders)
        if (b.cid_orders.contains(unit) && b.cid_orders.at(unit) != x)
            note(v, false, unit + " order of the cids");
    // Matches behind OLD's add to its answers; any other change breaks.
    for (const auto &[in, x] : a.found) {
        const std::vector<std::string> &y = b.found.at(in);
        if (x != y)
            note(v, y.size() < x.size() || !std::equal(x.begin(), x.end(), y.begin()),
                 "find_path " + std::to_string(in.first) + " " + in.second);
    }
    for (const auto &[i, x] : a.bounds)
        if (b.bounds.at(i) != x)
            note(v, x == 1, "bounds of " + std::to_string(i));
    return v;
}

// ---- The tool -----------------------------------------------------------

using cmdpaths_test::Outcome;

Outcome diff(const std::string &before, const std::string &after)
{
    return cmdpaths_test::run_program({CMDPATHS_TOOL, "diff", before, after});
}

// The libraries, each loaded once for the whole program.
const Library &library(const std::string &path)
{
    static std::map<std::string, Library> loaded;
    auto it = loaded.find(path);
    if (it == loaded.end())
        it = loaded.emplace(path, load(path)).first;
    return it->second;
}

// Diff and the oracle over one pair; the oracle's verdict.
Verdict check_pair(const std::string &before, const std::string &after, const std::string &what)
{
    SCOPED_TRACE(what);
    const Library &a = library(before), &b = library(after);
    Domain d;
    gather(a, d);
    gather(b, d);
    const Verdict v = compare(answers(a, d), answers(b, d));
    const Outcome r = diff(before, after);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, v.breaks ? 1 : 0) << "the oracle: " << (v.differs ? v.why : "nothing differs")
                                          << "\n" << r.out;
    EXPECT_EQ(r.out.starts_with("breaking changes\n"), v.breaks) << r.out;
    EXPECT_EQ(r.out.starts_with("no changes\n"), !v.differs)
        << "the oracle: " << (v.differs ? v.why : "nothing differs") << "\n" << r.out;
    return v;
}

std::string variant(const std::string &name) { return std::string(VARIANTS_DIR) + "/" + name + "/libcmdpaths.so"; }
std::string random_variant(const std::string &name)
{
    return std::string(RANDOM_DIR) + "/" + name + "/libcmdpaths.so";
}

TEST(DiffOracle, NamedCasesBreakAsTheAnswersDo)
{
    struct Case {
        const char *before, *after;
    };
    // Each changes some answer that OLD gave.
    const Case cases[] = {
        {"base", "shadowed"},         {"base", "commands_swapped"}, {"base", "command_split"},
        {"command_split", "base"},    {"base", "entries_swapped"},  {"base", "command_moved"},
        {"base", "unit_renumbered"},  {"base", "attribute_inserted"}, {"base", "placeholder_renamed"},
        {"base", "shadowed_cli"},     {"base", "shadowed_yes"},     {"base", "shadowed_type"},
        {"base", "shadowed_removed"}, {"base", "readonly_shared_swapped"},
        {"base", "info_table_added"}, {"large/long", "large/long_renamed"},
        {"large/wide_256", "large/wide_257"},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(check_pair(variant(c.before), variant(c.after), std::string(c.before) + " -> " + c.after).breaks)
            << c.before << " -> " << c.after;
    EXPECT_TRUE(check_pair(random_variant("start"), random_variant("shadow"), "shadow").breaks);
    // And some that break nothing, or change nothing at all.
    EXPECT_FALSE(check_pair(variant("base"), variant("attribute_added"), "attribute_added").breaks);
    EXPECT_FALSE(check_pair(random_variant("start"), random_variant("own_entry"), "own_entry").breaks);
    EXPECT_FALSE(check_pair(variant("base"), variant("copy"), "copy").differs);
    // What a host reads in the tables and no lookup answers by: compatible.
    for (const char *name : {"enum_reordered", "references_swapped", "info_table_removed"}) {
        const Verdict v = check_pair(variant(name), variant("base"), std::string(name) + " -> base");
        EXPECT_TRUE(v.differs) << name;
    }
    for (const char *name : {"enum_reordered", "references_swapped"}) {
        const Verdict v = check_pair(variant("base"), variant(name), std::string("base -> ") + name);
        EXPECT_TRUE(v.differs && !v.breaks) << name;
    }
    // An entry that no search finds, added: only the reverse lookup has new matches.
    const Verdict added = check_pair(variant("shadowed_removed"), variant("base"), "shadowed added");
    EXPECT_TRUE(added.differs && !added.breaks);
    const Verdict v = check_pair(variant("large/wide_257"), variant("large/wide_256"), "257 -> 256");
    EXPECT_TRUE(v.breaks); // the entry cut off
}

// The exports: every function and object that the public header declares,
// looked up in both libraries; one that OLD has and NEW lacks breaks.
TEST(DiffOracle, ExportsBreakAsTheSymbolsDo)
{
    std::set<std::string> names = cmdpaths_test::header_exports(cmdpaths_test::file_text(PUBLIC_HEADER));
    ASSERT_TRUE(names.contains("cmdpaths_find_path"));
    auto exported = [&](const std::string &path) {
        void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(handle, nullptr) << dlerror();
        std::set<std::string> found;
        for (const std::string &name : names)
            if (handle && dlsym(handle, name.c_str()))
                found.insert(name);
        return found;
    };
    const char *libraries[] = {"base", "tables_only", "no_find_path", "copy"};
    for (const char *a : libraries)
        for (const char *b : libraries) {
            const std::set<std::string> x = exported(variant(a)), y = exported(variant(b));
            const bool breaks = !std::includes(y.begin(), y.end(), x.begin(), x.end());
            const Outcome r = diff(variant(a), variant(b));
            EXPECT_EQ(r.status, breaks ? 1 : 0) << a << " -> " << b << "\n" << r.out;
            EXPECT_EQ(r.out.starts_with("no changes\n"), x == y) << a << " -> " << b << "\n" << r.out;
        }
}

// The edits of random_edits.py, each variant against the catalogue it edits
// both ways, and against the next variant.
TEST(DiffOracle, RandomEditPairs)
{
    std::ifstream list(std::string(RANDOM_DIR) + "/edits.txt");
    std::vector<std::pair<std::string, std::string>> variants; // name, its edits
    for (std::string line; std::getline(list, line);)
        variants.push_back({line.substr(0, line.find(' ')), line.substr(line.find(' ') + 1)});
    ASSERT_EQ(variants.size(), RANDOM_COUNT);
    int breaking = 0, compatible = 0, same = 0;
    for (std::size_t i = 0; i < variants.size(); ++i) {
        const auto &[name, edits] = variants[i];
        for (const auto &[a, b] : {std::pair{std::string("start"), name}, std::pair{name, std::string("start")}}) {
            Verdict v = check_pair(random_variant(a), random_variant(b), a + " -> " + b + ": " + edits);
            (v.breaks ? breaking : v.differs ? compatible : same) += 1;
        }
        if (i + 1 < variants.size())
            check_pair(random_variant(name), random_variant(variants[i + 1].first),
                       name + " -> " + variants[i + 1].first);
    }
    std::printf("%zu variants: %d pairs with a breaking change, %d with compatible ones only, %d unchanged "
                "(and %zu pairs of consecutive variants)\n",
                variants.size(), breaking, compatible, same, variants.size() - 1);
    // The edits reach all three verdicts.
    EXPECT_GT(breaking, 0);
    EXPECT_GT(compatible, 0);
    EXPECT_GT(same, 0);
}

} // namespace
