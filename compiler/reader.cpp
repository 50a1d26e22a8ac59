// SPDX-License-Identifier: Apache-2.0
#include "reader.h"
#include "suggest.h"

#include "identifiers.h"

#include "document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <map>
#include <set>
#include <string_view>
#include <vector>

namespace cmdpaths_gen {
namespace {

namespace fs = std::filesystem;

// Ends the "found ..." part of the messages about a node of the wrong type; the default covers a
// node without a value.
const char *shape(const Node &n)
{
    switch (n.type) {
    case Node::Type::map: return "a mapping";
    case Node::Type::sequence: return "a list";
    case Node::Type::scalar: return "a text";
    default: return "nothing";
    }
}

std::string join(const std::vector<std::string_view> &words)
{
    std::string s;
    for (auto w : words) {
        if (!s.empty())
            s += ", ";
        s += w;
    }
    return s;
}

// Why `name` cannot be a component name, or nothing when it can.
std::optional<std::string> name_problem(std::string_view name)
{
    // The length is tested first, so that name[0] below exists.
    if (name.size() < 2 || name.size() > 22)
        return "it has " + std::to_string(name.size()) + " characters";
    // Compares with ASCII ranges instead of asking the C library, so the locale has no say and
    // each byte of a non-ASCII letter is refused.
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!letter(name[0]))
        return std::string("it does not begin with a letter");
    for (char c : name)
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '_')
            return "it holds the character " + in_quotes(std::string_view(&c, 1));
    return std::nullopt;
}

// Puts the checks of name_problem() into words for the messages; a change to the limits or the
// character set there has to be made here too.
constexpr std::string_view name_rule =
    "a name is 2 to 22 letters, digits and '_', beginning with a letter";

// The names that the registry's rows give, refused ones included; nothing
// when a row or the list could not be read, since a file may then belong
// to a row whose name is unknown.
using RowNames = std::optional<std::set<std::string, std::less<>>>;

// The numbers of the rows whose kind was refused: whether such a row should
// have a definitions file is unknown, so its file is not checked.
using UnknownKinds = std::set<int>;

// Both pointers lead into the tree of a Document and are good only while that lives. The key is
// kept as well as the value so that messages can point at it.
struct Field {
    const Node *key, *value;
};
struct Fields : std::map<std::string, Field, std::less<>> {
    // Known keys that are missing but that an unknown key of the mapping
    // was taken for a slip of: the slip is the one message about them.
    std::set<std::string, std::less<>> guessed;

    // Asked before reporting a missing key, where need() does not fit because either of two keys
    // will do or the value is read elsewhere.
    bool given_or_guessed(std::string_view key) const { return count(key) || guessed.count(key); }
};

using cmdpaths::suggest::closest;

// "; did you mean "x"?" when `word` is a plausible slip of one of `known`.
std::string did_you_mean(std::string_view word, const std::vector<std::string_view> &known,
                         std::string_view *guess = nullptr)
{
    // The result is empty when nothing is close enough, and `guess` is then left as it was; a
    // caller has to look at the result before using it.
    const auto c = closest(word, known);
    if (!c)
        return "";
    if (guess)
        *guess = *c;
    return "; did you mean " + in_quotes(*c) + "?";
}

// Reads one definitions file and reports against its places.
class FileReader {
public:
    // The file name is copied, but diags is held by reference and must outlive the reader.
    FileReader(std::string file, Diagnostics &diags) : file_(std::move(file)), diags_(diags) {}

    const std::string &file() const { return file_; }

    Position at(const Node &n) const { return {file_, n.line, n.column}; }
    void error(const Node &n, std::string text) { diags_.error(at(n), std::move(text)); }

    // The one document of `text`, or nothing after reporting why not. The
    // tree lives in `doc`.
    const Node *load(std::string_view text, Document &doc)
    {
        // Each way to fail is reported here with its place, so a caller that gets null just stops.
        ReadError e;
        if (!read_document(text, doc, e)) {
            diags_.error({file_, e.line, e.column}, std::move(e.text));
            return nullptr;
        }
        // The count is tested before root() is asked for, as a text without documents has no root
        // to look at.
        if (doc.documents == 0 || doc.root().is_null()) {
            diags_.error({file_, 1, 1}, "the file holds no definitions");
            return nullptr;
        }
        if (doc.documents > 1) {
            diags_.error({file_, doc.second_line, doc.second_column},
                         "a second YAML document; a definitions file holds one");
            return nullptr;
        }
        // Points into `doc`, which the caller must keep for as long as it uses any node.
        return &doc.root();
    }

