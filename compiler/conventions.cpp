// SPDX-License-Identifier: Apache-2.0
#include "conventions.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace cmdpaths_gen {
namespace {

// The '/'-separated pieces of a path; a path that begins with '/' has an
// empty first piece.
std::vector<std::string_view> pieces(std::string_view path)
{
    // The pieces are views into the caller's text, so they must not outlive it. There is at least
    // one piece even for an empty path, and every '/' adds one: "/a//b/" gives "", "a", "", "b",
    // "".
    std::vector<std::string_view> out;
    for (std::size_t start = 0;;) {
        const auto slash = path.find('/', start);
        // For the last piece slash is npos; the count is then far too large and substr cuts it at
        // the end of the path.
        out.push_back(path.substr(start, slash - start));
        if (slash == std::string_view::npos)
            return out;
        start = slash + 1;
    }
}

bool starts(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool ends(std::string_view s, std::string_view suffix)
{
    // The size test must come first: for a suffix longer than s the unsigned subtraction would
    // wrap and substr would throw.
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Only the prefix differs between the two spellings; what follows is carried over, so
// "__DIGIT__4x" becomes "__XML__DIGIT4x" in a yes path.
constexpr std::string_view digit_ro = "__DIGIT__", digit_yes = "__XML__DIGIT";

// The readonly path as the yes path of an output field ends.
std::string ro_as_yes(std::string_view ro)
{
    std::string out;
    const auto all = pieces(ro);
    // Piece 0 is the empty one before the leading '/'. Each later piece gets its own '/', so the
    // result starts with one and a suffix match against it begins at a component boundary.
    for (std::size_t i = 1; i < all.size(); ++i) {
        const auto p = all[i];
        out += '/';
        if (p == "ROW_module")
            out += "ROW_module@";
        else if (starts(p, digit_ro))
            out += std::string(digit_yes) + std::string(p.substr(digit_ro.size()));
        else
            out += p;
    }
    return out;
}

// The readonly path as the cli path of an output field ends.
std::string ro_as_cli(std::string_view ro)
{
    std::string out;
    const auto all = pieces(ro);
    for (std::size_t i = 1; i < all.size(); ++i) {
        const auto p = all[i];
        // Every ROW_ component goes, but of the tables only TABLE_module:
        // "/__readonly__/TABLE_f/ROW_f/__DIGIT__4x" gives "/__readonly__/TABLE_f/4x".
        if (starts(p, "ROW_") || p == "TABLE_module")
            continue;
        out += '/';
        out += starts(p, digit_ro) ? p.substr(digit_ro.size()) : p;
    }
    return out;
}

// An output field: its cli path has a component "__readonly__".
bool output_field(const Entry &e)
{
    // Callers rely on this test: after a true result they read the readonly path without checking
    // for it again. The cli path is read unchecked, so an entry must have one.
    if (!e.paths[ro])
        return false;
    const auto all = pieces(e.paths[cli]->text);
    return std::find(all.begin(), all.end(), "__readonly__") != all.end();
}

const Position &where_of(const Entry &e, Convention c)
{
    // Call this only for a convention that convention_problem has just reported, since the path
    // read here is then known to exist. The reference points into the entry.
    switch (c) {
    case Convention::cli_at:
    case Convention::cli_ends_ro: return e.paths[cli]->where;
    case Convention::no_component: return e.paths[no]->where;
    case Convention::ro_shape: return e.paths[ro]->where;
    case Convention::yes_ends_ro: return e.paths[yes]->where;
    default: return e.where;
    }
}

// A fixed set, so the answer does not depend on the locale and bytes of multi-byte characters do
// not count.
bool white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// What is wrong with one path under the conventions of every path's shape.
std::optional<std::string> path_problem(std::string_view path, Convention c)
{
    switch (c) {
    case Convention::empty_component:
        if (path.find("//") == std::string_view::npos)
            return std::nullopt;
        return std::string("holds an empty component (\"//\"); components are separated by one '/'");
    case Convention::trailing_slash:
        if (path.empty() || path.back() != '/')
            return std::nullopt;
        return std::string("ends with '/'; a path ends with its last component");
    case Convention::space: {
        const auto at = std::find_if(path.begin(), path.end(), white);
        if (at == path.end())
            return std::nullopt;
        return "holds white space (" + in_quotes(std::string_view(&*at, 1)) +
               "); path components hold no spaces, tabs or line breaks";
    }
    default: return std::nullopt;
    }
}

bool per_path(Convention c)
{
    // These must be the conventions that path_problem handles. One missing here would go to
    // convention_problem, whose default reports nothing.
    return c == Convention::empty_component || c == Convention::trailing_slash || c == Convention::space;
}

} // namespace

std::optional<std::string> convention_problem(const Entry &e, Convention c)
{
    switch (c) {
    case Convention::cli_at: {
        const auto n = std::count(e.paths[cli]->text.begin(), e.paths[cli]->text.end(), '@');
        const long want = e.mode ? 2 : 1;
        if (n == want)
            return std::nullopt;
        return "the cli path holds " + std::to_string(n) + " '@'; " +
               (e.mode ? "an entry with the mode flag holds two, the second before the mode it enters"
                       : "a cli path holds one, after its mode (two with the mode flag)");
    }
    case Convention::no_component: {
        if (!e.paths[no])
            return std::nullopt;
        const auto all = pieces(e.paths[no]->text);
        // Only whole components count: "/no/notify" holds one "no".
        const auto n = std::count(all.begin(), all.end(), "no");
        if (n == 1)
            return std::nullopt;
        return "the no path holds " + std::to_string(n) + " \"no\" components; a no path holds exactly one";
    }
    case Convention::ro_shape: {
        if (!e.paths[ro])
            return std::nullopt;
        const auto all = pieces(e.paths[ro]->text);
        // A path without any '/' has a single piece, so the size is tested before piece 1 is read.
        if (all.size() < 2 || all[1] != "__readonly__")
            return std::string("the readonly path does not begin with \"/__readonly__\"");
        for (std::size_t i = 2; i < all.size(); ++i) {
            const auto p = all[i];
            if (starts(p, "TABLE_")) {
                const std::string row = "ROW_" + std::string(p.substr(6));
                if (i + 1 == all.size() || all[i + 1] != row)
                    return "the readonly component " + in_quotes(p) + " is not followed by " + in_quotes(row);
                // Steps over the row just matched, so the ROW_ branch below sees only rows without
                // their table directly before them. TABLE_a/ROW_a/TABLE_b/ROW_b passes;
                // TABLE_a/ROW_a/ROW_a is reported at the second row.
                ++i;
            } else if (starts(p, "ROW_")) {
                return "the readonly component " + in_quotes(p) + " does not follow its " +
                       in_quotes("TABLE_" + std::string(p.substr(4)));
            }
        }
        return std::nullopt;
    }
    case Convention::yes_ends_ro: {
        if (!output_field(e) || !e.paths[yes])
            return std::nullopt;
        const auto want = ro_as_yes(e.paths[ro]->text);
        // Only the end is compared; whatever the yes path holds before it is free.
        if (ends(e.paths[yes]->text, want))
            return std::nullopt;
        return "the yes path of this output field does not end with its readonly path; expected it "
               "to end with " +
               in_quotes(want);
    }
    case Convention::cli_ends_ro: {
        if (!output_field(e))
            return std::nullopt;
        const auto want = ro_as_cli(e.paths[ro]->text);
        if (ends(e.paths[cli]->text, want))
            return std::nullopt;
        return "the cli path of this output field does not end with its readonly path less ROW_ "
               "components and TABLE_module; expected it to end with " +
               in_quotes(want);
    }
    default: return std::nullopt;
    }
}

void check_conventions(const Entry &e, const Winner *winner, Diagnostics &diags)
{
    // The index serves as both enumerator value and position in convention_name, so the two must
    // keep the same order.
    for (std::size_t i = 0; i < convention_name.size(); ++i) {
        const auto c = static_cast<Convention>(i);
        std::vector<std::pair<const Position *, std::string>> problems;
        if (per_path(c)) {
            // Runs over the path kinds by number, which needs cli to be the first and ro the last.
            // One convention can thus give several problems, one for each path that breaks it.
            for (int k = cli; k <= ro; ++k)
                if (e.paths[k])
                    if (auto p = path_problem(e.paths[k]->text, c))
                        problems.emplace_back(&e.paths[k]->where, std::string("the ") + path_key[k] + " path " + *p);
        } else if (c == Convention::unreachable) {
            // A null winner means there is nothing to report for this convention.
            if (winner)
                problems.emplace_back(
                    &e.where, "this entry has the match key of entry " + std::to_string(winner->entry) +
                                  " (line " + std::to_string(winner->where.line) + "), " +
                                  (e.foreign ? "foreign" : "own") + " attribute " + std::to_string(e.number) +
                                  " under command id " + std::to_string(winner->cid) +
                                  "; lookups find that earlier entry, so this one's paths and enumeration "
                                  "are never reached");
        } else if (auto p = convention_problem(e, c)) {
            problems.emplace_back(&where_of(e, c), *p);
        }
        const auto allowed = std::find_if(e.allow.begin(), e.allow.end(),
                                          [c](const auto &a) { return a.first == c; });
        // An allow silences all problems of its convention in this entry, on whichever path they
        // lie. An allow with nothing to silence is itself reported, at its own position, so stale
        // ones do not hide later mistakes.
        if (allowed == e.allow.end()) {
            for (const auto &[where, text] : problems)
                diags.warning(*where, text + " [" + convention_name[i] + "]");
        } else if (problems.empty()) {
            diags.warning(allowed->second, std::string("allow ") + convention_name[i] +
                                               " is not needed: the entry meets that convention");
        }
    }
}

} // namespace cmdpaths_gen
