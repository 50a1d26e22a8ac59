// SPDX-License-Identifier: Apache-2.0
// The catalogue checker. It walks the registry and every unit by the
// terminators of their arrays, expands each path forward from its parent
// (full = prefix(full(parent), depth) + tail), and checks the tables and the
// expanded paths rule by rule.
#include "catalogue_check.h"
#include "printable.h"
#include "shortest_tails.h"

#include <dlfcn.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <span>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

namespace cmdpaths::check {
namespace {

// The walking bounds of the lookups' sizing.
constexpr int32_t max_descriptors = 10000;
// A table whose terminator lies at position 100000 or later gets one finding in check_unit, and
// the rest of that unit is not checked.
constexpr int32_t max_entries = 100000;
// Number of the component that check_conventions lets have one entry with two '@' in its cli path
// although the entry has no mode flag.
constexpr int32_t shared_unit = 3;

// Builds a message from pieces: text, integers of any width.
struct Msg {
    std::string text;
    Msg &operator<<(std::string_view s) {
        text += s;
        return *this;
    }
    // Needed because a literal converts equally well to std::string_view and to std::string, which
    // would leave the call ambiguous.
    Msg &operator<<(const char *s) { return *this << std::string_view(s); }
    Msg &operator<<(const std::string &s) { return *this << std::string_view(s); }
    // A plain char must reach this overload and be written as a character. The template below
    // would take it as an integer and write its code.
    Msg &operator<<(char c) {
        text += c;
        return *this;
    }
    template <typename T>
        requires std::is_integral_v<T>
    Msg &operator<<(T v) {
        text += std::to_string(v);
        return *this;
    }
};

// The digits are a minimum width: hex(4, 2) gives "0x04" and hex(4) gives "0x00000004". Eight
// digits, the prefix and the terminating NUL take 11 of the 16 bytes.
std::string hex(uint32_t v, int digits = 8) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%0*" PRIx32, digits, v);
    return buf;
}

// A text in double quotes, escaped, so that a broken table cannot garble
// the report.
std::string quoted(std::string_view s) {
    return '"' + printable(s, '"') + '"';
}

uint32_t slashes(std::string_view s) {
    return static_cast<uint32_t>(std::count(s.begin(), s.end(), '/'));
}

// s up to, not including, its (d + 1)-th '/'; all of s when it holds no
// more than d of them.
std::string_view prefix(std::string_view s, int32_t d) {
    // The test runs before the count goes up, so the '/' that finds seen equal to d is the (d +
    // 1)-th. For "/show/grow/one" and d = 2 the third '/' is at index 10 and the result is
    // "/show/grow". With d = 0 a rooted path gives the empty text.
    int32_t seen = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '/' && seen++ == d)
            return s.substr(0, i);
    }
    return s;
}

// The '/'-separated components of a path; the text before the first '/'
// is component 0.
std::vector<std::string_view> components(std::string_view s) {
    // The parts are views into s, so the text must outlive the result. "/a/b" gives "", "a" and
    // "b"; an empty text gives one empty component, so the result is never empty and callers may
    // use parts[0].
    std::vector<std::string_view> out;
    size_t start = 0;
    for (;;) {
        size_t slash = s.find('/', start);
        out.push_back(s.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (slash == std::string_view::npos)
            return out;
        start = slash + 1;
    }
}

// Compares whole components: "no" is found in "/no/show" but not in "/node".
bool has_component(std::string_view path, std::string_view name) {
    auto parts = components(path);
    return std::find(parts.begin(), parts.end(), name) != parts.end();
}

// The ranges are written out so that the answer does not depend on the locale, as isalnum would.
bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The three fields that place one path of an entry, copied out so that the same code can check all
// four kinds. The parent is a position counted from 0, while entry numbers count from 1.
struct Ref {
    uint32_t off;
    int32_t depth;
    int32_t parent;
};

// The default branch stands for the readonly kind, so a kind outside the range would also read the
// readonly fields. Callers loop from 0 to path_kinds - 1.
Ref ref(const cmd_path_entry &e, int kind) {
    switch (kind) {
    case kind_cli: return {e.cli_off, e.cli_depth, e.cli_parent};
    case kind_yes: return {e.yes_off, e.yes_depth, e.yes_parent};
    case kind_no: return {e.no_off, e.no_depth, e.no_parent};
    default: return {e.ro_off, e.ro_depth, e.ro_parent};
    }
}

// Compares the bytes of the whole record, so a stray value in a field that no other check reads
// still counts.
bool all_zero(const cmd_path_entry &e) {
    static constexpr cmd_path_entry zero{};
    return std::memcmp(&e, &zero, sizeof e) == 0;
}

// Such a record closes a block of the foreign index. All four fields must be zero: a record with
// attr 0 but a seq stays inside its block, and the block walk reports it there.
bool is_zero_record(const cmd_foreign_ref &r) {
    return r.seq == 0 && r.attr == 0 && r.cid == 0 && r.at_entry == 0;
}

// One path of one entry, as read and expanded.
struct Path {
    // Presence and expansion are kept apart. A path with a broken parent link is present but not
    // expanded: its tail still takes room in the pool, while nothing may be concluded from its
    // full text.
    bool present = false;  // off != 0
    // A view into the unit's path pool, up to the terminating NUL.
    std::string_view tail; // valid when present
    // False for an absent path as well, so code that reads full needs to test this flag alone.
    bool expanded = false; // full is the path's expansion
    std::string full;
    uint32_t chain = 0;    // parent links down to depth 0
};

// A run of entries from head up to, not including, next, both numbered from 1. With six entries
// and heads at 1 and 4 the commands are 1 to 3 (next 4) and 4 to 6 (next 7).
struct Command {
    int32_t cid;
    int32_t head;  // entry number of the head entry
    int32_t next;  // entry number of the next head entry, or count + 1
    // Set by check_foreign_index once a block of the index has claimed the command, so that a
    // second block for it can be told from a block that fits no command.
    bool taken = false;
};

// A readonly path as the yes path writes it at its end.
std::string readonly_in_yes(std::string_view ro) {
    // "/__readonly__/ROW_module/__DIGIT__5min" becomes
    // "/__readonly__/ROW_module@/__XML__DIGIT5min". The 9 below is the length of "__DIGIT__".
    std::string out;
    auto parts = components(ro);
    for (size_t i = 0; i < parts.size(); ++i) {
        // A rooted path has an empty component 0, so putting '/' before every component but the
        // first gives back the leading '/'.
        if (i)
            out += '/';
        std::string_view c = parts[i];
        if (c == "ROW_module")
            out += "ROW_module@";
        else if (c.starts_with("__DIGIT__"))
            out.append("__XML__DIGIT").append(c.substr(9));
        else
            out += c;
    }
    return out;
}

// A readonly path as the cli path writes it at its end: no row components,
// no "TABLE_module", digit-initial names plain.
std::string readonly_in_cli(std::string_view ro) {
    // "/__readonly__/TABLE_module/ROW_module/x" becomes "/__readonly__/x", while another table
    // keeps its name: "/__readonly__/TABLE_a/ROW_a/b" becomes "/__readonly__/TABLE_a/b".
    std::string out;
    auto parts = components(ro);
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string_view c = parts[i];
        if (i > 0 && (c.starts_with("ROW_") || c == "TABLE_module"))
            continue;
        if (i)
            out += '/';
        out += c.starts_with("__DIGIT__") ? c.substr(9) : c;
    }
    return out;
}

class Checker {
public:
    // Keeps a reference to the view, which must outlive the checker. An object serves for one run,
    // as run() moves the report out of it.
    explicit Checker(const CatalogueView &view) : view_(view) {}