    // The keys of a mapping, each one of `known` and given once.
    std::optional<Fields> fields(const Node &map, std::string_view what,
                                 const std::vector<std::string_view> &known)
    {
        // Only a node that is no mapping gives nothing. Unknown, repeated and non-scalar keys are
        // reported and left out while the rest is returned, so one run can report several
        // problems; a result therefore does not mean that the mapping was free of errors.
        if (!map.is_map()) {
            error(map, std::string(what) + " must be a mapping with the keys " + join(known) +
                           "; found " + shape(map));
            return std::nullopt;
        }
        Fields found;
        // A slip is guessed only among the known keys that the mapping lacks.
        std::vector<std::string_view> missing(known);
        // items() alternates keys and values, so pairs are walked in steps of two. This first pass
        // takes every key that is present out of `missing` before any guess is made; otherwise a
        // slip could be explained by a key that stands further down.
        const auto items = map.items();
        for (std::size_t i = 0; i + 1 < items.size(); i += 2)
            if (items[i]->is_scalar())
                std::erase(missing, items[i]->scalar());
        for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
            const Node &key = *items[i];
            if (!key.is_scalar()) {
                error(key, "a key must be a plain name; found " + std::string(shape(key)));
                continue;
            }
            const std::string_view k = key.scalar();
            if (std::find(known.begin(), known.end(), k) == known.end()) {
                std::string_view guess;
                const std::string hint = did_you_mean(k, missing, &guess);
                error(key, "unknown key " + in_quotes(k) + " in " + std::string(what) + "; expected " +
                               join(known) + hint);
                // A guessed key is recorded so that need() stays silent about it, and is taken off
                // the list so that a second unknown key of the same mapping is not explained by it
                // again.
                if (!hint.empty()) {
                    found.guessed.emplace(guess);
                    std::erase(missing, guess);
                }
                continue;
            }
            // The first value of a repeated key is the one kept.
            if (auto prev = found.find(k); prev != found.end()) {
                error(key, "key " + in_quotes(k) + " given twice in " + std::string(what) +
                               "; first at line " + std::to_string(prev->second.key->line));
                continue;
            }
            found.emplace(k, Field{&key, items[i + 1]});
        }
        return found;
    }

    // A required key of a mapping read with fields(); a missing one is an
    // error unless an unknown key was already reported as its slip.
    const Node *need(const Fields &f, const Node &map, std::string_view key, std::string_view why)
    {
        // A null result means that the key is missing and that this has been reported, here or as
        // a slip; callers add no message of their own.
        if (auto it = f.find(key); it != f.end())
            return it->second.value;
        if (!f.guessed.count(key))
            error(map, std::string(why));
        return nullptr;
    }

    // A whole number written in decimal or 0x hexadecimal, within [lo, hi].
    std::optional<int64_t> number(const Node &n, std::string_view what, int64_t lo, int64_t hi)
    {
        // Quoted digits are refused: 12 is a number, "12" is a text.
        if (!n.is_scalar() || !n.plain) {
            error(n, std::string(what) + " must be a number; found " +
                         (n.is_scalar() ? "the quoted text " + in_quotes(n.scalar()) : shape(n)));
            return std::nullopt;
        }
        const std::string s(n.scalar());
        std::string_view digits = s;
        // The sign is taken off before the base is recognised, so -0x10 is read as -16. The digits
        // are then parsed as unsigned, for which from_chars accepts no further sign: "--5" fails.
        const bool negative = !digits.empty() && digits[0] == '-';
        if (negative)
            digits.remove_prefix(1);
        int base = 10;
        // More than two characters are required, so a bare "0x" stays decimal, stops at the x and
        // is reported as no number.
        if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
            base = 16;
            digits.remove_prefix(2);
        }
        uint64_t magnitude = 0;
        const auto [end, ec] =
            std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
        const bool leading_zero = base == 10 && digits.size() > 1 && digits[0] == '0';
        // Only a text made of digits throughout gets the corrected spelling: -007 suggests -7. For
        // 000 no other digit is found, so the last zero is kept and the suggestion is 0, without a
        // minus even if one was written. Something like 08a goes on to the general message below.
        if (leading_zero && end == digits.data() + digits.size()) {
            const auto first = std::min(digits.find_first_not_of('0'), digits.size() - 1);
            const std::string plain = std::string(negative && digits[first] != '0' ? "-" : "") +
                                      std::string(digits.substr(first));
            error(n, std::string(what) + " " + s + " has a leading zero, and leading zeros are refused; write " +
                         plain);
            return std::nullopt;
        }
        // A value too large for 64 bits passes this test, because from_chars still consumes all
        // its digits; it is then reported as out of range and not as something other than a
        // number.
        if (digits.empty() || end != digits.data() + digits.size() ||
            (ec != std::errc() && ec != std::errc::result_out_of_range) || leading_zero) {
            error(n, std::string(what) + " must be a number (decimal, or hexadecimal with 0x); found " +
                         in_quotes(s));
            return std::nullopt;
        }
        // The magnitude is checked before it is negated: -2^63 must not overflow.
        const bool fits = ec == std::errc() && magnitude <= uint64_t{1} << 62;
        // The 0 for a magnitude that does not fit is never returned, as the next test looks at
        // `fits` first. Magnitudes above 2^62 are refused whatever the bounds, so lo and hi have
        // to lie within that distance of 0.
        const int64_t v = !fits ? 0 : negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
        if (!fits || v < lo || v > hi) {
            error(n, std::string(what) + " " + s + " is out of range; it must be from " +
                         std::to_string(lo) + " to " + std::to_string(hi));
            return std::nullopt;
        }
        return v;
    }

    // Takes quoted and plain scalars alike, so a plain 12 is accepted as the text "12".
    std::optional<std::string> text(const Node &n, std::string_view what)
    {
        if (!n.is_scalar()) {
            error(n, std::string(what) + " must be a text; found " + shape(n));
            return std::nullopt;
        }
        return std::string(n.scalar());
    }

    // For a node that is no list, fn is never called and one error is reported. Otherwise it runs
    // for every item, whatever it reported about earlier ones.
    template <typename Fn> void each(const Node &n, std::string_view what, Fn &&fn)
    {
        if (!n.is_sequence()) {
            error(n, std::string(what) + " must be a list; found " + shape(n));
            return;
        }
        for (const Node *item : n.items())
            fn(*item);
    }

