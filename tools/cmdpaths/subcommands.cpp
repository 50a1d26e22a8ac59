#include "subcommands.h"

#include "catalogue.h"
#include "json_writer.h"

#include "cmd_paths.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace cmdpaths_tool {

namespace {

[[gnu::format(printf, 1, 2)]] std::string format(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    char small[256];
    int n = std::vsnprintf(small, sizeof small, fmt, args);
    va_end(args);
    if (n < static_cast<int>(sizeof small))
        return std::string(small, static_cast<std::size_t>(std::max(n, 0)));
    std::string text(static_cast<std::size_t>(n), '\0');
    va_start(args, fmt);
    std::vsnprintf(text.data(), text.size() + 1, fmt, args);
    va_end(args);
    return text;
}

template <typename T>
struct Choice {
    std::string_view name;
    T value;
};

template <typename T, std::size_t N>
T parse_choice(std::string_view text, std::string_view what, const Choice<T> (&choices)[N])
{
    std::string names;
    for (std::size_t i = 0; i < N; ++i) {
        if (choices[i].name == text)
            return choices[i].value;
        names += i == 0 ? "" : i + 1 == N ? " or " : ", ";
        names += choices[i].name;
    }
    throw UsageError{quoted(what, text) + ": expected " + names};
}

constexpr Choice<PathKind> kind_choices[] = {
    {"cli", PathKind::cli}, {"yes", PathKind::yes}, {"no", PathKind::no}, {"ro", PathKind::ro}};

std::string lookup_name(int32_t cid, uint32_t attr)
{
    return format("cid %d attr 0x%08x", cid, attr);
}

// The name of a component number that may lie outside the catalogue.
std::string_view name_of(int32_t number)
{
    if (number < 1 || static_cast<std::size_t>(number) > descriptors().size())
        return {};
    return component(number).name;
}

// Stores --comp in cmd_comp_index. An id with component byte 0xFF resolves
// through cmd_comp_index, which holds 0 (no component) unless --comp is given.
void apply_comp_option(const Arguments &args, uint32_t attr)
{
    if (auto comp = args.option("comp"))
        cmd_comp_index = parse_component(*comp, "--comp");
    else if (attr_uses_comp_index(attr))
        throw UsageError{quoted("ATTR", args.positionals[1]) +
                         ": component byte 0xFF needs --comp COMPONENT"};
}

// ---- components -------------------------------------------------------------

int run_components(const Arguments &args, std::string &out)
{
    std::vector<Component> all;
    for (std::size_t i = 0; i < descriptors().size(); ++i)
        all.push_back(component(static_cast<int32_t>(i + 1)));
    if (args.flag("json")) {
        JsonWriter json(out);
        json.begin_array();
        for (const Component &c : all) {
            json.begin_object();
            json.key("number");
            json.number(c.number);
            json.key("name");
            json.string(c.name);
            json.key("kind");
            json.string(table_kind_name(c.kind()));
            json.key("entries");
            json.number(static_cast<int64_t>(c.entries().size()));
            json.key("commands");
            json.number(c.command_count());
            json.end_object();
        }
        json.end_array();
        return 0;
    }
    int width = 4;
    for (const Component &c : all)
        width = std::max(width, static_cast<int>(c.name.size()));
    out += format("number  %-*s  kind       entries  commands\n", width, "name");
    for (const Component &c : all) {
        std::string name(c.name);
        out += format("%6d  %-*s  ", c.number, width, name.c_str());
        if (c.kind() == TableKind::populated)
            out += format("populated  %7zu  %8d\n", c.entries().size(), c.command_count());
        else
            out += format("%s\n", std::string(table_kind_name(c.kind())).c_str());
    }
    return 0;
}

// ---- show -------------------------------------------------------------------

int run_show(const Arguments &args, std::string &out)
{
    static constexpr Choice<int32_t> modes[] = {
        {"cli", 0}, {"yes", 2}, {"no", 3}, {"xml", 1}, {"ro", 4}};
    int32_t number = parse_component(args.positionals[0], "COMPONENT");
    int32_t mode = parse_choice(args.option("mode").value_or("cli"), "--mode", modes);
    cmd_path_show(number, mode);
    // The dump ends "no table" without a newline; the terminal needs one.
    if (component(number).kind() != TableKind::populated)
        out += '\n';
    return 0;
}

// ---- path -------------------------------------------------------------------

bool is_search_error(std::string_view text)
{
    return text == "path-not-found" || text == "component does not support xml";
}

int run_path(const Arguments &args, std::string &out)
{
    int32_t cid = parse_signed(args.positionals[0], "CID");
    uint32_t attr = parse_unsigned(args.positionals[1], "ATTR");
    PathKind kind = parse_choice(args.option("kind").value_or("cli"), "--kind", kind_choices);
    apply_comp_option(args, attr);

    // cmd_path_get tells why a search failed; cmd_xmlpath_get gives any
    // kind and the key nibble's value, but only null on failure.
    const char *cli = cmd_path_get(cid, attr, nullptr);
    if (cli != nullptr && is_search_error(cli))
        throw LookupError{lookup_name(cid, attr) + ": " + cli};
    static constexpr uint32_t xml_kinds[] = {3, 0, 1, 2}; // cli, yes, no, ro
    uint32_t key = 0;
    const char *path = cmd_xmlpath_get(cid, attr, &key, xml_kinds[static_cast<int>(kind)]);
    bool exact = cmd_exact_path_found != 0;
    if (path == nullptr)
        throw LookupError{lookup_name(cid, attr) + ": no " + std::string(path_kind_name(kind)) +
                          " path"};

    int32_t number = attr_component(attr);
    std::string name(name_of(number));
    if (args.flag("json")) {
        JsonWriter json(out);
        json.begin_object();
        json.key("component");
        json.number(number);
        json.key("name");
        json.string(name);
        json.key("cid");
        json.number(cid);
        json.key("attr");
        json.number(attr);
        json.key("kind");
        json.string(path_kind_name(kind));
        json.key("path");
        json.string(path);
        json.key("key");
        json.number(key);
        json.key("exact");
        json.boolean(exact);
        json.end_object();
        return 0;
    }
    out += format("component  %d %s\n", number, name.c_str());
    out += format("kind       %s\n", std::string(path_kind_name(kind)).c_str());
    out += format("path       %s\n", path);
    out += format("key        %u\n", key);
    out += format("exact      %s\n", exact ? "yes" : "no");
    return 0;
}

// ---- enum -------------------------------------------------------------------

// cmd_enum_get answers every failure with a text in place of a name.
bool is_enum_failure(std::string_view text, int32_t value)
{
    return is_search_error(text) || text == "bad-comp-idx" || text == "(null:no-enum-table)" ||
           text == format("unknown enum:<%d>", value);
}

int run_enum(const Arguments &args, std::string &out)
{
    int32_t cid = parse_signed(args.positionals[0], "CID");
    uint32_t attr = parse_unsigned(args.positionals[1], "ATTR");
    auto check = args.option("check");
    if (check && args.positionals.size() == 3)
        throw UsageError{"give VALUE or --check VALUE, not both"};
    if (!check && args.positionals.size() < 3)
        throw UsageError{"missing VALUE"};
    int32_t value = check ? parse_signed(*check, "--check") : parse_signed(args.positionals[2], "VALUE");
    apply_comp_option(args, attr);
    std::string what = lookup_name(cid, attr);

    if (!check) {
        std::string_view name = cmd_enum_get(cid, attr, value);
        if (is_enum_failure(name, value))
            throw LookupError{what + ": " + std::string(name)};
        out += name;
        out += '\n';
        return 0;
    }
    // cmd_enum_map_get answers -1 for every failure; the search beforehand
    // tells a failed lookup from a value that is not in the list.
    int32_t number = attr_component(attr);
    if (number == -1)
        throw LookupError{what + ": bad-comp-idx"};
    const char *err = nullptr;
    const cmd_path_entry *entry = cmd_find_attr(number - 1, cid, attr, &err);
    if (entry == nullptr)
        throw LookupError{what + ": " + err};
    if (cmd_enum_map_get(cid, attr, value) == 0) {
        out += format("%d is in the list\n", value);
        return 0;
    }
    if (entry->enum_idx == 0)
        throw LookupError{what + ": (null:no-enum-table)"};
    out += format("%d is not in the list\n", value);
    return 1;
}

// ---- find -------------------------------------------------------------------

int run_find(const Arguments &args, std::string &out)
{
    std::string_view text = args.positionals[0];
    struct Match {
        Component comp;
        const cmd_path_entry *entry;
        PathKind kind;
        std::string path;
    };
    std::vector<Match> matches;
    PathExpander expander;
    for (std::size_t i = 0; i < descriptors().size(); ++i) {
        Component comp = component(static_cast<int32_t>(i + 1));
        auto entries = comp.entries();
        for (std::size_t k = 0; k < entries.size(); ++k)
            for (PathKind kind : all_path_kinds) {
                const char *path = expander.expand(*comp.def, static_cast<int32_t>(k), kind);
                if (path != nullptr && std::string_view(path).find(text) != std::string_view::npos)
                    matches.push_back({comp, &entries[k], kind, path});
            }
    }
    if (args.flag("json")) {
        JsonWriter json(out);
        json.begin_array();
        for (const Match &m : matches) {
            json.begin_object();
            json.key("component");
            json.number(m.comp.number);
            json.key("name");
            json.string(m.comp.name);
            json.key("entry");
            json.number(m.entry->entry_num);
            json.key("cid");
            json.number(m.entry->cid);
            json.key("attr");
            json.number(m.entry->attr);
            json.key("kind");
            json.string(path_kind_name(m.kind));
            json.key("path");
            json.string(m.path);
            json.end_object();
        }
        json.end_array();
    } else if (!matches.empty()) {
        int width = 4;
        for (const Match &m : matches)
            width = std::max(width, static_cast<int>(m.comp.name.size()));
        out += format("comp  %-*s  entry   cid  attr        kind  path\n", width, "name");
        for (const Match &m : matches) {
            std::string name(m.comp.name);
            out += format("%4d  %-*s  %5d  %4d  0x%08x  %-4s  %s\n", m.comp.number, width,
                          name.c_str(), m.entry->entry_num, m.entry->cid, m.entry->attr,
                          std::string(path_kind_name(m.kind)).c_str(), m.path.c_str());
        }
    }
    return matches.empty() ? 1 : 0;
}

// ---- the table of subcommands -----------------------------------------------

constexpr OptionSpec json_only[] = {{"json", ""}};
constexpr OptionSpec show_options[] = {{"mode", "MODE"}};
constexpr OptionSpec path_options[] = {{"kind", "KIND"}, {"comp", "COMPONENT"}, {"json", ""}};
constexpr OptionSpec enum_options[] = {{"check", "VALUE"}, {"comp", "COMPONENT"}};

constexpr std::string_view component_arg[] = {"COMPONENT"};
constexpr std::string_view path_args[] = {"CID", "ATTR"};
constexpr std::string_view enum_args[] = {"CID", "ATTR", "VALUE"};
constexpr std::string_view find_args[] = {"TEXT"};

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
     R"help(usage: cmdpaths show COMPONENT [--mode cli|yes|no|xml|ro]

Lists the entry table of COMPONENT (a name, or a number in decimal or 0x
hex) with the library's dump, cmd_path_show: one line per entry and path,
"entry attribute-number attribute-id cid [kind-digit] path".