    // The registry comes first because it yields the number of descriptors that may be read. With
    // 0 the loop does nothing and the report holds the registry's findings alone.
    Report run() {
        int32_t count = check_registry();
        for (int32_t i = 0; i < count; ++i) {
            // The unit is numbered by its position and not by the stored comp_num, which may be
            // wrong and is itself checked. A descriptor that lacks one of its six pointers is
            // skipped here; check_registry has already reported a partial set.
            const comp_info_def &d = view_.descriptors[i];
            if (d.entries && d.path_pool && d.enum_table && d.enum_pool && d.foreign_index &&
                d.info_table)
                check_unit(i + 1, d);
        }
        // The set spans all units, so a mode path used by several of them counts once. The figure
        // is written through shapes_ into report_ and therefore has to be set before report_ is
        // moved out.
        shapes_.sub_mode_paths = static_cast<uint32_t>(sub_mode_paths_.size());
        return std::move(report_);
    }

private:
    const CatalogueView &view_;
    Report report_;
    // This reference and the next point into report_, which must stay declared before them.
    // Figures written through them travel with the returned report.
    Stats &stats_ = report_.stats;
    Shapes &shapes_ = report_.stats.shapes;
    // The distinct mode parts that begin with "/configure/", gathered over the whole catalogue.
    std::set<std::string, std::less<>> sub_mode_paths_;

    // Counts every finding but stores only the first max_findings_kept of each severity.
    // Report::failed() and not_kept() work from the counts, so a dropped finding still fails the
    // check.
    void add(Severity s, int32_t comp, int32_t entry, std::string message) {
        if (++report_.counts[static_cast<std::size_t>(s)] <= max_findings_kept)
            report_.findings.push_back({s, comp, entry, std::move(message)});
    }
    // Entry 0 means that the finding concerns the unit as a whole, and component 0 that it
    // concerns the registry.
    void invariant(int32_t comp, int32_t entry, Msg m) {
        add(Severity::invariant, comp, entry, std::move(m.text));
    }
    void convention(int32_t comp, int32_t entry, Msg m) {
        add(Severity::convention, comp, entry, std::move(m.text));
    }

    // ---- The registry ---------------------------------------------------

    // Returns the number of descriptors whose units are to be checked: none
    // when the array has no terminator in reach, as the lookups then refuse
    // the whole catalogue.
    int32_t check_registry() {
        const comp_info_def *desc = view_.descriptors;
        int32_t count = 0;
        // The bound is tested before the read, so the descriptor at index max_descriptors is never
        // touched.
        while (count < max_descriptors && desc[count].comp_num != 0)
            ++count;
        // The figure is unsigned, so a negative name count is recorded as 0 and not as a huge
        // number.
        stats_.names = static_cast<uint32_t>(std::max(view_.name_count, 0));
        if (count == max_descriptors) {
            invariant(0, 0, Msg() << "no terminator among the first " << max_descriptors
                                  << " descriptors");
            return 0;
        }
        // Its comp_num is known to be 0 here, which leaves the six pointers to look at.
        const comp_info_def &t = desc[count];
        if (t.entries || t.info_table || t.path_pool || t.enum_table || t.enum_pool ||
            t.foreign_index)
            invariant(0, 0, Msg() << "terminator descriptor (index " << count
                                  << ") has non-zero pointer words");
        stats_.components = static_cast<uint32_t>(count);
        // Index 0 of the names is the placeholder, so three descriptors need four names.
        if (view_.name_count != count + 1)
            invariant(0, 0, Msg() << "last_component_idx is " << view_.name_count << ", expected "
                                  << count + 1 << " (descriptors + 1)");

        // These names and the pointers in ptrs below are matched by index, so a change to one
        // order must be made to the other.
        static constexpr const char *fields[] = {"entries", "info_table", "path_pool",
                                                 "enum_table", "enum_pool", "foreign_index"};
        // Keyed by address over all components and all six fields, so one array used in two roles
        // is found too. The map keeps the first owner, and each later use is reported against that
        // one.
        std::map<const void *, std::pair<int32_t, const char *>> owners;
        for (int32_t i = 0; i < count; ++i) {
            const comp_info_def &d = desc[i];
            int32_t n = i + 1;
            if (d.comp_num != n)
                invariant(n, 0, Msg() << "comp_num is " << d.comp_num << ", expected " << n
                                      << " (index + 1)");
            const void *ptrs[] = {d.entries,    d.info_table, d.path_pool,
                                  d.enum_table, d.enum_pool,  d.foreign_index};
            std::string set;
            int set_count = 0;
            for (int f = 0; f < 6; ++f) {
                // An unset pointer must not enter the map, or the second absent component would be
                // reported as sharing null with the first.
                if (!ptrs[f])
                    continue;
                set += set.empty() ? "" : ", ";
                set += fields[f];
                ++set_count;
                auto [it, fresh] = owners.emplace(ptrs[f], std::pair{n, fields[f]});
                if (!fresh)
                    invariant(n, 0, Msg() << fields[f] << " is also the " << it->second.second
                                          << " of component " << it->second.first);
            }
            // Six pointers make a unit and none an absent component. Anything between is reported
            // here, and run() then leaves the tables alone.
            if (set_count != 0 && set_count != 6)
                invariant(n, 0, Msg() << "has " << set_count << " of the six table pointers set ("
                                      << set << "); a descriptor holds all six or none");
            if (set_count == 0)
                ++stats_.absent;
            // Runs for absent components as well, since a table exported for one of those is a
            // finding too.
            check_export(n, d);
        }
        check_names(count);
        return count;
    }

    // The name count may not match the descriptors, which is reported elsewhere, so the index is
    // tested against it. Callers get null both for a number without a name and for a null name.
    const char *name_of(int32_t n) const {
        return n >= 0 && n < view_.name_count ? view_.names[n] : nullptr;
    }

    void check_names(int32_t count) {
        // Maps a name to the first position that has it; position 0 is the placeholder. Each
        // further use is reported against that first one.
        std::unordered_map<std::string_view, int32_t> seen;
        for (int32_t p = 0; p < view_.name_count; ++p) {
            // The placeholder belongs to no component: its findings are the registry's.
            const char *what = p ? "name" : "placeholder name";
            const char *name = view_.names[p];
            if (!name) {
                invariant(p, 0, Msg() << what << " is null");
                continue;
            }
            std::string_view s = name;
            // At most one of these findings is made per name. The digit rule applies only where
            // the descriptor has entries, because just such a unit needs an exported symbol built
            // from its name; the bound on p keeps the read of descriptors[p - 1] inside the array.
            if (s.empty())
                invariant(p, 0, Msg() << what << " is empty");
            else if (!std::all_of(s.begin(), s.end(), is_name_char))
                invariant(p, 0, Msg() << what << " " << quoted(s)
                                      << " holds a character other than letters, digits and '_'");
            else if (p >= 1 && p <= count && s[0] >= '0' && s[0] <= '9' &&
                     view_.descriptors[p - 1].entries)
                invariant(p, 0, Msg() << what << " " << quoted(s)
                                      << " begins with a digit and cannot name its unit's "
                                         "exported table");
            // An empty or malformed name gets here too, so two empty names also give a duplicate
            // finding.
            auto [it, fresh] = seen.emplace(s, p);
            if (fresh)
                continue;
            Msg m;
            m << what << " " << quoted(s) << " is also the ";
            if (it->second)
                m << "name of component " << it->second;
            else
                m << "placeholder name";
            invariant(p, 0, std::move(m));
        }
    }

    // The lookup of exported tables is optional: a view without it skips this comparison
    // altogether.
    void check_export(int32_t n, const comp_info_def &d) {
        if (!view_.exported_info_table)
            return;
        const char *name = name_of(n);
        if (!name)
            return;
        // The lookup gets the name as it stands; printable() is applied only to the text that goes
        // into the message.
        const cmd_info_item *exported = view_.exported_info_table(name);
        std::string symbol = printable(std::string(name) + "_command_info_table");
        // The descriptor and the export must agree both ways: a table needs an export with the
        // same address, and an absent component needs no export at all.
        if (d.info_table && !exported)
            invariant(n, 0, Msg() << "the library exports no " << symbol);
        else if (d.info_table && exported != d.info_table)
            invariant(n, 0, Msg() << "info_table does not point at the exported " << symbol);
        else if (!d.info_table && exported)
            invariant(n, 0, Msg() << "has no tables but the library exports " << symbol);
    }