private:
    std::string file_;
    Diagnostics &diags_;
};

// ---- registry.yaml -----------------------------------------------------

std::optional<Kind> kind_of(std::string_view s)
{
    // The spelling has to match exactly, case included. kind_name() is the way back, so a new kind
    // needs a line in both, and also in the list of expected kinds in read_rows().
    if (s == "absent") return Kind::absent;
    if (s == "empty") return Kind::empty;
    if (s == "empty-bare") return Kind::empty_bare;
    if (s == "unit") return Kind::unit;
    return std::nullopt;
}

const char *kind_name(Kind k)
{
    switch (k) {
    case Kind::absent: return "absent";
    case Kind::empty: return "empty";
    case Kind::empty_bare: return "empty-bare";
    case Kind::unit: return "unit";
    }
    return "";
}

// read_rows() leaves the name empty when it refuses it, be it malformed, "registry" or a
// repetition. This test is therefore what keeps such rows away from the file checks and from
// read_unit().
bool valid_name(const Component &c) { return !c.name.empty() && !name_problem(c.name); }

void read_rows(FileReader &r, const Node &rows, Registry &reg, RowNames &written,
               UnknownKinds &unknown_kinds)
{
    // Holds accepted names only, so a repetition is always reported against the row that keeps the
    // name.
    std::map<std::string, std::pair<int, int>, std::less<>> by_name; // number, line
    // `written` starts without a value and gets its set only if there is a list of rows. Once a
    // row resets it, nothing in the loop fills it again.
    if (rows.is_sequence())
        written.emplace();
    r.each(rows, "components", [&](const Node &row) {
        Component c;
        // The position in the list decides the number; the written one is only compared with it.
        // Every row must therefore push a component, a refused one too, or all later rows would be
        // numbered one too low.
        c.number = static_cast<int>(reg.components.size()) + 1;
        c.where = r.at(row);
        // Tested for equality so that the message comes once, at the first row too many, and not
        // for each row after it.
        if (c.number == max_components + 1)
            r.error(row, "more than " + std::to_string(max_components) +
                             " components; the registry holds at most " +
                             std::to_string(max_components));
        if (!row.is_sequence() || row.size() != 3) {
            r.error(row, std::string("a component row is [number, name, kind]; found ") +
                             (row.is_sequence() ? "a list of " + std::to_string(row.size()) + " items"
                                               : shape(row)));
            // Keeps the row's place with an empty name. Its file name is unknown, hence the reset,
            // which turns off the search for stray files.
            reg.components.push_back(std::move(c));
            written.reset();
            return;
        }
        const Node &number = *row.items()[0], &name_node = *row.items()[1], &kind = *row.items()[2];
        // The upper limit is one above the maximum so that the first surplus row, correctly
        // numbered, gets only the message above. With rows numbered 1 and 3, the second is
        // reported as out of order and remains component 2.
        if (auto n = r.number(number, "the component number", 1, max_components + 1);
            n && *n != c.number)
            r.error(number, "component number " + std::to_string(*n) + " is out of order; this is row " +
                                std::to_string(c.number) + " and rows are numbered from 1 without gaps");
        c.name_where = r.at(name_node);
        if (auto name = r.text(name_node, "the component name")) {
            // Recorded before the name is judged, so that the file of a refused name is not also
            // reported as belonging to no component.
            if (written)
                written->insert(*name);
            if (auto why = name_problem(*name)) {
                r.error(name_node, "component name " + in_quotes(*name) + " is not valid: " + *why + "; " +
                                    std::string(name_rule));
            } else if (*name == "registry") {
                r.error(name_node, "\"registry\" cannot name a component: its files would be "
                                "registry.yaml and registry.cpp");
            } else if (auto prev = by_name.find(*name); prev != by_name.end()) {
                r.error(name_node, "component name " + in_quotes(*name) + " is given twice; component " +
                                    std::to_string(prev->second.first) + " (line " +
                                    std::to_string(prev->second.second) + ") has it already");
            } else {
                c.name = *name;
            }
        } else {
            written.reset();
        }
        // After either failure c.kind still has its default, which says nothing about the row; the
        // number goes into unknown_kinds so that match_files() does not judge the file by it.
        if (auto k = r.text(kind, "the component kind")) {
            if (auto known = kind_of(*k)) {
                c.kind = *known;
            } else {
                r.error(kind, "unknown component kind " + in_quotes(*k) +
                                  "; expected absent, empty, empty-bare or unit" +
                                  did_you_mean(*k, {"absent", "empty", "empty-bare", "unit"}));
                unknown_kinds.insert(c.number);
            }
        } else {
            unknown_kinds.insert(c.number);
        }
        // Has to come before the push, which moves the name out of c.
        if (!c.name.empty())
            by_name.emplace(c.name, std::pair(c.number, c.where.line));
        reg.components.push_back(std::move(c));
    });
}

