// SPDX-License-Identifier: Apache-2.0
#include "subcommands.h"

#include "catalogue.h"
#include "catalogue_check.h"
#include "diff_command.h"
#include "html_site.h"
#include "json_writer.h"
#include "printable.h"
#include "suggest.h"

#include "cmd_paths.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <tuple>
#include <vector>

namespace cmdpaths_tool {

namespace {

// Formats into a string of whatever length is needed: first into a fixed buffer, then, if that was
// too small, into a string of the exact size that the first attempt reported. A format error,
// which vsnprintf reports as a negative number, gives an empty string.
[[gnu::format(printf, 1, 2)]] std::string format(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    char small[256];
    int n = std::vsnprintf(small, sizeof small, fmt, args);
    va_end(args);
    // vsnprintf returns the length without the closing NUL, which needs a place as well: 255
    // characters fit into the 256 bytes, while 256 do not and take the second pass.
    if (n < static_cast<int>(sizeof small))
        return std::string(small, static_cast<std::size_t>(std::max(n, 0)));
    std::string text(static_cast<std::size_t>(n), '\0');
    // The first vsnprintf has used the argument list up, so it is started again for the second
    // pass.
    va_start(args, fmt);
    // The size includes the NUL, which lands on the string's own terminator; writing a zero there
    // is allowed.
    std::vsnprintf(text.data(), text.size() + 1, fmt, args);
    va_end(args);
    return text;
}

// A word accepted on the command line and the value it stands for; parse_choice searches an array
// of them.
template <typename T>
struct Choice {
    std::string_view name;
    T value;
};

// Returns the value of the choice whose name equals `text` exactly, case included. The list of
// names for the error message is built in the same loop and is dropped when a match ends it.
template <typename T, std::size_t N>
T parse_choice(std::string_view text, std::string_view what, const Choice<T> (&choices)[N])
{
    std::string names;
    std::vector<std::string_view> known;
    for (std::size_t i = 0; i < N; ++i) {
        if (choices[i].name == text)
            return choices[i].value;
        // The separators read as in a sentence: with the names cli, yes, no and ro, indexes 1 and
        // 2 get a comma and the last one, 3, gets ' or ', which gives 'cli, yes, no or ro'.
        names += i == 0 ? "" : i + 1 == N ? " or " : ", ";
        names += choices[i].name;
        known.push_back(choices[i].name);
    }
    throw UsageError{quoted(what, text) + ": expected " + names + cmdpaths::suggest::did_you_mean(text, known)};
}

namespace check = cmdpaths::check;

constexpr Choice<PathKind> kind_choices[] = {{"cli", check::kind_cli},
                                             {"yes", check::kind_yes},
                                             {"no", check::kind_no},
                                             {"ro", check::kind_readonly}};

// Names a lookup in error messages. The cid is signed and printed in decimal, the attribute id as
// eight hex digits: cid 7 and attribute 26 give 'cid 7 attr 0x0000001a'.
std::string lookup_name(int32_t cid, uint32_t attr)
{
    return format("cid %d attr 0x%08x", cid, attr);
}

// The name of a component number that may lie outside the catalogue.
std::string_view name_of(int32_t number)
{
    // Numbers count from 1, so with 300 descriptors 1 to 300 are valid. The test comes before
    // component() is called; 0, the -1 that attr_component can return and numbers that are too
    // large give an empty name.
    if (number < 1 || static_cast<std::size_t>(number) > descriptors().size())
        return {};
    return component(number).name;
}

// Every component of the catalogue, in number order.
std::vector<Component> all_components()
{
    std::vector<Component> all;
    // Descriptor i belongs to component i + 1. The same shift is why this code passes number - 1
    // to library functions that count from 0.
    for (std::size_t i = 0; i < descriptors().size(); ++i)
        all.push_back(component(static_cast<int32_t>(i + 1)));
    return all;
}

// One member of the JSON object being written.
void member(JsonWriter &json, std::string_view key, int64_t value)
{
    json.key(key);
    json.number(value);
}
// The overload for text. A bool would not come here but convert to the integer overload and be
// written as 0 or 1, which is why true and false are written with json.boolean instead.
void member(JsonWriter &json, std::string_view key, std::string_view value)
{
    json.key(key);
    json.string(value);
}
// Attribute ids are written as in the text output, "0x" and eight hex
// digits, so that they can be searched for and compared as the dump shows them.
void attr_member(JsonWriter &json, uint32_t attr)
{
    member(json, "attr", format("0x%08x", attr));
}

// Stores --comp in cmd_comp_index. An id with component byte 0xFF resolves
// through cmd_comp_index, which holds 0 (no component) unless --comp is given.
void apply_comp_option(const Arguments &args, uint32_t attr)
{
    // --comp is parsed and stored even when the id does not need it. This has to happen before the
    // id is resolved or looked up, as component byte 0xFF is resolved through the stored index.
    if (auto comp = args.option("comp"))
        lookups().comp_index() = parse_component(*comp, "--comp");
    else if (attr_uses_comp_index(attr))
        throw UsageError{quoted("ATTR", args.positionals[1]) +
                         ": component byte 0xFF needs --comp COMPONENT"};
}

// ---- components -------------------------------------------------------------

int run_components(const Arguments &args, std::string &out)
{
    const std::vector<Component> all = all_components();
    if (args.flag("json")) {
        JsonWriter json(out);
        json.begin_array();
        for (const Component &c : all) {
            json.begin_object();
            member(json, "number", c.number);
            member(json, "name", c.name);
            member(json, "kind", table_kind_name(c.kind()));
            member(json, "entries", static_cast<int64_t>(c.entries().size()));
            member(json, "commands", c.command_count());
            json.end_object();
        }
        json.end_array();
        return 0;
    }
    // 4 is the length of the heading 'name'. Widths are taken from the printable form, the one
    // printed below, since its length can differ from that of the raw name.
    int width = 4;
    for (const Component &c : all)
        width = std::max(width, static_cast<int>(check::printable(c.name).size()));
    out += format("number  %-*s  kind       entries  commands\n", width, "name");
    for (const Component &c : all) {
        std::string name = check::printable(c.name);
        out += format("%6d  %-*s  ", c.number, width, name.c_str());
        // Only a populated component has counts to show; the other rows end with the kind.
        if (c.kind() == TableKind::populated)
            out += format("populated  %7zu  %8d\n", c.entries().size(), c.command_count());
        else
            out += format("%s\n", std::string(table_kind_name(c.kind())).c_str());
    }
    return 0;
}

// ---- show -------------------------------------------------------------------

// A mode of cmd_path_show and the kinds of path that it lists per entry.
struct ShowMode {
    // Passed unchanged to the library's path_show, which numbers its modes in another order than
    // the command line lists them.
    int32_t library_mode;
    // Used by the JSON output. It is a view, not a copy: it points at one of the constant arrays
    // below, which have to outlive it and so stand at namespace scope.
    std::span<const PathKind> kinds;
};

constexpr PathKind show_cli[] = {check::kind_cli};
constexpr PathKind show_yes[] = {check::kind_yes};
constexpr PathKind show_no[] = {check::kind_no};
// Two kinds for one mode: the JSON lists the yes path and then the no path of an entry before it
// goes on to the next entry.
constexpr PathKind show_xml[] = {check::kind_yes, check::kind_no};
constexpr PathKind show_ro[] = {check::kind_readonly};

// The lines of the dump as JSON. The library's dump prints as it walks,
// diagnostics included, so the JSON walks the table itself: the same
// entries and paths in the same order, one object per line.
void show_json(const Component &comp, std::span<const PathKind> kinds, std::string &out)
{
    JsonWriter json(out);
    json.begin_array();
    // A path from the expander holds until the next expand call, so the writer gets it within the
    // same turn of the loop.
    PathExpander expander(cmd_path_complete);
    auto entries = comp.entries();
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const cmd_path_entry &e = entries[k];
        for (PathKind kind : kinds) {
            // k is the position in the table, counted from 0, while the entry number written below
            // comes from the entry itself. An entry without a path of this kind yields null and no
            // object.
            const char *path = expander.expand(*comp.def, static_cast<int32_t>(k), kind);
            if (path == nullptr)
                continue;
            json.begin_object();
            member(json, "entry", e.entry_num);
            // The low 15 bits of the id: 0x03008005 has 0x8005 in its low half, and masking with
            // 0x7FFF leaves 5.
            member(json, "attribute_number", e.attr & 0x7FFF);
            attr_member(json, e.attr);
            member(json, "cid", e.cid);
            member(json, "kind", check::short_kind_name(kind));
            member(json, "path", path);
            json.end_object();
        }
    }
    json.end_array();
}

// Lists one component in two ways: the JSON is built here in `out`, while the text comes from the
// library's dump, which prints to standard output itself. run() in main.cpp writes `out` after
// this function returns, so whatever is added to `out` follows the dump.
int run_show(const Arguments &args, std::string &out)
{
    static constexpr Choice<ShowMode> modes[] = {{"cli", {0, show_cli}},
                                                 {"yes", {2, show_yes}},
                                                 {"no", {3, show_no}},
                                                 {"xml", {1, show_xml}},
                                                 {"ro", {4, show_ro}}};
    // Stands before the first use of the tables, as it does in run_path, run_enum and run_find.
    require_sound_tables();
    int32_t number = parse_component(args.positionals[0], "COMPONENT");
    ShowMode mode = parse_choice(args.option("mode").value_or("cli"), "--mode", modes);
    if (args.flag("json")) {
        show_json(component(number), mode.kinds, out);
        return 0;
    }
    // The dump prints nothing when the library has no memory for its path
    // buffer; a first path lookup tells that apart from an empty listing.
    const comp_info_def &def = *component(number).def;
    // The order of the tests matters: entries[0] is read only for a populated table, and a cli_off
    // of 0 marks an entry without a cli path, for which a null answer would be normal.
    // path_get_from_entry counts components from 0, hence number - 1, whereas path_show below
    // takes the number itself.
    if (component(number).kind() == TableKind::populated && def.entries[0].cli_off != 0 &&
        lookups().path_get_from_entry(number - 1, 0) == nullptr)
        throw LookupError{"out of memory: no room for the library's path buffer"};
    // A column header over the dump's lines; the library prints them
    // itself, so the header goes out first.
    if (component(number).kind() == TableKind::populated) {
        // Mode 0 prints no kind digit, so its header lacks the k column.
        const char *header = mode.library_mode == 0 ? " ent  num attr        cid path\n"
                                                    : " ent  num attr        cid k path\n";
        if (std::fputs(header, stdout) < 0)
            throw LookupError{"cannot write the output"};
    }
    lookups().path_show(number, mode.library_mode);
    // The dump ends "no table" without a newline; the terminal needs one.
    if (component(number).kind() != TableKind::populated)
        out += '\n';
    return 0;
}

// ---- path -------------------------------------------------------------------

bool is_search_error(std::string_view text)
{
    // The library returns these texts where a path is expected, so they are told from a path by
    // comparison. is_enum_failure builds on the same list.
    return text == "path-not-found" || text == "component does not support xml";
}

// Makes two lookups of the same id, one for the reason of a failure and one for the answer. A null
// from the second can mean that the entry lacks this kind of path or that memory ran out, and
// find_attr is then used to tell the two apart.
int run_path(const Arguments &args, std::string &out)
{
    require_sound_tables();
    int32_t cid = parse_signed(args.positionals[0], "CID");
    uint32_t attr = parse_unsigned(args.positionals[1], "ATTR");
    PathKind kind = parse_choice(args.option("kind").value_or("cli"), "--kind", kind_choices);
    apply_comp_option(args, attr);

    // cmd_path_get tells why a search failed; cmd_xmlpath_get gives any
    // kind and the key nibble's value, but only null on failure.
    descriptors(); // a sizing failure named as such, not as a failed search
    // A null here is not yet an error: an entry may lack a cli path and still have the kind asked
    // for. Only the two error texts end the lookup at this point.
    const char *cli = lookups().path_get(cid, attr, nullptr);
    if (cli != nullptr && is_search_error(cli))
        throw LookupError{lookup_name(cid, attr) + ": " + cli};
    // Indexed by the path kind, in the order cli, yes, no, ro, it gives the library's number for
    // that kind: --kind yes is index 1 and passes 0. find_path_kind maps to the same numbers.
    static constexpr uint32_t xml_kinds[] = {3, 0, 1, 2}; // cli, yes, no, ro
    uint32_t key = 0;
    // From here on `cli` is only tested for null. Both answers can lie in the library's shared
    // path buffer, so this call may have changed the text that `cli` points at.
    const char *path = lookups().xmlpath_get(cid, attr, &key, xml_kinds[static_cast<int>(kind)]);
    // The library keeps this flag apart from its return value, so it is read straight after the
    // search it belongs to, before find_attr below makes another.
    bool exact = lookups().exact_path_found() != 0;
    // Null for an entry that has the path: the library had no memory for
    // its path buffer.
    if (path == nullptr && cli == nullptr && attr_component(attr) != -1)
        if (const cmd_path_entry *e = lookups().find_attr(attr_component(attr) - 1, cid, attr, nullptr);
            e != nullptr && e->cli_off != 0)
            throw LookupError{"out of memory: no room for the library's path buffer"};
    // What is left is a lookup that found its entry but no path of this kind; it ends with status
    // 1, not as a bad argument.
    if (path == nullptr)
        throw LookupError{lookup_name(cid, attr) + ": no " + std::string(check::short_kind_name(kind)) +
                          " path"};

    int32_t number = attr_component(attr);
    // A number outside the catalogue gives an empty name and no error, so the path that was found
    // is still printed.
    std::string name(name_of(number));
    if (args.flag("json")) {
        JsonWriter json(out);
        json.begin_object();
        member(json, "component", number);
        member(json, "name", name);
        member(json, "cid", cid);
        attr_member(json, attr);
        member(json, "kind", check::short_kind_name(kind));
        member(json, "path", path);
        member(json, "key", key);
        json.key("exact");
        json.boolean(exact);
        json.end_object();
        return 0;
    }
    out += format("component  %d %s\n", number, check::printable(name).c_str());
    out += format("kind       %s\n", check::short_kind_name(kind));
    out += format("path       %s\n", path);
    out += format("key        %u\n", key);
    out += format("exact      %s\n", exact ? "yes" : "no");
    return 0;
}

// ---- enum -------------------------------------------------------------------

// cmd_enum_get answers every failure with a text in place of a name.
bool is_enum_failure(std::string_view text, int32_t value)
{
    // The value is part of one of the texts, so it must be the value that was looked up: for 7 the
    // library answers 'unknown enum:<7>', for -1 'unknown enum:<-1>'. The remaining texts do not
    // depend on it.
    return is_search_error(text) || text == "bad-comp-idx" || text == "(null:no-enum-table)" ||
           text == format("unknown enum:<%d>", value);
}

// Answers two questions: the name of VALUE or, with --check, whether VALUE is in the list. In the
// second form 'not in the list' is an answer, printed normally with status 1, while a failed
// lookup throws and is reported as an error.
int run_enum(const Arguments &args, std::string &out)
{
    require_sound_tables();
    int32_t cid = parse_signed(args.positionals[0], "CID");
    uint32_t attr = parse_unsigned(args.positionals[1], "ATTR");
    auto check = args.option("check");
    // The subcommand table requires two positionals and names three, so both forms get past the
    // count made in main.cpp. The rule that exactly one value is given is kept here.
    if (check && args.positionals.size() == 3)
        throw UsageError{"give VALUE or --check VALUE, not both"};
    if (!check && args.positionals.size() < 3)
        throw UsageError{"missing VALUE"};
    // Both forms read a signed number, so negative values can be asked for. positionals[2] exists
    // at this point because the checks above have refused its absence.
    int32_t value = check ? parse_signed(*check, "--check") : parse_signed(args.positionals[2], "VALUE");
    apply_comp_option(args, attr);
    descriptors(); // a sizing failure named as such, not as a failed search
    std::string what = lookup_name(cid, attr);

    // The lookup and the value, then "enum" (the name) or "in_list".
    auto json_answer = [&](JsonWriter &json) {
        int32_t number = attr_component(attr);
        // The object stays open: each caller adds its own last member and then closes it.
        json.begin_object();
        member(json, "component", number);
        member(json, "name", name_of(number));
        member(json, "cid", cid);
        attr_member(json, attr);
        member(json, "value", value);
    };
    if (!check) {
        std::string_view name = lookups().enum_get(cid, attr, value);
        // enum_get returns a name or an error text through the same pointer, so the text must be
        // tested before it is printed as a name.
        if (is_enum_failure(name, value))
            throw LookupError{what + ": " + std::string(name)};
        if (args.flag("json")) {
            JsonWriter json(out);
            json_answer(json);
            member(json, "enum", name);
            json.end_object();
            return 0;
        }
        out += name;
        out += '\n';
        return 0;
    }
    // cmd_enum_map_get answers -1 for every failure; the search beforehand
    // tells a failed lookup from a value that is not in the list.
    int32_t number = attr_component(attr);
    // Refused before the search, which takes the index number - 1: -1 would become -2.
    if (number == -1)
        throw LookupError{what + ": bad-comp-idx"};
    const char *err = nullptr;
    // find_attr gives its reason through `err` when it returns null, and the throw below relies on
    // that.
    const cmd_path_entry *entry = lookups().find_attr(number - 1, cid, attr, &err);
    if (entry == nullptr)
        throw LookupError{what + ": " + err};
    // 0 means in the list. The entry's enum_idx matters only after another answer: if it is 0, the
    // attribute has no enumeration list, which is reported as a failed lookup and not as 'not in
    // the list'.
    bool in_list = lookups().enum_map_get(cid, attr, value) == 0;
    if (!in_list && entry->enum_idx == 0)
        throw LookupError{what + ": (null:no-enum-table)"};
    if (args.flag("json")) {
        JsonWriter json(out);
        json_answer(json);
        json.key("in_list");
        json.boolean(in_list);
        json.end_object();
    } else {
        out += format(in_list ? "%d is in the list\n" : "%d is not in the list\n", value);
    }
    return in_list ? 0 : 1;
}

// ---- find -------------------------------------------------------------------

// The number of a path kind as cmdpaths_find_path takes it.
int32_t find_path_kind(PathKind kind)
{
    // These are the numbers that xml_kinds in run_path holds. cli falls to the default and gets 3;
    // a path kind added later would be searched as cli too unless it gets a case here.
    switch (kind) {
    case check::kind_yes: return 0;
    case check::kind_no: return 1;
    case check::kind_readonly: return 2;
    default: return 3;
    }
}

// Collects the matches of either search in one list and prints it in one place, so both forms give
// the same lines in the same order. An entry appears once for each kind of its paths that matches.
int run_find(const Arguments &args, std::string &out)
{
    std::string_view text = args.positionals[0];
    // An empty TEXT is contained in every path and would list the whole catalogue.
    if (text.empty())
        throw UsageError{"TEXT is empty"};
    const bool exact = args.flag("exact");
    // find_path takes a C string, which ends at the first NUL: 'ab', NUL, 'c' would be searched as
    // 'ab'. The substring search goes by length and has no such limit.
    if (exact && text.find('\0') != std::string_view::npos)
        throw UsageError{"PATH holds a NUL byte"};
    require_sound_tables();
    // One line of the result. The path is copied because the expander reuses its buffer at the
    // next call. The entry is a pointer into the component's table, so the tables must stay in
    // place until the list is printed.
    struct Match {
        Component comp;
        const cmd_path_entry *entry;
        PathKind kind;
        std::string path;
    };
    std::vector<Match> matches;
    if (exact) {
        // The library's reverse lookup, kind by kind; listed in the order
        // of the substring search: by component, entry and kind.
        const std::string path(text);
        for (PathKind kind : check::all_path_kinds) {
            // The cursor starts at 0 for each kind and is moved on by find_path, which returns 1
            // as long as it has another match. Component and entry come back counted from 0, so a
            // component of 0 becomes number 1.
            uint32_t cursor = 0;
            int32_t c = 0, e = 0;
            while (lookups().find_path(find_path_kind(kind), path.c_str(), &cursor, &c, &e) == 1) {
                const Component comp = component(c + 1);
                matches.push_back({comp, &comp.entries()[static_cast<std::size_t>(e)], kind, path});
            }
        }
        // The loop above yields the matches of one kind before those of the next, so a cli match
        // in component 3 can precede a yes match in component 1; sorting puts component 1 first.
        // Entry pointers decide only between equal component numbers, where both point into one
        // table and their order is the table's order.
        std::stable_sort(matches.begin(), matches.end(), [](const Match &a, const Match &b) {
            return std::tuple(a.comp.number, a.entry, a.kind) < std::tuple(b.comp.number, b.entry, b.kind);
        });
    } else {
        PathExpander expander(cmd_path_complete);
        // The loops run by component, entry and kind, which gives the listing order without a
        // sort.
        for (const Component &comp : all_components()) {
            auto entries = comp.entries();
            for (std::size_t k = 0; k < entries.size(); ++k)
                for (PathKind kind : check::all_path_kinds) {
                    const char *path = expander.expand(*comp.def, static_cast<int32_t>(k), kind);
                    if (path != nullptr && std::string_view(path).find(text) != std::string_view::npos)
                        matches.push_back({comp, &entries[k], kind, path});
                }
        }
    }
    // With --json, no match is a regular answer: an empty array is written and the function
    // returns 1. The text form throws instead, which gives a message and the same status.
    if (args.flag("json")) {
        JsonWriter json(out);
        json.begin_array();
        for (const Match &m : matches) {
            json.begin_object();
            member(json, "component", m.comp.number);
            member(json, "name", m.comp.name);
            member(json, "entry", m.entry->entry_num);
            member(json, "cid", m.entry->cid);
            attr_member(json, m.entry->attr);
            member(json, "kind", check::short_kind_name(m.kind));
            member(json, "path", m.path);
            json.end_object();
        }
        json.end_array();
    } else if (matches.empty()) {
        // Nothing on standard output is no answer a person can tell from a hang.
        throw LookupError{exact ? "no entry has the path '" + std::string(text) + "'"
                                : "no path contains '" + std::string(text) + "'"};
    } else {
        int width = 4;
        for (const Match &m : matches)
            width = std::max(width, static_cast<int>(check::printable(m.comp.name).size()));
        out += format("comp  %-*s  entry   cid  attr        kind  path\n", width, "name");
        for (const Match &m : matches) {
            std::string name = check::printable(m.comp.name);
            out += format("%4d  %-*s  %5d  %4d  0x%08x  %-4s  %s\n", m.comp.number, width,
                          name.c_str(), m.entry->entry_num, m.entry->cid, m.entry->attr,
                          check::short_kind_name(m.kind), m.path.c_str());
        }
    }
    return matches.empty() ? 1 : 0;
}

// ---- stats and check --------------------------------------------------------

// The catalogue's tables, for the independent checker.
check::CatalogueView loaded_catalogue() { return catalogue_view(); }

// Lists one figure for each path kind on one line. `figure` is a pointer to a member of
// KindFigures, so the same loop serves the path counts, the paths of depth 0, the empty tails and
// the longest lengths.
std::string kind_list(const check::Stats &st, uint32_t check::KindFigures::*figure)
{
    std::string text;
    // The comma goes before an item and not after it, so the list ends without one: two kinds with
    // the figures 5 and 3 give 'first 5, second 3'.
    for (PathKind kind : check::all_path_kinds)
        text += format("%s%s %u", text.empty() ? "" : ", ", check::kind_name(kind),
                       st.kinds[static_cast<std::size_t>(kind)].*figure);
    return text;
}

// The name at position 0 of the catalogue's name array.
const char *placeholder_name()
{
    // Both the count and the pointer are tested because the result goes to a %s, which needs a
    // string to read.
    const check::CatalogueView view = catalogue_view();
    return view.name_count > 0 && view.names[0] ? view.names[0] : "";
}

// Prints the figures as labelled lines. The rows are first built as pairs of label and finished
// text, and printed once the longest label is known. stats_json writes the figures of the same
// Stats, so a new figure concerns both functions.
void stats_text(const check::Stats &st, std::string &out)
{
    const check::ReadOnlyBytes &ro = st.readonly;
    const check::Shapes &sh = st.shapes;
    // Summed here over the kinds. The row 'Paths' shows the total before the figure of each kind,
    // whereas the JSON gives the figures per kind alone.
    uint32_t paths = 0;
    for (const auto &k : st.kinds)
        paths += k.paths;
    // Units are the components that have tables, empty or populated, so that row adds the two and
    // leaves out the absent ones. Figures printed with %llu are cast because that conversion takes
    // exactly an unsigned long long.
    const std::pair<const char *, std::string> rows[] = {
        {"Component numbers",
         format("1 to %u; component_idx_2_name holds %u names, the placeholder \"%s\" at position 0",
                st.components, st.names, placeholder_name())},
        {"Descriptors", format("%u, then the all-zero terminator", st.components)},
        {"Components without tables", format("%u", st.absent)},
        {"Units", format("%u", st.empty + st.populated)},
        {"Units with an empty entry table", format("%u", st.empty)},
        {"Units with entries",
         format("%u, holding up to %u entries, %u in all", st.populated, st.largest_table,
                st.entries)},
        {"Commands (head entries)",
         format("%u; %u distinct pairs of unit and command id", st.commands, st.command_ids)},
        {"Entries per command",
         format("up to %u; %u commands consist of their head entry alone", st.largest_command,
                st.single_entry_commands)},
        {"Paths", format("%u: ", paths) + kind_list(st, &check::KindFigures::paths)},
        {"Paths stored whole (depth 0)", kind_list(st, &check::KindFigures::depth0)},
        {"Empty tails", kind_list(st, &check::KindFigures::empty_tails)},
        {"Longest expanded path", kind_list(st, &check::KindFigures::longest) + " characters"},
        {"Compression",
         format("greatest depth %d, longest chain of parents %u links", st.greatest_depth,
                st.longest_chain)},
        {"Output fields",
         format("%u entries (cli path holding \"__readonly__\"), in %u commands", st.output_fields,
                st.output_commands)},
        {"Marker nibbles set",
         format("key %u, mark %u, mode %u", st.key_entries, st.mark_entries, st.mode_entries)},
        {"Enumerations",
         format("%u lists with %u items in %u units", st.enum_lists, st.enum_items, st.enum_units)},
        {"Foreign attributes",
         format("%u entries; %u units have command info tables with items, %u items in all; "
                "%u attribute records, %u reference records",
                st.foreign_entries, st.info_units, st.info_items, st.attribute_records,
                st.reference_records)},
        {"Path storage",
         format("the populated path pools hold %llu bytes (optimum %llu, largest pool %llu); the "
                "same paths written out in full would take %llu bytes",
                static_cast<unsigned long long>(st.pool_bytes),
                static_cast<unsigned long long>(st.pool_optimum),
                static_cast<unsigned long long>(st.largest_pool),
                static_cast<unsigned long long>(st.full_bytes))},
        {"Read-only data",
         format("%llu bytes: entry tables %llu, path pools %llu, enumeration tables %llu, "
                "enumeration pools %llu, foreign-attribute indexes %llu, command info tables %llu",
                static_cast<unsigned long long>(ro.total()),
                static_cast<unsigned long long>(ro.entry_tables),
                static_cast<unsigned long long>(ro.path_pools),
                static_cast<unsigned long long>(ro.enum_tables),
                static_cast<unsigned long long>(ro.enum_pools),
                static_cast<unsigned long long>(ro.foreign_indexes),
                static_cast<unsigned long long>(ro.info_tables))},
        {"Empty units",
         format("%u with the \"dummy\" placeholders, %u with bare markers", sh.empty_dummy,
                sh.empty_bare)},
        {"Units numbered above 254",
         format("%u, %u of them with entries", sh.units_above_254, sh.populated_above_254)},
        {"Commands by mode",
         format("top level \"/\" %u, global configuration \"/configure\" %u, sub-modes "
                "\"/configure/...\" %u in %u modes, empty mode part %u, other %u",
                sh.top_level, sh.global_config, sh.sub_modes, sh.sub_mode_paths, sh.empty_mode,
                sh.other_mode)},
        {"Commands by first word",
         format("show %u, clear %u, debug %u, test %u, other %u", sh.show, sh.clear, sh.debug,
                sh.test, sh.other_word)},
        {"Mode-entering commands", format("%u", sh.mode_commands)},
        {"Output fields by nesting",
         format("depth 0 %u, 1 %u, 2 %u, 3 %u, 4 %u, deeper %u (TABLE_/ROW_ pairs of the "
                "readonly path)",
                sh.nesting[0], sh.nesting[1], sh.nesting[2], sh.nesting[3], sh.nesting[4],
                sh.deeper_nesting)},
        {"Output fields of other shapes",
         format("per-module (TABLE_module) %u, digit-initial (__DIGIT__) %u, of \"TABLE-\" "
                "tables %u, in plain containers %u",
                sh.per_module, sh.digit_initial, sh.mib_tables, sh.plain_containers)},
        {"Keywords typed twice",
         format("%u cli paths holding \"__echodummy_\"", sh.echo_keywords)},
        {"Enumeration lists",
         format("%u starting with value 0, %u bit-flag lists with their union, %u with values "
                "above 65535",
                sh.enum_from_zero, sh.bit_flag_unions, sh.enum_above_65535)},
        {"Second mentions",
         format("%u attribute records whose at_entry is not their own entry", sh.second_mentions)},
        {"Command ids",
         format("%u label several commands, %u have references only", sh.shared_cids,
                sh.reference_only_cids)},
    };
    // The column becomes as wide as the longest label, 'Units with an empty entry table' with 31
    // characters. 'Units' is padded from 5 to 31, and with the two spaces after the column its
    // value starts after 33 characters, as do the others.
    int width = 0;
    for (const auto &[label, value] : rows)
        width = std::max(width, static_cast<int>(std::strlen(label)));
    for (const auto &[label, value] : rows)
        out += format("%-*s  %s\n", width, label, value.c_str());
}

// Writes the figures as one object in which related figures form inner objects. Each begin needs
// its end, in reverse order; the last end_object closes the outer object.
void stats_json(const check::Stats &st, std::string &out)
{
    JsonWriter json(out);
    // Takes the counts as unsigned, while the writer's number is signed, so a value from 2 to the
    // power 63 on would turn negative. greatest_depth is signed in Stats and is therefore cast at
    // its call.
    auto field = [&](const char *name, uint64_t value) {
        json.key(name);
        json.number(static_cast<int64_t>(value));
    };
    json.begin_object();
    field("names", st.names);
    field("components", st.components);
    field("absent", st.absent);
    field("empty", st.empty);
    field("populated", st.populated);
    field("entries", st.entries);
    field("largest_table", st.largest_table);
    field("commands", st.commands);
    field("command_ids", st.command_ids);
    field("single_entry_commands", st.single_entry_commands);
    field("largest_command", st.largest_command);
    json.key("paths");
    json.begin_object();
    // One object per path kind, keyed by the short kind name that show, path and find use in their
    // JSON, not by the kind_name of the text output.
    for (PathKind kind : check::all_path_kinds) {
        const auto &k = st.kinds[static_cast<std::size_t>(kind)];
        json.key(check::short_kind_name(kind));
        json.begin_object();
        field("paths", k.paths);
        field("depth0", k.depth0);
        field("empty_tails", k.empty_tails);
        field("longest", k.longest);
        json.end_object();
    }
    json.end_object();
    field("greatest_depth", static_cast<uint64_t>(st.greatest_depth));
    field("longest_chain", st.longest_chain);
    field("output_fields", st.output_fields);
    field("output_commands", st.output_commands);
    field("key_entries", st.key_entries);
    field("mark_entries", st.mark_entries);
    field("mode_entries", st.mode_entries);
    field("enum_units", st.enum_units);
    field("enum_lists", st.enum_lists);
    field("enum_items", st.enum_items);
    field("foreign_entries", st.foreign_entries);
    field("info_units", st.info_units);
    field("info_items", st.info_items);
    field("attribute_records", st.attribute_records);
    field("reference_records", st.reference_records);
    field("pool_bytes", st.pool_bytes);
    field("pool_optimum", st.pool_optimum);
    field("largest_pool", st.largest_pool);
    field("full_bytes", st.full_bytes);
    const check::ReadOnlyBytes &ro = st.readonly;
    json.key("readonly_bytes");
    json.begin_object();
    field("entry_tables", ro.entry_tables);
    field("path_pools", ro.path_pools);
    field("enum_tables", ro.enum_tables);
    field("enum_pools", ro.enum_pools);
    field("foreign_indexes", ro.foreign_indexes);
    field("info_tables", ro.info_tables);
    field("total", ro.total());
    json.end_object();
    const check::Shapes &sh = st.shapes;
    json.key("shapes");
    json.begin_object();
    field("empty_dummy", sh.empty_dummy);
    field("empty_bare", sh.empty_bare);
    field("units_above_254", sh.units_above_254);
    field("populated_above_254", sh.populated_above_254);
    json.key("modes");
    json.begin_object();
    field("top_level", sh.top_level);
    field("global_config", sh.global_config);
    field("sub_modes", sh.sub_modes);
    field("empty", sh.empty_mode);
    field("other", sh.other_mode);
    json.end_object();
    // Stands outside 'modes' because it counts the modes that the sub-mode commands lie in, while
    // the members of 'modes' count commands.
    field("sub_mode_paths", sh.sub_mode_paths);
    json.key("words");
    json.begin_object();
    field("show", sh.show);
    field("clear", sh.clear);
    field("debug", sh.debug);
    field("test", sh.test);
    field("other", sh.other_word);
    json.end_object();
    field("mode_commands", sh.mode_commands);
    json.key("nesting");
    // The position in the array is the nesting depth: the first number is for depth 0, as in the
    // text output. Fields nested deeper than the array reaches are counted together in
    // deeper_nesting.
    json.begin_array();
    for (uint32_t n : sh.nesting)
        json.number(n);
    json.end_array();
    field("deeper_nesting", sh.deeper_nesting);
    field("per_module", sh.per_module);
    field("digit_initial", sh.digit_initial);
    field("mib_tables", sh.mib_tables);
    field("plain_containers", sh.plain_containers);
    field("echo_keywords", sh.echo_keywords);
    field("enum_from_zero", sh.enum_from_zero);
    field("bit_flag_unions", sh.bit_flag_unions);
    field("enum_above_65535", sh.enum_above_65535);
    field("second_mentions", sh.second_mentions);
    field("shared_cids", sh.shared_cids);
    field("reference_only_cids", sh.reference_only_cids);
    json.end_object();
    json.end_object();
}

// Runs the full check first, as the figures come from the same report, and refuses to print them
// when the report has failed. run_check, in contrast, prints a failed report, since the findings
// are its answer.
int run_stats(const Arguments &args, std::string &out)
{
    check::Report report = check::check_catalogue(loaded_catalogue());
    // Findings about conventions alone do not make a report fail, so the figures are still given
    // with them.
    if (report.failed())
        throw LookupError{"the catalogue breaks an invariant or has a path pool above its "
                          "optimum; 'cmdpaths check' lists them"};
    if (args.flag("json"))
        stats_json(report.stats, out);
    else
        stats_text(report.stats, out);
    return 0;
}

// The name of a finding's component as the name array holds it; null for
// the registry's findings and where the array has no name.
void finding_name(JsonWriter &json, int32_t number)
{
    json.key("name");
    const check::CatalogueView view = catalogue_view();
    // Positions in the name array are component numbers, with the placeholder at 0, so with a
    // name_count of 5 the numbers 1 to 4 have a place. Bounds and null are tested here because
    // findings are also printed for a catalogue that failed the check.
    if (number >= 1 && number < view.name_count && view.names[number] != nullptr)
        json.string(view.names[number]);
    else
        json.null();
}

// Writes the report whether it passed or failed. In a finding, a missing component, name or entry
// is written as null and not left out, so the finding objects have the same members. 'not_listed'
// differs: it appears only when some findings were not kept.
void check_json(const check::Report &report, std::string &out)
{
    JsonWriter json(out);
    json.begin_object();
    member(json, "components", report.stats.components);
    member(json, "entries", report.stats.entries);
    json.key("findings");
    json.begin_array();
    for (const check::Finding &f : report.findings) {
        json.begin_object();
        member(json, "severity", check::severity_name(f.severity));
        // The registry's findings have no component, and many findings no entry.
        json.key("component");
        if (f.comp_num == 0)
            json.null();
        else
            json.number(f.comp_num);
        finding_name(json, f.comp_num);
        json.key("entry");
        // Compared with 0 and not with 'less than 1', since the entries of foreign attributes have
        // negative numbers.
        if (f.entry_num == 0)
            json.null();
        else
            json.number(f.entry_num);
        member(json, "message", f.message);
        json.end_object();
    }
    json.end_array();
    // Only the first findings of each severity are listed; counts has them all.
    if (std::size_t more = report.not_kept())
        member(json, "not_listed", static_cast<int64_t>(more));
    json.key("counts");
    json.begin_object();
    for (check::Severity severity :
         {check::Severity::invariant, check::Severity::compression, check::Severity::convention})
        member(json, check::severity_name(severity), static_cast<int64_t>(report.count(severity)));
    json.end_object();
    json.key("passed");
    // run_check takes its exit status from the same test, so the two agree.
    json.boolean(!report.failed());
    json.end_object();
}

// Does not call require_sound_tables, unlike the lookups above, because broken tables are what it
// reports on. The status is 1 when the report failed, in both forms of output.
int run_check(const Arguments &args, std::string &out)
{
    check::CatalogueView view = loaded_catalogue();
    check::Report report = check::check_catalogue(view);
    if (args.flag("json")) {
        check_json(report, out);
        return report.failed() ? 1 : 0;
    }
    for (const check::Finding &finding : report.findings)
        out += check::format_finding(finding, view) + "\n";
    if (std::size_t more = report.not_kept())
        out += format("... %zu more findings, not listed (the first %zu of each severity are)\n", more,
                      check::max_findings_kept);
    // These counts are the report's totals, so they include the findings that the list above
    // leaves out.
    out += format("%u components, %u entries: %zu invariant, %zu compression, %zu convention "
                  "findings\n",
                  report.stats.components, report.stats.entries,
                  report.count(check::Severity::invariant),
                  report.count(check::Severity::compression),
                  report.count(check::Severity::convention));
    return report.failed() ? 1 : 0;
}

// ---- the table of subcommands -----------------------------------------------

constexpr Option json_only[] = {{"json", ""}};
// The names must match those that the run functions ask for: run_show reads 'mode' with option()
// and 'json' with flag(). parse_arguments is given this list through the table below.
constexpr Option show_options[] = {{"mode", "MODE"}, {"json", ""}};
constexpr Option path_options[] = {{"kind", "KIND"}, {"comp", "COMPONENT"}, {"json", ""}};
constexpr Option enum_options[] = {{"check", "VALUE"}, {"comp", "COMPONENT"}, {"json", ""}};
constexpr Option find_options[] = {{"exact", ""}, {"json", ""}};
constexpr Option diff_options[] = {{"json", ""}, {"html", "FILE"}};

// The positional arguments in the order in which the run functions index them: here positionals[0]
// is COMPONENT.
constexpr std::string_view component_arg[] = {"COMPONENT"};
constexpr std::string_view path_args[] = {"CID", "ATTR"};
// Three names, of which the table requires two: VALUE is absent when --check gives it.
constexpr std::string_view enum_args[] = {"CID", "ATTR", "VALUE"};
constexpr std::string_view find_args[] = {"TEXT"};
constexpr std::string_view diff_args[] = {"OLD", "NEW"};
constexpr std::string_view html_args[] = {"OUTDIR"};

// Each row holds a name, a summary, the help text, the options, the names of the positionals, how
// many of them are required and the function to run. main.cpp works from these rows: the overview
// lists them in this order, and --help prints the help text as it stands, so a change of behaviour
// or options has to be made in that text too. Names must fit the overview's column of 12
// characters.
const Subcommand table[] = {
    {"components", "list every component and its kind of table",
     R"help(usage: cmdpaths components [--json]

Lists every component of the catalogue in number order: its number, its
name and its kind of table: absent (no tables), empty (a unit without
commands) or populated, with its count of entries and of commands.

  --json  an array of objects with number, name, kind, entries, commands

Exit status: 0; 1 when the catalogue cannot be read; 2 bad arguments.
)help",
     json_only, {}, 0, run_components},
    {"show", "list one component's entry table",
     R"help(usage: cmdpaths show COMPONENT [--mode cli|yes|no|xml|ro] [--json]

Lists the entry table of COMPONENT (a name, or a number in decimal or 0x
hex) with the library's dump, cmd_path_show, under a column header: one
line per entry and path, "entry attribute-number attribute-id cid
[kind-digit] path" (header: ent num attr cid [k] path).

  --mode MODE  cli (the default): the cli paths; yes, no or ro (readonly):
               that kind of path, after the kind digit 0 (1 for no paths);
               xml: the yes path, then the no path, of every entry
  --json       an array of objects, one per line: entry, attribute_number,
               attr ("0x" and eight hex digits), cid, kind (cli, yes, no,
               ro) and path; [] for a component without entries

A component without entries shows "no table" (an empty table after the
library's bounds message).

Exit status: 0; 2 bad arguments.
)help",
     show_options, component_arg, 1, run_show},
    {"path", "the path of a command id and attribute id",
     R"help(usage: cmdpaths path CID ATTR [--kind cli|yes|no|ro] [--comp COMPONENT] [--json]

Looks up the path of attribute ATTR in command CID (numbers in decimal or
0x hex) and prints the component that the attribute id names, the path, the
entry's key marker and whether the match was exact: "yes" when the entry
found belongs to command CID (or to the shared component 3), "no" when it is
the attribute's first entry in another command.

  --kind KIND       cli (the default), yes, no or ro (readonly)
  --comp COMPONENT  the component of attribute ids whose component byte is
                    0xFF; stored in cmd_comp_index before the lookup, and
                    needed for such ids (no effect on other ids)
  --json            one object with component, name, cid, attr ("0x" and
                    eight hex digits), kind, path, key, exact

Exit status: 0 found; 1 the lookup failed ("path-not-found", "component
does not support xml") or the entry has no path of that kind; 2 bad
arguments.
)help",
     path_options, path_args, 2, run_path},
    {"enum", "the name of an enumeration value, or test a value",
     R"help(usage: cmdpaths enum CID ATTR VALUE [--comp COMPONENT] [--json]
       cmdpaths enum CID ATTR --check VALUE [--comp COMPONENT] [--json]

Prints the name that the enumeration list of attribute ATTR in command CID
gives VALUE (cmd_enum_get). With --check, tells whether VALUE is in the
list (cmd_enum_map_get). Numbers are decimal or 0x hex; VALUE may be
negative.

  --check VALUE     test VALUE instead of naming it
  --comp COMPONENT  as for "cmdpaths path": the component of attribute ids
                    whose component byte is 0xFF
  --json            one object with component, name, cid, attr ("0x" and
                    eight hex digits), value, and enum (the value's name)
                    or, with --check, in_list (true or false)

Exit status: 0 named, or in the list; 1 not in the list, or the lookup
failed (its text is reported: "unknown enum:<VALUE>",
"(null:no-enum-table)", "path-not-found", "component does not support
xml"); 2 bad arguments.
)help",
     enum_options, enum_args, 2, run_enum},
    {"find", "every path that contains a text",
     R"help(usage: cmdpaths find TEXT [--json]
       cmdpaths find --exact PATH [--json]

Lists every path of any kind, in every component, that contains TEXT, one
line each: component number and name, entry number (negative for a
foreign attribute), cid, attribute id, kind (cli, yes, no, ro) and path.
With --exact, only the paths equal to PATH, byte for byte, found with the
library's reverse lookup (cmdpaths_find_path), in the same lines.

  --exact  PATH is a whole path: the entries whose path of some kind it is
  --json   an array of objects with component, name, entry, cid, attr
           ("0x" and eight hex digits), kind, path

Exit status: 0 found; 1 no path contains TEXT (is PATH); 2 bad arguments.
)help",
     find_options, find_args, 1, run_find},
    {"stats", "the catalogue's figures",
     R"help(usage: cmdpaths stats [--json]

Prints the figures of the catalogue, gathered by the independent checker:
components and their kinds of table, entries, commands, paths per kind
(stored whole, empty tails, longest), output fields, enumerations, foreign
attributes and reference records, the bytes of the path pools against
their optimum and against the paths written out in full, and the bytes of
read-only data of all units, and how many units, commands, output fields,
enumeration lists and index records take each shape of a switch's catalogue.

  --json  one object of the same figures

Exit status: 0; 1 the catalogue breaks an invariant or has a path pool
above its optimum (see cmdpaths check); 2 bad arguments.
)help",
     json_only, {}, 0, run_stats},
    {"check", "check every invariant and convention of the catalogue",
     R"help(usage: cmdpaths check [--json]

Checks the loaded catalogue with the independent checker: every invariant
of the registry, the entry tables and their paths, the path pools, the
enumeration tables and the foreign-attribute indexes, each path pool
against its optimum, and the path conventions. Prints one line per finding,
"SEVERITY: component N (NAME), entry E: what is wrong", then a summary.
Severities: invariant (a rule that the lookups rely on), compression (a
path pool larger than its optimum), convention (a warning).

  --json  one object: components, entries, findings (an array of objects
          with severity, component, name, entry, message; null where the
          finding has no component or entry), counts (per severity) and
          passed (the exit status as true or false)

Exit status: 0 no invariant or compression finding; 1 at least one; 2 bad
arguments.
)help",
     json_only, {}, 0, run_check},
    {"diff", "what a catalogue change breaks, between two built libraries",
     R"help(usage: cmdpaths diff OLD NEW [--json] [--html FILE]

Compares the catalogues of two built libraries, OLD and NEW (paths of
libcmdpaths.so files), as the host programs see them. Each library is read
as a file of any target, never loaded or run, and checked first.

Components are matched by name, then by number. Within a component every
match key of either library is searched as cmd_find_attr searches it, with
each cid that either library gives it and with every other cid ("cid *"),
and the entries found and everything read from them are compared; so are
the records that cmd_sr_add_attr builds, the names both ways (placeholder
included) and the foreign-attribute index blocks of every cid.

Breaking: component-removed, component-renumbered, component-renamed,
placeholder-renamed, attribute-removed, attribute-moved (its own entry is
gone, another command's is found), lookup-moved (another command's entry
is found than before), exact-flag, cli-path, yes-path, no-path,
readonly-path, key-flag, mark-flag, mode-flag, head-flag, type-code,
enum-value-removed, enum-value-renamed, record-changed, index-block,
info-blocks, info-table-removed.
Compatible: component-added, command-added, attribute-added,
enum-value-added, record-slots-added, info-blocks-added, info-table-added.

One line per change, the breaking ones first, grouped by component:
component name and number, cid, attribute id, kind, "OLD -> NEW" ("(none)"
where nothing is there; a value holding " -> " in double quotes); then a
summary per component.

  --json       one object: old, new, breaking and compatible (arrays of
               changes, attr as "0x" and eight hex digits), summary, total
  --html FILE  also write the report as one self-contained page to FILE:
               the verdict, the changes grouped by component and command
               id with OLD and NEW side by side and the changed part
               marked, and the summary; attribute ids link to the entries
               of the site that 'cmdpaths html' writes of NEW, in FILE's
               folder

Exit status: 0 nothing breaks; 1 a change breaks; 2 bad arguments, a
library that cannot be read or whose tables break an invariant, an output
that cannot be written, or no memory.
)help",
     diff_options, diff_args, 2, run_diff},
    {"html", "the catalogue as a static site for a browser",
     R"help(usage: cmdpaths html OUTDIR

Writes the catalogue as a static site into the folder OUTDIR, to be opened
from the file system (file://) with no server and no network:

  index.html        every component with its kind and its entry and
                    command counts, the catalogue's figures and identity
                    (as --version gives them), and a search over every
                    path of every kind, attribute ids (hex) and component
                    names, answered as one types; the query is kept in
                    the address, index.html?q=TEXT, so that a search can
                    be linked
  component-N.html  one page per populated component N: its commands in
                    order, each with its four kinds of path as a tree
                    (collapsible, shared prefixes once), the record that
                    cmd_sr_add_attr builds for it, and its entries (anchor
                    #eENTRY) with attribute id, type code, markers, slot,
                    paths and enumeration list
  site.css, search.js, search-index.js  the style, the search and its data

The pages load nothing from outside OUTDIR. Every text of the tables is
escaped; control bytes and bytes outside UTF-8 show as \xNN. The site is
written into a new folder beside OUTDIR and put in its place when whole:
OUTDIR may be new, empty, or a site that cmdpaths html wrote before (it
holds the file .cmdpaths-html), which is replaced; anything else is
refused. With --library FILE before html, the site shows FILE's catalogue.

Exit status: 0 written; 1 the catalogue breaks an invariant; 2 bad
arguments, or OUTDIR cannot be written (nothing is left behind).
)help",
     {}, html_args, 1, run_html},
};

} // namespace

// Returns a view of the static table, not a copy. run() in main.cpp relies on that: it compares an
// iterator from one call with the end from another and keeps using it after the span it came from
// is gone.
std::span<const Subcommand> subcommands() { return table; }

} // namespace cmdpaths_tool