    // ---- One unit ---------------------------------------------------------

    struct Unit {
        int32_t n;
        const comp_info_def &d;
        int32_t count = 0; // entries before the terminator
        // Indexed by position (entry number - 1) and then by kind. check_entries adds one row per
        // entry, so the rows before the current one are complete when a path looks for its parent.
        std::vector<std::array<Path, path_kinds>> paths;
        std::vector<Command> commands;
        // Cleared when a present path cannot be expanded. The optimum of the pool then covers
        // fewer paths than the pool holds, and the two sizes cannot be compared.
        bool paths_exact = true;
    };

    // Finds the end of the entry table first, since the checks that follow take count as their
    // bound.
    void check_unit(int32_t n, const comp_info_def &d) {
        Unit u{n, d, 0, {}, {}, true};
        const cmd_path_entry *e = d.entries;
        // As in the registry, the bound is tested before the read.
        while (u.count < max_entries && e[u.count].entry_num != 0)
            ++u.count;
        if (u.count == max_entries) {
            invariant(n, 0, Msg() << "entry table has no terminator among the first "
                                  << max_entries << " entries");
            return;
        }
        if (!all_zero(e[u.count]))
            invariant(n, u.count + 1, Msg() << "terminator entry (entry_num 0) has non-zero words");
        // The terminator takes room in the table too, hence count + 1.
        stats_.readonly.entry_tables += uint64_t(u.count + 1) * sizeof(cmd_path_entry);
        if (u.count == 0)
            ++stats_.empty;
        else
            ++stats_.populated;
        // A component number above 254 does not fit the component byte of attr; check_entries
        // expects 0xFF there.
        if (n > 254) {
            ++shapes_.units_above_254;
            shapes_.populated_above_254 += u.count > 0;
        }
        stats_.entries += static_cast<uint32_t>(u.count);
        stats_.largest_table = std::max(stats_.largest_table, static_cast<uint32_t>(u.count));

        // Has to come first: it fills u.paths and u.commands and settles u.paths_exact, which the
        // checks below read.
        check_entries(u);
        check_path_pool(u);
        check_enums(u);
        check_foreign_index(u);
        // An empty unit has no paths or commands to look at; its pools have been judged above.
        if (u.count > 0) {
            check_conventions(u);
            gather_shapes(u);
        }
    }

    void check_entries(Unit &u) {
        const cmd_path_entry *e = u.d.entries;
        int32_t n = u.n;
        // Component 4 expects 0x04 and 254 expects 0xFE; 255 and 300 both expect 0xFF.
        uint32_t byte = n <= 254 ? static_cast<uint32_t>(n) : 0xFFu;
        if (u.count > 0 && !(e[0].flags & CMD_ENTRY_HEAD))
            invariant(n, 1, Msg() << "first entry of the table is not a head entry (CMD_ENTRY_HEAD)");
        // Two commands of one cid count twice in the commands but once in the command ids.
        std::set<int32_t> cids;
        // Position, counted from 0, of the latest head entry. It starts at 0, so when the first
        // entry is not a head the ones after it are still compared with that entry's cid.
        int32_t head = 0;
        bool output_command = false;
        for (int32_t k = 0; k < u.count; ++k) {
            const cmd_path_entry &x = e[k];
            int32_t num = k + 1;
            // The foreign flag must agree with the sign of entry_num: entry 7 is stored as 7, or
            // as -7 when bit 15 of attr is set.
            bool foreign = x.attr & 0x8000u;
            int32_t expected = foreign ? -num : num;
            // The number is judged before the sign, so an entry gives at most one of these three
            // findings.
            if (x.entry_num != num && x.entry_num != -num)
                invariant(n, num, Msg() << "entry_num is " << x.entry_num << ", expected " << expected);
            else if (x.entry_num < 0 && !foreign)
                invariant(n, num, Msg() << "entry_num is " << x.entry_num << " but attr "
                                        << hex(x.attr) << " has no foreign flag (bit 15)");
            else if (x.entry_num > 0 && foreign)
                invariant(n, num, Msg() << "entry_num is " << x.entry_num << " but attr "
                                        << hex(x.attr) << " is foreign (bit 15 set)");
            // The component byte is bits 16 to 23: attr 0x30040001 belongs to component 4.
            if (((x.attr >> 16) & 0xFFu) != byte)
                invariant(n, num, Msg() << "attr " << hex(x.attr) << " has component byte "
                                        << hex((x.attr >> 16) & 0xFFu, 2) << ", expected "
                                        << hex(byte, 2));
            if (x.flags & 0xFFFF0000u)
                invariant(n, num, Msg() << "flags " << hex(x.flags)
                                        << " set bits above the four marker nibbles");
            if (x.flags & CMD_ENTRY_HEAD) {
                // A new head closes the command before it, whose end was set to the end of the
                // table until now. That command's output flag is added at the same moment, before
                // it is reset for the new one.
                if (!u.commands.empty()) {
                    u.commands.back().next = num;
                    stats_.output_commands += output_command;
                }
                // The end is provisional: it stays for the last command and is replaced when
                // another head follows.
                u.commands.push_back({x.cid, num, u.count + 1});
                head = k;
                output_command = false;
                ++stats_.commands;
                cids.insert(x.cid);
            } else if (k > 0 && x.cid != e[head].cid) {
                invariant(n, num, Msg() << "cid " << x.cid << " differs from the cid "
                                        << e[head].cid << " of its command (head entry "
                                        << head + 1 << ")");
            }
            stats_.key_entries += (x.flags & CMD_ENTRY_KEY) != 0;
            stats_.mark_entries += (x.flags & CMD_ENTRY_MARK) != 0;
            stats_.mode_entries += (x.flags & CMD_ENTRY_MODE) != 0;
            stats_.foreign_entries += x.entry_num < 0;

            // The row must exist before read_path fills it.
            u.paths.emplace_back();
            for (int kind = 0; kind < path_kinds; ++kind)
                read_path(u, k, kind);
            // The other three kinds may be absent; a cli path is required of every entry.
            if (!u.d.entries[k].cli_off)
                invariant(n, num, Msg() << "has no cli path");
            const Path &cli = u.paths[k][kind_cli];
            // An entry whose cli path has a component "__readonly__" is counted as an output
            // field, and it makes its whole command an output command.
            if (cli.expanded && has_component(cli.full, "__readonly__")) {
                ++stats_.output_fields;
                output_command = true;
            }
        }
        // The last command has no head after it to close it, so its flag is added here.
        stats_.output_commands += output_command;
        stats_.command_ids += static_cast<uint32_t>(cids.size());
        for (const Command &c : u.commands) {
            auto size = static_cast<uint32_t>(c.next - c.head);
            stats_.single_entry_commands += size == 1;
            stats_.largest_command = std::max(stats_.largest_command, size);
        }
    }