// A unit's namespace can be spelt like another unit's command info table
// ("cmdpaths_unit_a" and "a_command_info_table"); the sources would then
// declare one name twice. The later row of the two is refused.
void check_identifiers(const Registry &reg, Diagnostics &diags)
{
    // All table names are collected before any namespace is looked up, so a clash is found
    // whichever row comes first. The pointers lead into reg.components, which must not change
    // meanwhile.
    std::map<std::string, const Component *, std::less<>> tables;
    // An absent component takes no part in the comparison, and a row with a refused name has
    // nothing to derive the C++ names from.
    const auto has_sources = [](const Component &c) { return c.kind != Kind::absent && !c.name.empty(); };
    for (const auto &c : reg.components)
        if (has_sources(c))
            tables.emplace(info_table_name(c.name), &c);
    for (const auto &c : reg.components) {
        if (!has_sources(c))
            continue;
        const auto other = tables.find(unit_namespace(c.name));
        if (other == tables.end())
            continue;
        const Component &table = *other->second;
        // Both orders occur: with the table in row 2 and the namespace in row 5, row 5 is reported
        // for its namespace; the other way round, row 5 is reported for its table. The wording
        // below follows this flag.
        const bool later_is_namespace = c.number > table.number;
        const Component &later = later_is_namespace ? c : table, &earlier = later_is_namespace ? table : c;
        const Position &at = earlier.name_where;
        diags.error(later.name_where,
                    "component name " + in_quotes(later.name) + " gives " +
                        (later_is_namespace ? "the namespace of its tables" : "its command info table") +
                        " the C++ name " + other->first + ", which " +
                        (later_is_namespace ? "the command info table" : "the namespace of the tables") +
                        " of component " + std::to_string(earlier.number) + " " + in_quotes(earlier.name) + " (" +
                        at.file + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) +
                        ") has too; the generated sources would not compile; rename one of the two");
    }
}

// Whether anything stands at `path`, a link not followed: ENOENT when
// nothing does, 0 when something does, another errno when it cannot be told.
int presence(const fs::path &path)
{
    // A link to nothing counts as present. Callers compare with ENOENT only, so a path that cannot
    // be examined counts as present too, and the attempt to read it gives the reason.
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? 0 : errno;
}

// Every unit row has its file, and every definitions file its unit row.
// Whatever stands at a unit's file name counts as its file: reading it says
// what is wrong with it.
void match_files(const fs::path &dir, const Registry &reg, const RowNames &written,
                 const UnknownKinds &unknown_kinds, Diagnostics &diags)
{
    for (const auto &c : reg.components) {
        // Without a usable name there is no file name to look for, and without a known kind no
        // telling whether the file should exist.
        if (!valid_name(c) || unknown_kinds.count(c.number))
            continue;
        const bool present = presence(dir / (c.name + ".yaml")) != ENOENT;
        if (c.kind == Kind::unit && !present)
            diags.error(c.name_where, "unit " + in_quotes(c.name) + " has no definitions file " + c.name +
                                          ".yaml; add it, or mark the component empty");
        else if (c.kind != Kind::unit && present)
            diags.error(c.name_where, c.name + ".yaml exists but component " + in_quotes(c.name) +
                                          " is marked " + kind_name(c.kind) +
                                          "; mark it unit, or remove the file");
    }
    // With a row's name unknown, any file in the folder might be that row's, so none can be called
    // a stray.
    if (!written)
        return;
    // Collected first and reported after sorting, since a folder is listed in no particular order
    // and the messages should not vary with it.
    std::vector<std::string> strays;
    std::error_code ec;
    // The error_code forms do not throw: a failure to open the folder or to step on ends the loop
    // and is picked up below.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const auto &p = it->path();
        if (p.extension() == ".yaml" && p.stem() != "registry" && !written->count(p.stem().string()))
            strays.push_back(p.filename().string());
    }
    // A listing that broke off is incomplete, so the strays found up to then are dropped and only
    // the failure is reported.
    if (ec) {
        diags.error({dir.string(), 0, 0}, "cannot list the folder: " + ec.message() +
                                              "; the compiler must see every definitions file in it");
        return;
    }
    std::sort(strays.begin(), strays.end());
    for (const auto &f : strays) // a file name can hold any byte but '/'
        diags.error({(dir / printable(f)).string(), 1, 1},
                    "no component " + in_quotes(fs::path(f).stem().string()) +
                        " in registry.yaml; a definitions file is named after a unit of the registry");
}

// ---- <unit>.yaml -------------------------------------------------------

const std::vector<std::string_view> entry_keys = {"attr", "foreign", "type", "flags", "cli",
                                                  "yes",  "no",      "ro",   "enum",  "allow"};

// Turns the nodes of a unit file into commands. One reader serves a whole file; the only state it
// carries from item to item is foreign_, which is started afresh for each command that has
// entries.
class UnitReader {
public:
    UnitReader(FileReader &r) : r_(r) {}