  --mode MODE  cli (the default): the cli paths; yes, no or ro (readonly):
               that kind of path, after the kind digit 0 (1 for no paths);
               xml: the yes path, then the no path, of every entry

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
  --json            one object with component, name, cid, attr, kind,
                    path, key, exact

Exit status: 0 found; 1 the lookup failed ("path-not-found", "component
does not support xml") or the entry has no path of that kind; 2 bad
arguments.
)help",
     path_options, path_args, 2, run_path},
    {"enum", "the name of an enumeration value, or test a value",
     R"help(usage: cmdpaths enum CID ATTR VALUE [--comp COMPONENT]
       cmdpaths enum CID ATTR --check VALUE [--comp COMPONENT]

Prints the name that the enumeration list of attribute ATTR in command CID
gives VALUE (cmd_enum_get). With --check, tells whether VALUE is in the
list (cmd_enum_map_get). Numbers are decimal or 0x hex; VALUE may be
negative.

  --check VALUE     test VALUE instead of naming it
  --comp COMPONENT  as for "cmdpaths path": the component of attribute ids
                    whose component byte is 0xFF

Exit status: 0 named, or in the list; 1 not in the list, or the lookup
failed (its text is reported: "unknown enum:<VALUE>",
"(null:no-enum-table)", "path-not-found", "component does not support
xml"); 2 bad arguments.
)help",
     enum_options, enum_args, 2, run_enum},
    {"find", "every path that contains a text",
     R"help(usage: cmdpaths find TEXT [--json]

Lists every path of any kind, in every component, that contains TEXT, one
line each: component number and name, entry number (negative for a
foreign attribute), cid, attribute id, kind (cli, yes, no, ro) and path.

  --json  an array of objects with component, name, entry, cid, attr,
          kind, path

Exit status: 0 found; 1 no path contains TEXT; 2 bad arguments.
)help",
     json_only, find_args, 1, run_find},
};

} // namespace

std::span<const Subcommand> subcommands() { return table; }

} // namespace cmdpaths_tool