    // Reads and expands the path of one kind of entry k, checking the
    // reference against invariants 3 to 5.
    void read_path(Unit &u, int32_t k, int kind) {
        // A path is the first part of its parent's full path, cut before the '/' numbered depth +
        // 1, followed by its own tail. With parent "/show/grow/one", depth 2 and tail "/two" the
        // result is "/show/grow/two".
        const cmd_path_entry *e = u.d.entries;
        int32_t n = u.n;
        int32_t num = k + 1;
        const char *kn = kind_name(kind);
        Ref r = ref(e[k], kind);
        Path &p = u.paths[k][kind];
        // Offset 0 means that the entry has no path of this kind. No real tail can lie there,
        // because the pool begins with its '^' mark.
        if (r.off == 0) {
            if (r.depth != 0 || r.parent != 0)
                invariant(n, num, Msg() << kn << " path is absent (offset 0) but has depth "
                                        << r.depth << " and parent " << r.parent);
            return;
        }
        p.present = true;
        p.tail = u.d.path_pool + r.off;
        KindFigures &kf = stats_.kinds[kind];
        ++kf.paths;
        kf.depth0 += r.depth == 0;
        kf.empty_tails += p.tail.empty();
        stats_.greatest_depth = std::max(stats_.greatest_depth, r.depth);
        // A prefix ends just before a '/' or at the end of the parent. A tail with another first
        // character would run into the last component: "/a/b" and "c" would give "/a/bc".
        if (!p.tail.empty() && p.tail[0] != '/' && r.depth > 0)
            invariant(n, num, Msg() << kn << " tail " << quoted(p.tail) << " at depth " << r.depth
                                    << " neither is empty nor begins with '/'");
        if (r.depth < 0) {
            invariant(n, num, Msg() << kn << " depth is negative (" << r.depth << ")");
        } else if (r.depth == 0) {
            // Depth 0 marks a path that is stored whole. It counts as expanded even after a
            // finding about its parent or its empty tail, so paths that build on it can still be
            // checked.
            if (r.parent != 0)
                invariant(n, num, Msg() << kn << " path at depth 0 has parent " << r.parent
                                        << ", expected 0");
            if (p.tail.empty())
                invariant(n, num, Msg() << kn << " tail at depth 0 is empty");
            p.full = p.tail;
            p.expanded = true;
        } else if (r.parent < 0 || r.parent >= k) {
            // A parent must lie before its child. That rules out cycles and lets one forward pass
            // expand the table, since the parent's row is already complete.
            invariant(n, num, Msg() << kn << " parent is position " << r.parent
                                    << ", not before the entry's own position " << k);
        } else {
            // Links stay within one kind: the parent of a yes path is the yes path of the other
            // entry.
            const Path &q = u.paths[r.parent][kind];
            Ref qr = ref(e[r.parent], kind);
            if (!q.present) {
                invariant(n, num, Msg() << kn << " parent (position " << r.parent << ") has no "
                                        << kn << " path");
            } else {
                // The tail of the parent must itself hold the '/' characters between the two
                // depths; otherwise an earlier ancestor would have served. A parent at depth 1
                // with tail "/b/c" can serve depth 3, as 3 - 1 = 2. The 64-bit subtraction cannot
                // overflow when a broken table holds a negative depth.
                if (qr.depth >= r.depth)
                    invariant(n, num, Msg() << kn << " depth " << r.depth
                                            << " is not above the parent's depth " << qr.depth
                                            << " (position " << r.parent << ")");
                else if (slashes(q.tail) < int64_t(r.depth) - qr.depth)
                    invariant(n, num, Msg() << kn << " parent's tail (position " << r.parent
                                            << ") holds " << slashes(q.tail) << " '/', depth "
                                            << r.depth << " over the parent's depth " << qr.depth
                                            << " needs " << int64_t(r.depth) - qr.depth);
                // The path is expanded even after a depth finding. When the parent has no
                // expansion the child gets none either, but no finding of its own, so one broken
                // link is not reported again for every descendant.
                if (q.expanded) {
                    p.full = std::string(prefix(q.full, r.depth)) + std::string(p.tail);
                    p.expanded = true;
                    p.chain = q.chain + 1;
                }
            }
        }
        if (p.expanded) {
            kf.longest = std::max(kf.longest, static_cast<uint32_t>(p.full.size()));
            stats_.longest_chain = std::max(stats_.longest_chain, p.chain);
            // The size that the paths would take if each were stored whole with its NUL.
            stats_.full_bytes += p.full.size() + 1;
        } else {
            u.paths_exact = false;
        }
    }

    // ---- The path pool ------------------------------------------------------

    void check_path_pool(Unit &u) {
        const char *pool = u.d.path_pool;
        int32_t n = u.n;
        // The mark occupies offset 0, which frees that value to mean an absent path.
        if (pool[0] != '^')
            invariant(n, 0, Msg() << "path pool does not begin with '^'");
        if (u.count == 0) {
            // Without entries no offset leads into the pool, so the text up to the first NUL is
            // taken as all of it.
            std::string_view s = pool;
            shapes_.empty_dummy += s == "^/dummy";
            shapes_.empty_bare += s == "^";
            if (s != "^/dummy" && s != "^")
                convention(n, 0, Msg() << "path pool of an empty unit is " << quoted(s)
                                       << ", expected \"^/dummy\" or \"^\"");
            stats_.readonly.path_pools += s.size() + 1;
            return;
        }
        // Tails follow one another from offset 1 in entry order, cli, yes,
        // no, readonly within an entry.
        uint64_t next = 1, end = 1;
        // Maps an offset to the first position and kind that use it, so a shared tail can be
        // reported against its first user.
        std::unordered_map<uint32_t, std::pair<int32_t, int>> owner;
        for (int32_t k = 0; k < u.count; ++k) {
            for (int kind = 0; kind < path_kinds; ++kind) {
                const Path &p = u.paths[k][kind];
                if (!p.present)
                    continue;
                // A shared offset is reported as shared and not as out of order as well, because
                // the two findings exclude each other.
                uint32_t off = ref(u.d.entries[k], kind).off;
                auto [it, fresh] = owner.emplace(off, std::pair{k, kind});
                if (!fresh)
                    invariant(n, k + 1, Msg() << kind_name(kind) << " tail shares pool offset "
                                              << off << " with the " << kind_name(it->second.second)
                                              << " tail of entry " << it->second.first + 1);
                else if (off != next)
                    invariant(n, k + 1, Msg() << kind_name(kind) << " tail at pool offset " << off
                                              << ", expected " << next
                                              << " (tails follow one another in entry order)");
                // A tail "/one" at offset 1 takes five bytes with its NUL, so the next is expected
                // at 6. After a gap the count goes on from the tail actually found, which gives
                // one finding per gap; the maximum keeps a tail that points backwards from
                // lowering it.
                next = std::max(next, uint64_t(off) + p.tail.size() + 1);
                end = std::max(end, next);
            }
        }
        stats_.readonly.path_pools += end;
        stats_.pool_bytes += end;
        stats_.largest_pool = std::max(stats_.largest_pool, end);
        uint64_t optimum = pool_optimum(u);
        stats_.pool_optimum += optimum;
        // Recorded for every unit that has entries, also when the optimum is incomplete; the last
        // field tells the reader which it is.
        report_.pools.push_back({n, end, optimum, u.paths_exact});
        // An optimum that leaves out a path is too small, and the comparison would then report an
        // excess that may not exist.
        if (u.paths_exact && end > optimum)
            add(Severity::compression, n, 0,
                (Msg() << "path pool holds " << end << " bytes, the optimum is " << optimum
                       << " (" << end - optimum << " more)")
                    .text);
    }

    // 1 + the sum of (shortest tail + 1) over all paths of each kind.
    static uint64_t pool_optimum(const Unit &u) {
        // The 1 is the '^' at offset 0. The kinds are added up separately because a path can only
        // take its parent from its own kind.
        uint64_t total = 1;
        std::vector<std::string_view> paths;
        for (int kind = 0; kind < path_kinds; ++kind) {
            // The vector is reused between kinds. Its views point at the full texts held in u,
            // which stay unchanged here.
            paths.clear();
            for (int32_t k = 0; k < u.count; ++k)
                if (u.paths[k][kind].expanded)
                    paths.push_back(u.paths[k][kind].full);
            // Paths without an expansion have been left out, so the sum is a true optimum only
            // while paths_exact holds.
            total += shortest_tails_bytes(paths);
        }
        return total;
    }

    // ---- Enumerations -------------------------------------------------------