    void command(const Node &n, Unit &unit)
    {
        auto f = r_.fields(n, "a command", {"cid", "entries"});
        if (!f)
            return;
        Command cmd;
        cmd.where = r_.at(n);
        // A missing or refused id leaves cmd.cid at its default and the entries are still read, so
        // that their errors show up in the same run.
        if (auto cid = r_.need(*f, n, "cid", "a command needs its command id (cid)"))
            if (auto v = r_.number(*cid, "the command id", INT32_MIN, INT32_MAX))
                cmd.cid = static_cast<int32_t>(*v);
        if (auto items = r_.need(*f, n, "entries", "a command needs its entries")) {
            if (items->is_sequence() && items->size() == 0)
                r_.error(*items, "a command needs at least one entry or ref");
            // Must happen before the items are read: an again may only refer to an entry of its
            // own command.
            foreign_.clear();
            r_.each(*items, "entries", [&](const Node &item) { this->item(item, cmd); });
        }
        // The command is added even if parts of it were refused. Whether its content can be relied
        // on is told by Unit::clean, not by its presence.
        unit.commands.push_back(std::move(cmd));
    }

private:
    void item(const Node &n, Command &cmd)
    {
        if (!n.is_map()) {
            r_.error(n, std::string("an item of entries must be a mapping (an entry, a ref or an "
                                    "again); found ") +
                            shape(n));
            return;
        }
        // These two keys decide the form of the item before any other key is looked at, so a stray
        // key beside ref is reported as unknown in a ref item and not as part of an entry.
        const bool is_ref = n.find("ref") != nullptr;
        const bool is_again = n.find("again") != nullptr;
        if (is_ref && is_again) {
            r_.error(n, "an item is a ref or an again, not both");
        } else if (is_ref) {
            auto f = r_.fields(n, "a ref item (it carries nothing else)", {"ref"});
            if (!f)
                return;
            // at() finds the key: the item was seen to have it, and fields() keeps a known key the
            // first time it occurs.
            const Node &v = *f->at("ref").value;
            // References are negative, so -1 is the highest accepted and 0 is refused.
            if (auto num = r_.number(v, "the reference number", INT32_MIN, -1))
                cmd.items.push_back(Ref{r_.at(v), static_cast<int32_t>(*num)});
        } else if (is_again) {
            auto f = r_.fields(n, "an again item (it carries nothing else)", {"again"});
            if (!f)
                return;
            const Node &v = *f->at("again").value;
            if (auto num = r_.number(v, "the attribute number", 1, max_attribute_number)) {
                // foreign_ has only the numbers of entries that were accepted, and items are read
                // in order, so an again that stands before its entry is refused.
                if (!foreign_.count(static_cast<uint32_t>(*num)))
                    r_.error(v, "again " + std::to_string(*num) +
                                    " names no foreign attribute that has an entry earlier in this "
                                    "command; give it an entry first (foreign: " +
                                    std::to_string(*num) + ")");
                else
                    cmd.items.push_back(Again{r_.at(v), static_cast<uint32_t>(*num)});
            }
        } else if (!slip_of_ref_or_again(n)) {
            entry(n, cmd);
        }
    }

    // An item whose one key is no key of an entry but a slip of ref or
    // again: one message, not those of an entry lacking all it needs.
    bool slip_of_ref_or_again(const Node &n)
    {
        // More than one key, or a key that is no scalar, is left to entry(), which reports each
        // problem at its own place.
        if (n.size() != 1 || !n.items()[0]->is_scalar())
            return false;
        const std::string_view k = n.items()[0]->scalar();
        if (std::find(entry_keys.begin(), entry_keys.end(), k) != entry_keys.end())
            return false;
        // The keys of an entry compete in the guess, so a misspelt entry key is not claimed as ref
        // or again merely because those were the only choices.
        std::vector<std::string_view> keys = entry_keys;
        keys.insert(keys.end(), {"ref", "again"});
        const auto c = closest(k, keys);
        if (!c || (*c != "ref" && *c != "again"))
            return false;
        r_.error(*n.items()[0], "unknown key " + in_quotes(k) +
                                  " in an item of entries; expected ref, again or the keys of an "
                                  "entry; did you mean " + in_quotes(*c) + "?");
        return true;
    }

    void entry(const Node &n, Command &cmd)
    {
        auto f = r_.fields(n, "an entry", entry_keys);
        if (!f)
            return;
        Entry e;
        e.where = r_.at(n);
        // Errors clear this flag instead of returning, so that one pass reports all that is wrong
        // with the entry. Only the number, the type and the cli path decide it; an error in flags,
        // another path, enum or allow is reported but leaves the entry in the command.
        bool ok = true;
        const auto attr = f->find("attr"), foreign = f->find("foreign");
        // The two sides are equal when both keys are given or neither is. If neither is, the
        // message is left out when an unknown key was already taken for a slip of one of them.
        if ((attr == f->end()) == (foreign == f->end())) {
            if (attr != f->end())
                r_.error(*foreign->second.key, "an entry has either attr or foreign, not both");
            else if (!f->given_or_guessed("attr") && !f->given_or_guessed("foreign"))
                r_.error(n, "an entry needs exactly one of attr (an own attribute) and foreign (a "
                            "foreign attribute)");
            ok = false;
        } else {
            e.foreign = foreign != f->end();
            const Node &v = *(e.foreign ? foreign : attr)->second.value;
            if (auto num = r_.number(v, "the attribute number", 1, max_attribute_number))
                e.number = static_cast<uint32_t>(*num);
            else
                ok = false;
        }
        if (auto type = r_.need(*f, n, "type", "an entry needs its type code (type: 0 to 255)")) {
            if (auto num = r_.number(*type, "the type code", 0, 255)) {
                e.type = static_cast<uint32_t>(*num);
                // For a foreign attribute 0x7f is the highest type accepted, although the range
                // check above lets own attributes go up to 0xff.
                if (e.foreign && e.type >= 0x80) {
                    r_.error(*type, "a foreign attribute's type code must be below 0x80: the index "
                                    "stores its id as a positive number");
                    ok = false;
                }
            } else {
                ok = false;
            }
        } else {
            ok = false;
        }
        if (auto it = f->find("flags"); it != f->end())
            flags(*it->second.value, e);
        // The enumerators from cli to ro serve as indexes into path_key and e.paths, so the three
        // have to keep the same order.
        for (int k = cli; k <= ro; ++k)
            if (auto it = f->find(path_key[k]); it != f->end())
                e.paths[k] = path(*it->second.value, static_cast<PathKind>(k));
        if (!f->given_or_guessed("cli"))
            r_.error(n, "an entry needs its cli path");
        // Covers a missing path as well as one that path() refused; the reason has been reported
        // by then.
        if (!e.paths[cli])
            ok = false;
        if (auto it = f->find("enum"); it != f->end())
            list(*it->second.value, e);
        if (auto it = f->find("allow"); it != f->end())
            allow(*it->second.value, e);
        // The number is entered into foreign_ only together with the entry itself, so every
        // accepted again has an entry before it in cmd.items.
        if (ok) {
            if (e.foreign)
                foreign_.insert(e.number);
            cmd.items.push_back(std::move(e));
        }
    }

    void flags(const Node &n, Entry &e)
    {
        std::set<std::string, std::less<>> seen;
        r_.each(n, "flags", [&](const Node &flag) {
            auto s = r_.text(flag, "a flag");
            if (!s)
                return;
            // Every text is remembered, also an unknown one, so an unknown flag written twice is
            // reported once as unknown and once as repeated.
            if (!seen.insert(*s).second) {
                r_.error(flag, "flag " + in_quotes(*s) + " given twice; give it once");
            } else if (*s == "key") {
                e.key = true;
            } else if (*s == "mark") {
                e.mark = true;
            } else if (*s == "mode") {
                e.mode = true;
            } else if (*s == "head") {
                // Has a case of its own so that the message can say why the flag is not needed
                // instead of calling it unknown.
                r_.error(flag, "head is not written: the first entry of each command is its head; "
                               "remove it from flags");
            } else {
                r_.error(flag, "unknown flag " + in_quotes(*s) + "; expected key, mark or mode" +
                                   did_you_mean(*s, {"key", "mark", "mode"}));
            }
        });
    }

    std::optional<Path> path(const Node &n, PathKind k)
    {
        const std::string what = std::string("the ") + path_key[k] + " path";
        auto s = r_.text(n, what);
        if (!s)
            return std::nullopt;
        // Only a cli path may begin with '@'; the messages name the characters that this kind
        // allows.
        const char *begin = k == cli ? "'/' or '@'" : "'/'";
        if (s->empty()) {
            r_.error(n, what + " is empty; a path begins with " + begin);
            return std::nullopt;
        }
        // A text in double quotes can contain a NUL through an escape, and std::string keeps it,
        // so it has to be searched for.
        if (s->find('\0') != std::string::npos) {
            r_.error(n, what + " holds a NUL character, which would end it early");
            return std::nullopt;
        }
        if ((*s)[0] != '/' && !(k == cli && (*s)[0] == '@')) {
            r_.error(n, what + " must begin with " + begin + "; found " + in_quotes(*s));
            return std::nullopt;
        }
        return Path{std::move(*s), r_.at(n)};
    }