    void check_enums(Unit &u) {
        const cmd_enum_item *items = u.d.enum_table;
        const char *pool = u.d.enum_pool;
        int32_t n = u.n;
        // Item 0 is reserved so that enum_idx 0 can mean an entry without a list.
        if (items[0].value != 0 || items[0].name_off != 0)
            invariant(n, 0, Msg() << "enum item 0 is {" << items[0].value << ", "
                                  << items[0].name_off << "}, expected {0, 0}");
        if (pool[0] != '^')
            invariant(n, 0, Msg() << "enum pool does not begin with '^'");
        // Lists follow one another from item 1 in the order of their owners,
        // their names from pool offset 1 in item order.
        uint64_t next_item = 1, next_name = 1, item_end = 1, name_end = 1;
        std::unordered_map<uint32_t, int32_t> owner;        // enum_idx -> entry number
        std::unordered_map<uint32_t, uint32_t> name_owner;  // name offset -> item
        bool any = false;
        for (int32_t k = 0; k < u.count; ++k) {
            uint32_t idx = u.d.entries[k].enum_idx;
            if (idx == 0)
                continue;
            int32_t num = k + 1;
            auto [it, fresh] = owner.emplace(idx, num);
            // A list that a second entry names has already been walked; leaving now keeps its
            // items from being counted and reported twice.
            if (!fresh) {
                invariant(n, num, Msg() << "enum_idx " << idx << " is also the list of entry "
                                        << it->second);
                continue;
            }
            if (idx != next_item)
                invariant(n, num, Msg() << "enum_idx " << idx << " is not the next list, expected "
                                        << next_item << " (lists follow one another in entry order)");
            // An item with name offset 0 ends a list, so an index that leads to one has nothing to
            // walk. The expectation still moves past it, so that the next list is judged from
            // there.
            if (items[idx].name_off == 0) {
                invariant(n, num, Msg() << "enum_idx " << idx << " names a terminator item, not a list");
                next_item = std::max(next_item, uint64_t(idx) + 1);
                continue;
            }
            any = true;
            ++stats_.enum_lists;
            // Values and names must be unique within one list, so these maps start anew here,
            // while name_owner covers the whole unit.
            std::unordered_map<int32_t, uint32_t> values;
            std::unordered_map<std::string_view, uint32_t> names;
            // Declared outside the loop because its final position, the terminating item, is used
            // below.
            uint32_t i = idx;
            for (; items[i].name_off != 0; ++i) {
                const cmd_enum_item &it2 = items[i];
                ++stats_.enum_items;
                auto [vo, vfresh] = values.emplace(it2.value, i);
                if (!vfresh)
                    invariant(n, num, Msg() << "enum list at " << idx << " holds value " << it2.value
                                            << " twice (items " << vo->second << " and " << i << ")");
                // A name offset may be used once in the whole unit, even by lists of different
                // entries. As with the tails, a shared offset is not also reported as out of
                // order.
                auto [no, nfresh] = name_owner.emplace(it2.name_off, i);
                if (!nfresh)
                    invariant(n, num, Msg() << "enum item " << i << " shares name offset "
                                            << it2.name_off << " with item " << no->second);
                else if (it2.name_off != next_name)
                    invariant(n, num, Msg() << "enum item " << i << " has name offset "
                                            << it2.name_off << ", expected " << next_name
                                            << " (names follow one another in item order)");
                std::string_view name = pool + it2.name_off;
                if (name.empty())
                    invariant(n, num, Msg() << "enum item " << i << " has an empty name");
                auto [nm, nmfresh] = names.emplace(name, i);
                // An empty name has just been reported for being empty, so it is not reported as a
                // duplicate too.
                if (!nmfresh && !name.empty())
                    invariant(n, num, Msg() << "enum list at " << idx << " holds name "
                                            << quoted(name) << " twice (items " << nm->second
                                            << " and " << i << ")");
                next_name = std::max(next_name, uint64_t(it2.name_off) + name.size() + 1);
                name_end = std::max(name_end, next_name);
            }
            // The loop ends at name offset 0 alone, so the value of the terminating item still has
            // to be looked at.
            if (items[i].value != 0)
                invariant(n, num, Msg() << "enum list at " << idx << " ends with item " << i
                                        << " of value " << items[i].value << ", expected 0");
            // The span is never empty, since the first item was seen to have a name;
            // gather_list_shapes relies on that.
            gather_list_shapes(std::span(items + idx, i - idx));
            // A list of three items from item 1 ends at item 4, so the next one is expected at
            // item 5.
            next_item = std::max(next_item, uint64_t(i) + 1);
            item_end = std::max(item_end, next_item);
        }
        if (any) {
            ++stats_.enum_units;
            stats_.readonly.enum_pools += name_end;
        } else {
            // No entry leads to a list, so the pool can only be measured and compared as one text.
            std::string_view s = pool;
            if (s != "^dummy" && s != "^")
                convention(n, 0, Msg() << "enum pool of a unit without lists is " << quoted(s)
                                       << ", expected \"^dummy\" or \"^\"");
            stats_.readonly.enum_pools += s.size() + 1;
        }
        // The end starts at 1, so the reserved item 0 is counted even in a unit without lists.
        stats_.readonly.enum_tables += item_end * sizeof(cmd_enum_item);
    }

    // ---- Foreign-attribute index and command info table ---------------------

    void check_foreign_index(Unit &u) {
        const cmd_foreign_ref *index = u.d.foreign_index;
        const cmd_info_item *info = u.d.info_table;
        const cmd_path_entry *e = u.d.entries;
        int32_t n = u.n;
        int32_t count = u.count;

        // Highest cid of the entries numbered below a, lowest from a on.
        std::vector<std::pair<int32_t, int32_t>> below(count + 2), from(count + 2);
        // Both arrays are indexed by at_entry, 1 to count + 1. No entry lies before the first, and
        // the smallest integer makes that side accept any cid.
        below[1] = {std::numeric_limits<int32_t>::min(), 0};
        // With cids 2, 2 and 7 in entries 1 to 3, below[3] holds 2 and from[3] holds 7, so a
        // record with at_entry 3 may have a cid from 2 to 7. The second member is the entry that
        // sets the limit, for the message.
        for (int32_t a = 2; a <= count + 1; ++a)
            below[a] = std::max(below[a - 1], std::pair{e[a - 2].cid, a - 1});
        // The mirror case: a record may point one past the last entry, where no later entry limits
        // its cid.
        from[count + 1] = {std::numeric_limits<int32_t>::max(), 0};
        for (int32_t a = count; a >= 1; --a)
            from[a] = std::min(from[a + 1], std::pair{e[a - 1].cid, a});
        // The pointers lead into u.commands, which must not grow while they are in use. Each list
        // keeps the order of the head entries, which the binary search below needs.
        std::unordered_map<int32_t, std::vector<Command *>> commands_of;
        for (Command &c : u.commands)
            commands_of[c.cid].push_back(&c);
        // 0 means not named yet. A record cannot be mistaken for it, because a block starts at a
        // first_seq other than 0.
        std::vector<int32_t> named_by(count + 1, 0); // entry number -> index position

        if (!is_zero_record(index[0]))
            invariant(n, 0, Msg() << "index position 0 is not a zero record");

        // Non-zero records before each position up to the last block's
        // start, so that a run between blocks is judged at once.
        std::vector<uint32_t> nonzero_before(1, 0);
        {
            uint32_t last = 0;
            // The largest start is searched for, and not simply taken from the last item, because
            // a broken table may list its blocks out of order.
            for (uint32_t i = 0; info[i].first_seq != 0; ++i)
                last = std::max(last, info[i].first_seq);
            nonzero_before.resize(size_t(last) + 1);
            for (uint32_t p = 0; p < last; ++p)
                nonzero_before[p + 1] = nonzero_before[p] + !is_zero_record(index[p]);
        }
        uint32_t next = 1;     // position after the zero record that closed the last block
        // Carried from block to block: at_entry must not fall anywhere in the index, not just
        // inside one block.
        int32_t last_at = 0;
        std::unordered_map<int32_t, uint32_t> item_of_cid; // cid -> last item
        std::set<int32_t> reference_only; // cids of blocks without entries
        uint32_t item = 0;
        for (; info[item].first_seq != 0; ++item) {
            const cmd_info_item &it = info[item];
            // Several items may have the same cid, one for each command, but they must stand side
            // by side. Items with cids 2, 2, 7 pass; with 2, 7, 2 the third is reported.
            auto prior = item_of_cid.find(it.cid);
            if (prior != item_of_cid.end() && prior->second != item - 1)
                invariant(n, 0, Msg() << "command info item " << item << " has cid " << it.cid
                                      << ", which item " << prior->second
                                      << " has, with other cids between");
            item_of_cid[it.cid] = item;
            uint32_t s = it.first_seq;
            if (s != next) {
                // Equal counts at two positions mean that only zero records lie between them. The
                // test for s > next must come first: it also proves that next is within the array,
                // which ends at the largest first_seq.
                bool zeros = s > next && nonzero_before[s] == nonzero_before[next];
                if (zeros)
                    invariant(n, 0, Msg() << "index records " << next - 1 << " to " << s - 1
                                          << " are zero records side by side (an empty block)");
                else
                    invariant(n, 0, Msg() << "command info item " << item << " has first_seq " << s
                                          << ", expected " << next
                                          << " (the record after the zero record closing the "
                                             "block before)");
            }
            // Without a first record there is no block to check. The expectation goes on right
            // after this record, and the item is not counted.
            if (is_zero_record(index[s])) {
                invariant(n, 0, Msg() << "command info item " << item << " (first_seq " << s
                                      << ") names a zero record");
                next = s + 1;
                continue;
            }
            ++stats_.info_items;
            // The block: records from s to the next zero record, all of the
            // command of its first record.
            int32_t cid = index[s].cid;
            if (it.cid != cid)
                invariant(n, 0, Msg() << "command info item " << item << " has cid " << it.cid
                                      << ", its block's records have cid " << cid);
            uint32_t p = s;
            // contains() is used because operator[] would add an empty list for the cid and make
            // later blocks of it look as if they had entries.
            bool no_entries = !commands_of.contains(cid);
            if (no_entries)
                reference_only.insert(cid);
            // The block belongs to one command of its cid: all its at_entry
            // lie from that command's head entry to the next command's, and
            // the first record of each attribute that names a foreign entry
            // of its cid lies inside it. At a command's end the entry number
            // is the next command's head: a record there that names the next
            // command's foreign head entry belongs to the next command, and
            // one that repeats an attribute of its block is a second mention.
            int32_t lo = std::numeric_limits<int32_t>::max(), hi = 0;
            int32_t first_named = 0; // at_entry, 0 for none
            std::unordered_set<int32_t> attrs; // of the block's records so far
            // The first of two passes over the block. It only gathers the range of at_entry and
            // the attributes, since the command of the block must be known before the second pass
            // can judge single records.
            for (uint32_t q = s; !is_zero_record(index[q]); ++q) {
                const cmd_foreign_ref &r = index[q];
                const bool repeat = !attrs.insert(r.attr).second;
                // Values out of range would distort lo and hi; the second pass reports them.
                if (r.attr == 0 || r.at_entry < 1 || r.at_entry > count + 1)
                    continue;
                lo = std::min(lo, r.at_entry);
                hi = std::max(hi, r.at_entry);
                const int32_t a = r.at_entry;
                // Keeps the lowest foreign entry that the block names as its own. If a command
                // holds entries 4 to 6, at_entry 7 may still mean its end; but a first record with
                // the attribute of foreign entry 7 shows that the block belongs to the command
                // starting there.
                if (r.attr > 0 && !repeat && a <= count && e[a - 1].entry_num == -a &&
                    e[a - 1].attr == static_cast<uint32_t>(r.attr) && e[a - 1].cid == r.cid)
                    first_named = first_named ? std::min(first_named, a) : a;
            }
            Command *home = nullptr;
            bool taken = false;
            // hi stays 0 when no record had a usable at_entry, and then there is no range to
            // place.
            if (hi != 0 && !no_entries) {
                // Commands are contiguous runs in head order: only the one
                // holding lo, and the one ending at lo, can hold [lo, hi].
                const std::vector<Command *> &of = commands_of[cid];
                // Finds the first command whose head lies past lo, then steps back by at most two.
                // With heads 1, 4 and 7 of one cid and lo 4 that is the command at 7, and the
                // candidates are those at 1, which ends at 4, and at 4.
                auto after = std::upper_bound(of.begin(), of.end(), lo,
                                              [](int32_t v, const Command *c) { return v < c->head; });
                auto first = after - std::min<std::ptrdiff_t>(after - of.begin(), 2);
                for (auto at = first; at != after; ++at) {
                    Command *c = *at;
                    // hi may equal next, because a record can stand at the end of its command, but
                    // the named foreign entry must lie strictly before it.
                    if (lo >= c->head && hi <= c->next && first_named < c->next) {
                        // A free command wins at once. The flag taken matters only when no free
                        // one is found, and it selects the wording of the finding below.
                        if (!c->taken) {
                            home = c;
                            break;
                        }
                        taken = true;
                    }
                }
            }
            if (home)
                home->taken = true;
            // Attributes of the block's earlier records that name their
            // own foreign entry.
            std::unordered_set<int32_t> named_before;
            // The second pass reports on single records, now with home known.
            for (; !is_zero_record(index[p]); ++p) {
                // The record before is added at the top of the loop, so the continue statements
                // below cannot skip it. The current record is not in the set yet, which is why an
                // attribute found there is truly a second mention.
                if (p > s) {
                    const cmd_foreign_ref &q = index[p - 1];
                    const int32_t qa = q.at_entry;
                    if (qa >= 1 && qa <= count && e[qa - 1].entry_num == -qa &&
                        e[qa - 1].attr == static_cast<uint32_t>(q.attr))
                        named_before.insert(q.attr);
                }
                const cmd_foreign_ref &r = index[p];
                Msg at = Msg() << "index record " << p;
                // A record stores its own position in the index.
                if (r.seq != p)
                    invariant(n, 0, Msg() << at.text << " has seq " << r.seq << ", expected " << p);
                if (r.cid != cid)
                    invariant(n, 0, Msg() << at.text << " has cid " << r.cid
                                          << ", the block's first record " << s << " has cid "
                                          << cid);
                if (r.attr == 0) {
                    invariant(n, 0, Msg() << at.text << " has attr 0 but is not a zero record");
                    continue;
                }
                // This test guards the reads of below and from, and the entry reads further down.
                // It also keeps a wild value out of last_at.
                if (r.at_entry < 1 || r.at_entry > count + 1) {
                    invariant(n, 0, Msg() << at.text << " has at_entry " << r.at_entry
                                          << ", outside 1 to " << count + 1);
                    continue;
                }
                if (r.at_entry < last_at)
                    invariant(n, 0, Msg() << at.text << " has at_entry " << r.at_entry
                                          << ", below the " << last_at << " of the record before");
                last_at = r.at_entry;
                // The index follows the cid order of the entries: no entry before at_entry may
                // have a higher cid, and none from there on a lower one.
                if (below[r.at_entry].first > r.cid)
                    invariant(n, 0, Msg() << at.text << " (cid " << r.cid << ", at_entry "
                                          << r.at_entry << ") follows entry "
                                          << below[r.at_entry].second << " of cid "
                                          << below[r.at_entry].first);
                if (from[r.at_entry].first < r.cid)
                    invariant(n, 0, Msg() << at.text << " (cid " << r.cid << ", at_entry "
                                          << r.at_entry << ") precedes entry "
                                          << from[r.at_entry].second << " of cid "
                                          << from[r.at_entry].first);
                // A negative attr marks a reference record, which names no entry of this unit; the
                // attribute checks below do not apply to it.
                if (r.attr < 0) {
                    ++stats_.reference_records;
                    continue;
                }
                ++stats_.attribute_records;
                auto attr = static_cast<uint32_t>(r.attr);
                if (!(attr & 0x8000u))
                    invariant(n, 0, Msg() << at.text << " has attr " << hex(attr)
                                          << " without the foreign flag (bit 15)");
                // A command without entries here can have reference records only.
                if (no_entries) {
                    invariant(n, 0, Msg() << "block at index record " << s << " (cid " << cid
                                          << ", no entries) holds attribute record " << p);
                    continue;
                }
                int32_t a = r.at_entry;
                // A record names its entry when the entry is foreign and has the same attr and
                // cid. The entry must also lie inside the block's command; without a home that
                // last test is dropped, as the missing home gets its own finding after the loop.
                bool names = a <= count && e[a - 1].entry_num == -a && e[a - 1].attr == attr &&
                             e[a - 1].cid == r.cid && (!home || a < home->next);
                if (names) {
                    // Each foreign entry has exactly one naming record. A further one is reported
                    // here, and the loop after the blocks finds the entries that have none.
                    if (named_by[a])
                        invariant(n, a, Msg() << "foreign entry has a second attribute record ("
                                              << at.text << ", after " << named_by[a] << ")");
                    else
                        named_by[a] = static_cast<int32_t>(p);
                    continue;
                }
                // A record that repeats an attribute already named by its block is allowed
                // elsewhere and only counted.
                if (named_before.contains(r.attr))
                    ++shapes_.second_mentions;
                else
                    invariant(n, 0, Msg() << at.text << " names attr " << hex(attr)
                                          << " at entry " << a
                                          << ", which is not its foreign entry, and no earlier "
                                             "record of its block names that attribute");
            }
            // p stands on the zero record that closed the block: records 1 to 3 are closed by 4,
            // and the next block is expected at 5.
            next = p + 1;
            // No usable at_entry was found, and each record has been reported for that already.
            if (hi == 0)
                continue;
            if (no_entries) {
                // With no entry to separate them, the records of such a block must all stand at
                // the same place in the table.
                if (lo != hi)
                    invariant(n, 0, Msg() << "block at index record " << s << " (cid " << cid
                                          << ", no entries) holds at_entry " << lo << " and "
                                          << hi << ", expected one value");
                continue;
            }
            // Two different faults lead to a missing home: the fitting command was claimed by an
            // earlier block, or no command of the cid covers the range.
            if (!home && taken)
                invariant(n, 0, Msg() << "block at index record " << s << " (cid " << cid
                                      << ") is a second block of an earlier block's command");
            else if (!home)
                invariant(n, 0, Msg() << "block at index record " << s << " (cid " << cid
                                      << "): at_entry " << lo << " to " << hi
                                      << " lie outside every command of cid " << cid);
        }
        // The loop stops at first_seq 0 alone, so the cid of that item still has to be checked.
        if (info[item].cid != 0)
            invariant(n, 0, Msg() << "terminating command info item has cid " << info[item].cid
                                  << ", expected 0");
        if (item > 0)
            ++stats_.info_units;
        shapes_.reference_only_cids += static_cast<uint32_t>(reference_only.size());
        // The reverse of the check in the block walk: there a record looks for its entry, here an
        // entry looks for its record.
        for (int32_t a = 1; a <= count; ++a)
            if (e[a - 1].entry_num == -a && !named_by[a])
                invariant(n, a, Msg() << "foreign entry has no attribute record in the index");
        // next is one past the last closing zero record, so it is the number of records in use. It
        // is 1, the zero record at position 0, when there are no blocks.
        stats_.readonly.foreign_indexes += uint64_t(next) * sizeof(cmd_foreign_ref);
        stats_.readonly.info_tables += uint64_t(item + 1) * sizeof(cmd_info_item);
    }