    void list(const Node &n, Entry &e)
    {
        if (!n.is_map()) {
            r_.error(n, std::string("enum must be a mapping of value: name pairs; found ") + shape(n));
            return;
        }
        if (n.size() == 0) {
            r_.error(n, "an enumeration needs at least one value: name pair");
            return;
        }
        // Keyed by the parsed value and not by its spelling, so 16 and 0x10 are seen as the same
        // value.
        std::map<int32_t, int> values; // value -> line
        std::map<std::string, int, std::less<>> names;
        const auto items = n.items();
        for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
            const Node &key = *items[i], &value = *items[i + 1];
            EnumItem item;
            item.where = r_.at(key);
            auto v = r_.number(key, "an enumeration value", INT32_MIN, INT32_MAX);
            auto name = r_.text(value, "an enumeration name");
            if (v) {
                item.value = static_cast<int32_t>(*v);
                // emplace leaves an existing element alone, so `prev` gives the first line even
                // when a value occurs three times.
                if (auto [prev, fresh] = values.emplace(item.value, item.where.line); !fresh)
                    r_.error(key, "value " + std::to_string(item.value) +
                                            " is given twice in this enumeration; first at line " +
                                            std::to_string(prev->second));
            }
            if (name) {
                if (name->empty())
                    r_.error(value, "an enumeration name must not be empty");
                else if (name->find('\0') != std::string::npos)
                    r_.error(value, "an enumeration name holds a NUL character");
                else if (auto [prev, fresh] = names.emplace(*name, r_.at(value).line); !fresh)
                    r_.error(value, "name " + in_quotes(*name) +
                                             " is given twice in this enumeration; first at line " +
                                             std::to_string(prev->second));
                // Moved only after the checks, which still read the name; the set of names has its
                // own copy.
                item.name = std::move(*name);
            }
            // Added even when the value or the name was refused, with the default in its place;
            // the reported error is what marks the unit as not clean.
            e.list.push_back(std::move(item));
        }
    }

    void allow(const Node &n, Entry &e)
    {
        r_.each(n, "allow", [&](const Node &name) {
            auto s = r_.text(name, "a convention name");
            if (!s)
                return;
            // The position found here becomes the Convention below, so convention_name must list
            // the names in the order of the enumerators.
            auto c = std::find(convention_name.begin(), convention_name.end(), *s);
            if (c == convention_name.end()) {
                std::string known;
                // Joins the names as a sentence would: three of them become "a, b or c".
                for (std::size_t i = 0; i < convention_name.size(); ++i)
                    known += std::string(i == 0 ? "" : i + 1 == convention_name.size() ? " or " : ", ") +
                             convention_name[i];
                r_.error(name, "unknown convention " + in_quotes(*s) + "; expected " + known +
                                   did_you_mean(*s, {convention_name.begin(), convention_name.end()}));
                return;
            }
            const auto conv = static_cast<Convention>(c - convention_name.begin());
            // Looks for the same convention in what this entry has allowed so far; the first
            // mention stays and the repetition is dropped.
            for (const auto &[prev, where] : e.allow)
                if (prev == conv) {
                    r_.error(name, "convention " + in_quotes(*s) + " is allowed twice; name it once");
                    return;
                }
            e.allow.emplace_back(conv, r_.at(name));
        });
    }

    // Shared with the caller, which must keep the FileReader alive; all errors go through it and
    // so carry its file name.
    FileReader &r_;
    std::set<uint32_t> foreign_; // foreign attribute numbers with an entry in this command
};