    // ---- Shapes -------------------------------------------------------------

    void gather_shapes(const Unit &u) {
        const cmd_path_entry *e = u.d.entries;
        std::unordered_map<int32_t, uint32_t> commands_of_cid;
        for (const Command &c : u.commands) {
            ++commands_of_cid[c.cid];
            bool mode = false;
            // Entry numbers count from 1 and the array from 0, hence a - 1. One entry with the
            // mode flag is enough to make the command count.
            for (int32_t a = c.head; a < c.next; ++a)
                mode = mode || (e[a - 1].flags & CMD_ENTRY_MODE);
            shapes_.mode_commands += mode;
            if (const Path &cli = u.paths[c.head - 1][kind_cli]; cli.expanded)
                gather_command_shapes(cli.full);
        }
        // Counts the cids that more than one command of the unit uses.
        for (const auto &[cid, commands] : commands_of_cid)
            shapes_.shared_cids += commands > 1;
        for (const auto &paths : u.paths) {
            if (const Path &cli = paths[kind_cli]; cli.expanded) {
                auto parts = components(cli.full);
                // Searches inside the components, as the marker may be part of a longer word. An
                // entry counts once however many of its components hold it.
                shapes_.echo_keywords += std::any_of(parts.begin(), parts.end(), [](auto c) {
                    return c.find("__echodummy_") != std::string_view::npos;
                });
            }
            if (const Path &ro = paths[kind_readonly]; ro.expanded)
                gather_readonly_shapes(ro.full);
        }
    }

    // The mode part of a head entry's cli path (before its first '@') and
    // the first command word after it.
    void gather_command_shapes(std::string_view cli) {
        // "/configure/x@/show/y" has the mode "/configure/x" and the word "show".
        size_t at = cli.find('@');
        std::string_view mode = cli.substr(0, at);
        if (at == std::string_view::npos) {
            ++shapes_.other_mode;
        } else if (mode.empty()) {
            ++shapes_.empty_mode;
        } else if (mode == "/") {
            ++shapes_.top_level;
        } else if (mode == "/configure") {
            // The exact text and the form with a '/' are tested apart, so that "/configured" falls
            // to the other modes.
            ++shapes_.global_config;
        } else if (mode.starts_with("/configure/")) {
            ++shapes_.sub_modes;
            sub_mode_paths_.emplace(mode);
        } else {
            ++shapes_.other_mode;
        }
        // A path without '@' has no command word and is counted under other_word.
        std::string_view words = at == std::string_view::npos ? "" : cli.substr(at + 1);
        if (words.starts_with('/'))
            words.remove_prefix(1);
        std::string_view word = words.substr(0, words.find_first_of("/@"));
        uint32_t &counter = word == "show"    ? shapes_.show
                            : word == "clear" ? shapes_.clear
                            : word == "debug" ? shapes_.debug
                            : word == "test"  ? shapes_.test
                                              : shapes_.other_word;
        ++counter;
    }

    // A readonly path: "/__readonly__", the containers of the field
    // outermost first, and the field's name.
    void gather_readonly_shapes(std::string_view ro) {
        // The shortest path accepted here has an empty component 0, "__readonly__" and the field's
        // name. Others are left uncounted; check_readonly reports those that begin wrongly.
        auto parts = components(ro);
        if (parts.size() < 3 || !parts[0].empty() || parts[1] != "__readonly__")
            return;
        shapes_.per_module += std::find(parts.begin(), parts.end(), "TABLE_module") != parts.end();
        shapes_.digit_initial += parts.back().starts_with("__DIGIT__");
        std::span<const std::string_view> inner(parts.begin() + 2, parts.end() - 1);
        // An even number of containers is needed for pairs, and it makes inner[i + 1] exist in the
        // loop. No containers at all also pass, as nesting 0; "/__readonly__/TABLE_a/ROW_a/b" has
        // nesting 1.
        bool pairs = inner.size() % 2 == 0;
        for (size_t i = 0; pairs && i < inner.size(); i += 2)
            pairs = inner[i].starts_with("TABLE_") &&
                    inner[i + 1] == "ROW_" + std::string(inner[i].substr(6));
        // The array has a fixed size, so levels beyond it go into one common counter.
        if (pairs && inner.size() / 2 < shapes_.nesting.size())
            ++shapes_.nesting[inner.size() / 2];
        else if (pairs)
            ++shapes_.deeper_nesting;
        else if (std::any_of(inner.begin(), inner.end(),
                             [](auto c) { return c.starts_with("TABLE-"); }))
            ++shapes_.mib_tables;
        else
            ++shapes_.plain_containers;
    }

    void gather_list_shapes(std::span<const cmd_enum_item> list) {
        // Needs a list with at least one item, which check_enums ensures.
        shapes_.enum_from_zero += list.front().value == 0;
        uint32_t flags = 0, flag_items = 0, other_items = 0;
        int32_t other = 0;
        bool above = false;
        for (const cmd_enum_item &item : list) {
            auto v = static_cast<uint32_t>(item.value);
            above = above || item.value > 65535;
            // A positive number with a single bit set: 8 & 7 is 0, while 6 & 5 is 4. The test for
            // a positive value leaves out 0 and the negative numbers.
            if (item.value > 0 && (v & (v - 1)) == 0) {
                flags |= v;
                ++flag_items;
            } else {
                other = item.value;
                ++other_items;
            }
        }
        shapes_.enum_above_65535 += above;
        // Counts a list of single bits with one more item that is their union: 1, 2, 4 and 7 give
        // flags 7 and other 7. An additional item 0 makes two other items, and the list is not
        // counted.
        shapes_.bit_flag_unions +=
            flag_items >= 2 && other_items == 1 && static_cast<uint32_t>(other) == flags;
    }

    // ---- Path conventions ---------------------------------------------------

    void check_conventions(Unit &u) {
        int32_t n = u.n;
        // Kept per unit, so the exception covers one entry; a second one like it is reported.
        bool shared_exception_used = false;
        for (int32_t k = 0; k < u.count; ++k) {
            const auto &paths = u.paths[k];
            const cmd_path_entry &x = u.d.entries[k];
            int32_t num = k + 1;
            const Path &cli = paths[kind_cli], &yes = paths[kind_yes], &no = paths[kind_no],
                       &ro = paths[kind_readonly];
            if (cli.expanded) {
                auto ats = std::count(cli.full.begin(), cli.full.end(), '@');
                bool mode = x.flags & CMD_ENTRY_MODE;
                // Applies only to exactly two '@' without the mode flag. An entry of the shared
                // unit with any other mismatch is reported without using up the exception.
                if (ats == 2 && !mode && n == shared_unit && !shared_exception_used) {
                    shared_exception_used = true;
                } else if (ats != (mode ? 2 : 1)) {
                    convention(n, num, Msg() << "cli path " << quoted(cli.full) << " holds " << ats
                                             << " '@', expected " << (mode ? 2 : 1)
                                             << (mode ? " (a mode-entering entry)" : ""));
                }
            }
            if (no.expanded) {
                auto parts = components(no.full);
                // Counts components and not letters, so "/no/notify" holds one.
                auto nos = std::count(parts.begin(), parts.end(), "no");
                if (nos != 1)
                    convention(n, num, Msg() << "no path " << quoted(no.full) << " holds " << nos
                                             << " components \"no\", expected exactly one");
            }
            if (ro.expanded)
                check_readonly(n, num, ro.full);
            // The suffix checks below concern output fields only: entries with a readonly path
            // whose cli path holds the "__readonly__" component.
            if (!ro.expanded || !cli.expanded || !has_component(cli.full, "__readonly__"))
                continue;
            if (yes.expanded) {
                // The whole readonly path, rewritten for the other kind, must be the end of the
                // yes path. What comes before it is free.
                std::string want = readonly_in_yes(ro.full);
                if (!std::string_view(yes.full).ends_with(want))
                    convention(n, num, Msg() << "yes path " << quoted(yes.full)
                                             << " does not end with its readonly path as a yes "
                                                "path writes it ("
                                             << quoted(want) << ")");
            }
            // For "/__readonly__/TABLE_a/ROW_a/b" the cli path must end in
            // "/__readonly__/TABLE_a/b".
            std::string want = readonly_in_cli(ro.full);
            if (!std::string_view(cli.full).ends_with(want))
                convention(n, num, Msg() << "cli path " << quoted(cli.full)
                                         << " does not end with its readonly path as a cli path "
                                            "writes it ("
                                         << quoted(want) << ")");
        }
    }

    void check_readonly(int32_t n, int32_t num, std::string_view path) {
        auto parts = components(path);
        // Without the marker the rest of the path has no known layout, so this is the single
        // finding made for it.
        if (parts.size() < 2 || !parts[0].empty() || parts[1] != "__readonly__") {
            convention(n, num, Msg() << "readonly path " << quoted(path)
                                     << " does not begin with \"/__readonly__\"");
            return;
        }
        // Starts after the empty component 0 and the marker.
        for (size_t i = 2; i < parts.size(); ++i) {
            std::string_view c = parts[i];
            if (c.starts_with("TABLE_")) {
                // "TABLE_a" must be followed directly by "ROW_a". A matched row is stepped over,
                // so the branch for rows below sees only those without their table before them.
                std::string row = "ROW_" + std::string(c.substr(6));
                if (i + 1 >= parts.size() || parts[i + 1] != row)
                    convention(n, num, Msg() << "readonly path " << quoted(path) << " has "
                                             << quoted(c) << " without " << quoted(row)
                                             << " right after it");
                else
                    ++i;
            } else if (c.starts_with("ROW_")) {
                convention(n, num, Msg() << "readonly path " << quoted(path) << " has " << quoted(c)
                                         << " without " << quoted("TABLE_" + std::string(c.substr(4)))
                                         << " right before it");
            }
        }
    }
};

} // namespace

const char *severity_name(Severity severity) {
    // There is no default branch, so a compiler can warn when a severity is added and not named
    // here. The "?" answers for a value outside the enumeration.
    switch (severity) {
    case Severity::invariant: return "invariant";
    case Severity::compression: return "compression";
    case Severity::convention: return "convention";
    }
    return "?";
}

const char *kind_name(int kind) {
    // Indexed by the kind constants, so the order of the names must follow theirs.
    static constexpr const char *names[] = {"cli", "yes", "no", "readonly"};
    return kind >= 0 && kind < path_kinds ? names[kind] : "?";
}

const char *short_kind_name(int kind) {
    static constexpr const char *names[] = {"cli", "yes", "no", "ro"};
    return kind >= 0 && kind < path_kinds ? names[kind] : "?";
}

// A finding reads "invariant: component 4 (grow_unit), entry 2: ..." or "registry: ..." after the
// severity. Entry 0 is left out.
std::string format_finding(const Finding &f, const CatalogueView &view) {
    std::string out = severity_name(f.severity);
    out += ": ";
    if (f.comp_num == 0) {
        out += "registry";
    } else {
        out += "component " + std::to_string(f.comp_num);
        const char *name = f.comp_num < view.name_count ? view.names[f.comp_num] : nullptr;
        // The name is shown only if it is made of letters, digits and '_'. A malformed one is left
        // out here, so it cannot break the line.
        if (name && *name && std::all_of(name, name + std::strlen(name), is_name_char))
            out.append(" (").append(name).append(")");
        if (f.entry_num)
            out += ", entry " + std::to_string(f.entry_num);
    }
    return out + ": " + f.message;
}

std::size_t Report::count(Severity severity) const {
    // The severity is used as an index, so its values must match the order of the counts.
    return counts[static_cast<std::size_t>(severity)];
}

std::size_t Report::not_kept() const {
    // The counts include the findings dropped by the limit and the list does not, so the
    // difference is the number dropped. A new severity needs its own term here.
    return counts[0] + counts[1] + counts[2] - findings.size();
}

bool Report::failed() const {
    // Findings about conventions are reported but do not fail the check.
    return count(Severity::invariant) + count(Severity::compression) > 0;
}

// The checker is a temporary that lives to the end of this expression, so its reference to the
// view stays valid throughout the run.
Report check_catalogue(const CatalogueView &view) { return Checker(view).run(); }

const cmd_info_item *exported_info_table_by_dlsym(std::string_view unit_name) {
    // The copy also supplies the terminating NUL that dlsym needs and that a string view need not
    // have.
    std::string symbol = std::string(unit_name) + "_command_info_table";
    // RTLD_DEFAULT searches in the loader's order and takes the first definition, which may come
    // from the program and not from the library. The result is null when no object exports the
    // symbol.
    return static_cast<const cmd_info_item *>(dlsym(RTLD_DEFAULT, symbol.c_str()));
}

} // namespace cmdpaths::check