// Symbolic links need no case, because the modes passed in come from stat and fstat, which
// describe what a link leads to.
const char *file_type(mode_t mode)
{
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// The bytes of the input file at `path`, named `file` in messages, or
// nothing after reporting why it cannot be read. Only a regular file of at
// most max_input_bytes is read: a device, a FIFO or a folder is refused
// without being read, so that none can block the run or fill the memory.
std::optional<std::string> read_input(const fs::path &path, const std::string &file, Diagnostics &diags)
{
    // Returns nullopt, so that a failure can be reported and left with in a single return
    // statement.
    const auto fail = [&](std::string why) {
        diags.error({file, 0, 0}, std::move(why));
        return std::nullopt;
    };
    // Takes the error number as an argument because the lstat below can change errno. That call
    // tells a missing file from a link whose target is missing, as stat gives ENOENT for both.
    const auto system_error = [&](int err) {
        std::string why = std::string("cannot read the file: ") + std::strerror(err);
        struct stat link;
        if (err == ENOENT && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            why += " (a symbolic link to nothing)";
        return fail(why);
    };
    const auto refused = [&](const struct stat &st) {
        return fail(std::string("cannot read the file: it is ") + file_type(st.st_mode) +
                    ", not a regular file");
    };
    const auto too_large = [&](std::uintmax_t size) {
        return fail("the file has " + std::to_string(size) + " bytes; an input file holds at most " +
                    std::to_string(max_input_bytes));
    };
    struct stat st;
    // Done before open, since merely opening a FIFO or a device can already have an effect.
    if (::stat(path.c_str(), &st) != 0)
        return system_error(errno);
    if (!S_ISREG(st.st_mode))
        return refused(st);
    // O_NONBLOCK: should a FIFO take the file's place now, opening it does not wait.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return system_error(errno);
    // Closes the descriptor on every way out from here, the error returns included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // Asks about the file that was really opened: the path may have come to mean another one since
    // the stat above, so the type is checked again and the size taken from here.
    if (::fstat(fd, &st) != 0)
        return system_error(errno);
    if (!S_ISREG(st.st_mode))
        return refused(st);
    if (static_cast<std::uintmax_t>(st.st_size) > max_input_bytes)
        return too_large(static_cast<std::uintmax_t>(st.st_size));
    // The spare byte lets an unchanged file be read without growing the buffer: for 100 bytes the
    // buffer has 101, the first read can fill 100 and the next one finds room, returns 0 and ends
    // the loop.
    std::string bytes(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t got = 0;
    for (;;) {
        // The buffer is full only if the file has outgrown the size that fstat gave. It is then
        // doubled up to one byte above the limit; filling that byte as well proves that the file
        // is too large.
        if (got == bytes.size()) {
            if (bytes.size() > max_input_bytes) // the file grows while it is read
                return too_large(got);
            bytes.resize(std::min<std::size_t>(bytes.size() * 2, max_input_bytes + 1));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        // A signal that interrupts the read is no failure; the same read is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return system_error(errno);
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    // Cuts off the part of the buffer that was never filled, the spare byte included.
    bytes.resize(got);
    return bytes;
}

// reg.file has to be set by the caller, as every place reported here is given in that file. The
// tree goes away on return, so what is kept in reg are copies and no nodes.
void parse_registry_text(std::string_view text, Registry &reg, RowNames &written,
                         UnknownKinds &unknown_kinds, Diagnostics &diags)
{
    FileReader r(reg.file, diags);
    Document doc;
    const Node *root = r.load(text, doc);
    if (!root)
        return;
    auto f = r.fields(*root, "the registry", {"placeholder", "components"});
    if (!f)
        return;
    const auto *placeholder =
        r.need(*f, *root, "placeholder", "the registry needs its placeholder (the name at position 0)");
    // A bad placeholder does not end the reading; it stays empty in reg, and the components are
    // checked all the same.
    if (placeholder) {
        if (auto s = r.text(*placeholder, "the placeholder")) {
            if (auto why = name_problem(*s))
                r.error(*placeholder, "placeholder " + in_quotes(*s) + " is not valid: " + *why + "; " +
                                          std::string(name_rule));
            else
                reg.placeholder = *s;
        }
    }
    if (auto rows = r.need(*f, *root, "components", "the registry needs its components")) {
        read_rows(r, *rows, reg, written, unknown_kinds);
        check_identifiers(reg, diags);
        // Reported only for an actual list, because for anything else read_rows() has already said
        // that a list is needed.
        if (rows->is_sequence() && reg.components.empty())
            r.error(*rows, "the registry lists no component; it needs at least one");
    }
    // A non-empty reg.placeholder implies that its node was found, which is why `placeholder` can
    // be dereferenced below. Testing it also keeps refused rows, whose names are empty, from
    // matching a missing placeholder.
    if (!reg.placeholder.empty())
        for (const auto &c : reg.components)
            if (c.name == reg.placeholder)
                r.error(*placeholder, "placeholder " + in_quotes(reg.placeholder) +
                                          " is also the name of component " +
                                          std::to_string(c.number) + "; it must name no component");
}

} // namespace

// Works on text alone: no folder is looked at, so the rows are not compared with definitions files
// as read_registry() does.
Registry parse_registry(const std::string &file, std::string_view text, Diagnostics &diags)
{
    Registry reg;
    reg.file = file;
    RowNames written;
    UnknownKinds unknown_kinds;
    parse_registry_text(diags.sources().keep(file, std::string(text)), reg, written, unknown_kinds, diags);
    return reg;
}

Registry read_registry(const fs::path &dir, Diagnostics &diags)
{
    Registry reg;
    reg.file = (dir / "registry.yaml").string();
    RowNames written;
    UnknownKinds unknown_kinds;
    // If the file cannot be read, reg has no rows and `written` no value, so match_files() finds
    // nothing to compare and adds no message about files without a component.
    if (auto text = read_input(dir / "registry.yaml", reg.file, diags))
        parse_registry_text(diags.sources().keep(reg.file, std::move(*text)), reg, written, unknown_kinds,
                            diags);
    match_files(dir, reg, written, unknown_kinds, diags);
    return reg;
}

// `file` is the name used in messages, while unit.file is the bare name made from the component.
// The unit keeps a pointer to c, so the component must outlive it and must not be moved.
Unit parse_unit(const std::string &file, std::string_view text, const Component &c, Diagnostics &diags)
{
    Unit unit;
    unit.file = c.name + ".yaml";
    unit.component = &c;
    // The count may already include errors of other files, so only the difference matters: 3
    // before and 3 after is a clean unit.
    const auto errors_before = diags.errors();
    FileReader r(file, diags);
    Document doc;
    if (const Node *root = r.load(text, doc)) {
        if (auto f = r.fields(*root, "a unit file", {"unit", "commands"})) {
            // A wrong or missing unit name is reported, but the commands are still read.
            if (auto name = r.need(*f, *root, "unit", "a unit file needs its unit name (unit: " + c.name + ")"))
                if (auto s = r.text(*name, "the unit name"); s && *s != c.name)
                    r.error(*name, unit.file + " must define unit " + in_quotes(c.name) + ", not " + in_quotes(*s));
            if (auto commands = r.need(*f, *root, "commands", "a unit file needs its commands")) {
                UnitReader u(r);
                r.each(*commands, "commands", [&](const Node &n) { u.command(n, unit); });
            }
        }
    }
    unit.clean = diags.errors() == errors_before;
    return unit;
}

std::optional<Unit> read_unit(const fs::path &dir, const Component &c, Diagnostics &diags)
{
    // Nothing is returned when there is no file to read for this component. A file that is there
    // but cannot be read gives a unit without commands that is marked not clean, so a caller can
    // tell the two cases apart.
    if (c.kind != Kind::unit || !valid_name(c))
        return std::nullopt;
    const fs::path path = dir / (c.name + ".yaml");
    if (presence(path) == ENOENT) // told by read_registry
        return std::nullopt;
    const auto errors_before = diags.errors();
    const auto text = read_input(path, path.string(), diags);
    if (!text) {
        Unit unit;
        unit.file = c.name + ".yaml";
        unit.component = &c;
        unit.clean = false;
        return unit;
    }
    Unit unit = parse_unit(path.string(), diags.sources().keep(path.string(), std::move(*text)), c, diags);
    unit.clean = diags.errors() == errors_before;
    return unit;
}

} // namespace cmdpaths_gen
