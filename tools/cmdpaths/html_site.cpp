// SPDX-License-Identifier: Apache-2.0
#include "html_site.h"

#include "attribute_id.h"
#include "catalogue.h"
#include "catalogue_image.h"
#include "html_assets.h"
#include "html_text.h"
#include "json_writer.h"
#include "version.h"

#include "cmd_paths.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>

namespace cmdpaths_tool {

namespace check = cmdpaths::check;

// The one source of these names: run_html names the files by it, and the index and the diff page
// link by it.
std::string component_page_name(int32_t number) { return "component-" + std::to_string(number) + ".html"; }

// The anchor of an entry's table row, as in "e12". It is built from the entry number, not the
// position, so links must pass entry_num too.
std::string entry_anchor(int32_t entry_num) { return "e" + std::to_string(entry_num); }

namespace {

// cmd_find_attr looks at no more than the first 10000 entries of a table,
// and cmd_sr_add_attr fills no more than 256 slots of a record.
constexpr std::size_t search_limit = 10000;

std::string hex32(uint32_t value)
{
    // Holds "0x", eight digits and the closing null: 11 bytes.
    char text[12];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

std::string hex8(uint32_t value)
{
    // Meant for a single byte. The two digits are a minimum width, and the buffer has room for
    // five; snprintf would cut a longer number.
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", value);
    return text;
}

// Zero takes the plural form, as in "0 entries".
std::string plural(std::size_t n, std::string_view one, std::string_view many)
{
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// Takes raw bytes, not HTML: a text that is already escaped would be escaped twice.
std::string code(std::string_view bytes) { return "<code>" + html_text(bytes) + "</code>"; }

// The result is plain text, not HTML; component_page escapes it before it goes into the heading.
std::string component_title(const ImageComponent &c)
{
    return "Component " + std::to_string(c.number) + ": " + display_text(c.name);
}

const char *kind_of(const ImageComponent &c)
{
    // The order matters: a component without tables is "absent" before its entries are looked at,
    // so "empty" means tables with no entries in them.
    return !c.has_tables ? "absent" : c.entries.empty() ? "empty" : "populated";
}

// ---- the command trees --------------------------------------------------------

// The paths of one kind of a command as a tree of their '/'-led components,
// shared prefixes once; a chain of nodes with one child each and no entry
// of their own is shown as one node.
struct TreeNode {
    std::string label; // the component(s), '/' included
    std::vector<int32_t> entries; // the entries whose path ends here
    std::vector<std::unique_ptr<TreeNode>> children; // in the order of their first path
};

// "/a@/b/c" -> "/a@", "/b", "/c"; a path that does not begin with '/'
// begins with the text before its first '/'.
std::vector<std::string_view> path_components(std::string_view path)
{
    std::vector<std::string_view> parts;
    // The parts are views into the path, which must outlive them.
    std::size_t start = 0;
    while (start < path.size()) {
        // Searching from start + 1 leaves the leading '/' with its own component and moves on by
        // at least one byte each turn. "a/b" gives "a", "/b"; "/a//b" gives "/a", "/", "/b".
        std::size_t next = path.find('/', start + 1);
        if (next == std::string_view::npos)
            next = path.size();
        parts.push_back(path.substr(start, next - start));
        start = next;
    }
    // An empty path still gives one empty part, so that its entry lands on a node below the root.
    // The root's own entries are not rendered.
    if (parts.empty())
        parts.push_back(path);
    return parts;
}

void add_path(TreeNode &root, std::string_view path, int32_t entry_num)
{
    TreeNode *node = &root;
    for (std::string_view part : path_components(path)) {
        // Children are matched by their exact label, which holds one component only as long as
        // merge_chains has not run on the tree.
        auto it = std::ranges::find_if(node->children, [&](const auto &child) { return child->label == part; });
        if (it == node->children.end()) {
            node->children.push_back(std::make_unique<TreeNode>());
            node->children.back()->label = part;
            // The push may have moved the vector's storage, so the old iterator cannot be used.
            // The nodes themselves stay where they are, being held by pointer.
            it = node->children.end() - 1;
        }
        node = it->get();
    }
    // Entries with the same path gather on one node, in the order in which they were added.
    node->entries.push_back(entry_num);
}

// Run once after the last add_path: a merged label such as "/a/b" would no longer match the part
// "/a" of a further path. The node passed in is itself left as it is, which suits the root with
// its empty label.
void merge_chains(TreeNode &node)
{
    for (auto &child : node.children) {
        // With an entry only at the end of "/a", "/b", "/c", the first turn gives "/a/b" and the
        // second "/a/b/c", where the entry stops the loop. A node with entries is kept apart
        // because its links belong to that exact path.
        while (child->entries.empty() && child->children.size() == 1) {
            // The grandchild is moved out first, since assigning it to child below destroys the
            // old node and what that still owns.
            std::unique_ptr<TreeNode> only = std::move(child->children.front());
            only->label = child->label + only->label;
            child = std::move(only);
        }
        merge_chains(*child);
    }
}

void render_tree(const TreeNode &node, std::string &html)
{
    std::string label = "<code>" + html_text(node.label) + "</code>";
    // Each link leads to the row with the same entry_anchor id in the command's table further down
    // the page.
    for (int32_t e : node.entries)
        label += " <a class=\"entry-ref\" href=\"#" + entry_anchor(e) + "\">entry " + std::to_string(e) + "</a>";
    // A leaf has nothing to fold, so it gets no details element.
    if (node.children.empty()) {
        html += "<li>" + label + "</li>\n";
        return;
    }
    html += "<li><details open><summary>" + label + "</summary>\n<ul class=\"tree\">\n";
    for (const auto &child : node.children)
        render_tree(*child, html);
    html += "</ul></details></li>\n";
}

// ---- a component's page ----------------------------------------------------

struct Command {
    std::size_t head = 0, end = 0; // positions: the head entry and one past the last entry
};

// Splits the table into runs that cover it without gaps. With head markers at positions 0 and 3 of
// five entries the result is {0, 3} and {3, 5}; an empty table gives no commands.
std::vector<Command> commands_of(const ImageComponent &c)
{
    std::vector<Command> commands;
    for (std::size_t k = 0; k < c.entries.size(); ++k) {
        // Position 0 opens a command even without the head marker, so back() below has an element
        // to extend.
        if (k == 0 || (c.entries[k].flags & CMD_ENTRY_HEAD))
            commands.push_back({k, k + 1});
        else
            commands.back().end = k + 1;
    }
    return commands;
}

std::string markers(uint32_t flags)
{
    std::string text;
    static constexpr std::pair<uint32_t, const char *> nibbles[] = {
        {CMD_ENTRY_KEY, "key"}, {CMD_ENTRY_MARK, "mark"}, {CMD_ENTRY_HEAD, "head"}, {CMD_ENTRY_MODE, "mode"}};
    for (auto [mask, name] : nibbles) {
        // Shifts the field down to bit 0 by the mask's lowest set bit: a mask 0x0F00 with flags
        // 0x0200 would give 2. A mask must not be 0, for which __builtin_ctz is undefined.
        uint32_t value = (flags & mask) >> __builtin_ctz(mask);
        if (value == 0)
            continue;
        text += (text.empty() ? "" : ", ") + std::string(name);
        // A value of 1 is shown by the name alone; others follow the name, as in "key 2".
        if (value != 1)
            text += " " + std::to_string(value);
    }
    return text.empty() ? "none" : text;
}

// What cmd_sr_add_attr builds for a command when a first value of it
// arrives: the slots of its entries from the head entry on.
std::string record_layout(const ImageComponent &c, const Command &cmd,
                          const std::map<uint32_t, std::size_t> &first_head)
{
    const std::size_t count = cmd.end - cmd.head;
    const std::size_t slots = std::min<std::size_t>(count, CMD_SR_MAX_ATTRS);
    // The last key entry wins, as a position in the whole table. The loop covers just the entries
    // that get a slot, so key and mode markers beyond the cap do not count.
    std::optional<std::size_t> last_key;
    bool mode = false;
    for (std::size_t k = cmd.head; k < cmd.head + slots; ++k) {
        if (c.entries[k].flags & CMD_ENTRY_KEY)
            last_key = k;
        mode = mode || (c.entries[k].flags & CMD_ENTRY_MODE);
    }
    const uint32_t head_attr = c.entries[cmd.head].attr;
    std::string html = "<p>Record (<code>cmd_sr_add_attr</code>): head_attr <code>" + hex32(head_attr) +
                       "</code>, attr_count " + std::to_string(slots) + ", key_ref ";
    // key_ref has the component number in its upper 16 bits and the entry, counted from 1, in the
    // lower. For component 4 and last_key 6 it is 0x00040007, shown with "entry 7".
    if (last_key)
        html += "<code>" + hex32(static_cast<uint32_t>(c.number) << 16 | static_cast<uint32_t>(*last_key + 1)) +
                "</code> (entry " + std::to_string(*last_key + 1) + ")";
    else
        html += "0 (no key entry)";
    // Positions count from 0 and entries from 1: with the head at position 10, slot 0 is entry 11
    // and slot 2 is entry 13.
    html += ", mode " + std::to_string(mode ? 1 : 0) + "; slot k holds the cli path of entry " +
            std::to_string(cmd.head + 1) + " + k.";
    if (count > CMD_SR_MAX_ATTRS)
        html += " The command has " + std::to_string(count) + " entries, more than the " +
                std::to_string(CMD_SR_MAX_ATTRS) + " slots: a first value is refused (\"too many attr\").";
    // first_head keeps the first command of each head attribute id, so the note appears on the
    // later commands and points back to that one.
    if (auto it = first_head.find(head_attr); it != first_head.end() && it->second != cmd.head)
        html += " Its head attribute id is that of the command of entry " + std::to_string(it->second + 1) +
                ": the two share one record, built from the one that receives a value first.";
    return html + "</p>\n";
}

std::string enumeration(const ImageEntry &e)
{
    // No list and a list without items are told apart: the first leaves the cell blank, the second
    // is named.
    if (!e.has_list)
        return "";
    if (e.list.empty())
        return "an empty list";
    // The range comes from the smallest and the largest value, so the list need not be sorted: 3,
    // 1, 7 gives "3 values, 1 to 7". minmax needs at least one item, which the return above
    // ensures.
    auto [lo, hi] = std::ranges::minmax(e.list, {}, &std::pair<int32_t, std::string>::first);
    std::string html = plural(e.list.size(), "value", "values") + ", " + std::to_string(lo.first) + " to " +
                       std::to_string(hi.first) + "<ul class=\"enum\">";
    for (const auto &[value, name] : e.list)
        html += "<li>" + std::to_string(value) + " " + code(name) + "</li>";
    return html + "</ul>";
}

// Writes one component: the figures, a list of links to the commands, then for each command its
// record, its path trees and its table of entries. The lookups over the whole table are made first
// because the sections refer across commands.
std::string component_page(const ImageComponent &c)
{
    const std::vector<Command> commands = commands_of(c);
    // The entry that the record collection finds for each match key (cid 0
    // first, else the first), and the first command of each head attribute id.
    std::unordered_map<uint32_t, std::size_t> collected;
    // Entries past the search limit are not put in as targets, because the lookup that this models
    // does not reach them.
    for (std::size_t k = 0; k < std::min(c.entries.size(), search_limit); ++k) {
        auto [it, fresh] = collected.try_emplace(c.entries[k].attr & match_key_mask, k);
        // A cid 0 entry displaces one with another cid, but not an earlier cid 0. For one key at
        // positions 2 (cid 5), 7 (cid 0) and 9 (cid 0), position 7 stays.
        if (!fresh && c.entries[k].cid == 0 && c.entries[it->second].cid != 0)
            it->second = k;
    }
    std::map<uint32_t, std::size_t> first_head;
    // try_emplace leaves an existing key alone, so the first command with a head attribute id is
    // the one kept.
    for (const Command &cmd : commands)
        first_head.try_emplace(c.entries[cmd.head].attr, cmd.head);

    const std::string title = component_title(c);
    std::string html = page_start(title, "<link rel=\"stylesheet\" href=\"site.css\">\n");
    // The search runs on the index page: the form sends its text there as the query parameter q.
    html += "<a class=\"skip\" href=\"#main\">Skip to the commands</a>\n<header>\n"
            "<nav class=\"crumbs\" aria-label=\"Breadcrumb\"><a href=\"index.html\">Catalogue</a> / " +
            html_escape(display_text(c.name)) + "</nav>\n<h1>" + html_escape(title) + "</h1>\n"
            "<form class=\"search\" action=\"index.html\" method=\"get\" role=\"search\">\n"
            "<label for=\"q\">Search the catalogue</label>\n"
            "<input id=\"q\" name=\"q\" type=\"search\" autocomplete=\"off\"></form>\n</header>\n"
            "<main id=\"main\">\n";
    std::size_t foreign = 0, lists = 0;
    for (const ImageEntry &e : c.entries) {
        // A negative entry number is what counts as a foreign attribute here; the bool adds 0 or
        // 1.
        foreign += e.entry_num < 0;
        lists += e.has_list;
    }
    html += "<p>" + plural(c.entries.size(), "entry", "entries") + " in " +
            plural(commands.size(), "command", "commands") + "; " + plural(lists, "enumeration list", "enumeration lists") +
            ", " + plural(foreign, "foreign attribute", "foreign attributes") + ", " +
            plural(c.blocks.size(), "foreign-attribute index block", "foreign-attribute index blocks") +
            ". Attribute ids carry the component byte " + hex8(component_byte(c.number)) +
            (c.number > 254 ? " (the component of cmd_comp_index)" : "") + ".</p>\n";

    html += "<nav aria-label=\"Commands\"><h2>Commands</h2>\n<ol>\n";
    for (const Command &cmd : commands) {
        const ImageEntry &head = c.entries[cmd.head];
        // The link uses the head's position, counted from 1, and not the cid: two commands may
        // have the same cid, but not the same position.
        html += "<li><a href=\"#cmd-" + std::to_string(cmd.head + 1) + "\">cid " + std::to_string(head.cid) +
                "</a> " + code(head.paths[0].value_or("")) + "</li>\n";
    }
    html += "</ol></nav>\n";

    std::set<int32_t> cid_seen;
    for (const Command &cmd : commands) {
        const ImageEntry &head = c.entries[cmd.head];
        const std::string id = "cmd-" + std::to_string(cmd.head + 1);
        html += "<section class=\"command\" aria-labelledby=\"" + id + "-title\" id=\"" + id + "\">\n";
        // An id may occur once in a page, so only the first command with a cid gets this anchor.
        // The diff page's links to a command lead to it.
        if (cid_seen.insert(head.cid).second)
            html += "<span id=\"cid-" + std::to_string(head.cid) + "\"></span>";
        html += "<h2 id=\"" + id + "-title\">cid " + std::to_string(head.cid) + ": " +
                code(head.paths[0].value_or("")) + "</h2>\n";
        // The end is one past the last position, which is also the last entry's number counted
        // from 1: head 3 and end 5 give "Entries 4 to 5 (2 entries)".
        html += "<p>Entries " + std::to_string(cmd.head + 1) + " to " + std::to_string(cmd.end) + " (" +
                plural(cmd.end - cmd.head, "entry", "entries") + ").</p>\n";
        html += record_layout(c, cmd, first_head);
        // Each kind of path gets a tree of its own, built from a fresh root; a kind with no path
        // in this command is left out.
        for (int kind = 0; kind < 4; ++kind) {
            TreeNode root;
            std::size_t paths = 0;
            for (std::size_t k = cmd.head; k < cmd.end; ++k)
                if (const auto &path = c.entries[k].paths[static_cast<std::size_t>(kind)]) {
                    add_path(root, *path, c.entries[k].entry_num);
                    ++paths;
                }
            if (paths == 0)
                continue;
            // The tree must be complete before its chains are merged.
            merge_chains(root);
            html += "<details class=\"tree\"><summary>" + std::string(check::kind_name(kind)) + " paths (" +
                    std::to_string(paths) + ")</summary>\n<ul class=\"tree\">\n";
            // The root has no label and no entries, so the list starts with its children.
            for (const auto &child : root.children)
                render_tree(*child, html);
            html += "</ul></details>\n";
        }
        html += "<table>\n<caption class=\"skip\">The entries of cid " + std::to_string(head.cid) +
                "</caption>\n<thead><tr><th scope=\"col\">Entry</th><th scope=\"col\">Attribute id</th>"
                "<th scope=\"col\">Type</th><th scope=\"col\">Markers</th><th scope=\"col\">Slot</th>"
                "<th scope=\"col\">Paths</th><th scope=\"col\">Enumeration</th></tr></thead>\n<tbody>\n";
        for (std::size_t k = cmd.head; k < cmd.end; ++k) {
            const ImageEntry &e = c.entries[k];
            // The row's id is the target of the tree's links, of the notes on other rows and of
            // the diff page.
            html += "<tr id=\"" + entry_anchor(e.entry_num) + "\"><td class=\"number\">" + std::to_string(e.entry_num) +
                    "</td><td><code>" + hex32(e.attr) + "</code><br><span class=\"muted\">number " +
                    std::to_string(e.attr & 0x7FFF) + (e.attr & 0x8000 ? ", foreign" : "") + "</span></td><td>" +
                    hex8(e.attr >> 24) + "</td><td>" + markers(e.flags) + "</td><td class=\"number\">";
            // The slot is the distance from the head entry. Entries beyond the record's capacity
            // have none.
            html += k - cmd.head < CMD_SR_MAX_ATTRS ? std::to_string(k - cmd.head) : "none";
            // The note appears when the lookup by match key ends at another entry. An entry past
            // the search limit whose key no earlier entry has gets no note, since the map has
            // nothing for it.
            if (auto it = collected.find(e.attr & match_key_mask); it != collected.end() && it->second != k)
                html += "<br><span class=\"muted\">values go to <a href=\"#" +
                        entry_anchor(c.entries[it->second].entry_num) + "\">entry " +
                        std::to_string(c.entries[it->second].entry_num) + "</a></span>";
            html += "</td><td><dl class=\"paths\">";
            for (int kind = 0; kind < 4; ++kind)
                if (const auto &path = e.paths[static_cast<std::size_t>(kind)])
                    html += "<dt>" + std::string(check::short_kind_name(kind)) + "</dt><dd>" + code(*path) + "</dd>";
            html += "</dl></td><td>" + enumeration(e) + "</td></tr>\n";
        }
        html += "</tbody></table>\n</section>\n";
    }
    html += "</main>\n<footer>Written by <code>cmdpaths html</code>.</footer>\n";
    return html + std::string(page_end);
}

// ---- the search data ---------------------------------------------------------

// The length in UTF-16 code units, as scripts count, of a UTF-8 text.
std::size_t utf16_length(std::string_view utf8)
{
    std::size_t units = 0;
    // Continuation bytes (10xxxxxx) add nothing, a lead byte from 0xF0 on adds 2 for a surrogate
    // pair, and other bytes add 1. A two-byte letter thus counts 1 and a four-byte character 2.
    // The count holds for valid UTF-8.
    for (unsigned char c : utf8)
        units += (c & 0xC0) != 0x80 ? (c >= 0xF0 ? 2 : 1) : 0;
    return units;
}

// One script of data: the components ([number, name, kind, entries,
// commands]) and, flat, 12 values per entry: component, entry number, cid,
// attribute id, then per kind of path the length of the part that it shares
// with the same kind's path of the component's previous entry (-1: no
// path) and the rest; texts as display_text() shows them.
std::string search_data(const CatalogueImage &image)
{
    std::string json;
    JsonWriter w(json);
    w.begin_object();
    w.key("components");
    w.begin_array();
    for (const ImageComponent &c : image.components) {
        w.begin_array();
        w.number(c.number);
        w.string(display_text(c.name));
        w.string(kind_of(c));
        w.number(static_cast<int64_t>(c.entries.size()));
        w.number(static_cast<int64_t>(commands_of(c).size()));
        w.end_array();
    }
    w.end_array();
    w.key("entries");
    w.begin_array();
    for (const ImageComponent &c : image.components) {
        // Starts empty for each component, so its first path of a kind is written in full and does
        // not depend on the component before.
        std::string last[4];
        for (const ImageEntry &e : c.entries) {
            w.number(c.number);
            w.number(e.entry_num);
            w.number(e.cid);
            w.number(e.attr);
            for (std::size_t kind = 0; kind < 4; ++kind) {
                // A missing path leaves last[kind] untouched, so the next path shares with the
                // latest one that was present. A reader must keep its own copy past a -1 in the
                // same way.
                if (!e.paths[kind]) {
                    w.number(-1);
                    w.string("");
                    continue;
                }
                std::string path = display_text(*e.paths[kind]);
                // After "/a/b", the path "/a/c" is written as 3 and "c". The cut is made in bytes,
                // but the length is written in UTF-16 units, so that a script can use it on its
                // own strings.
                std::size_t shared = common_ends(last[kind], path).prefix;
                w.number(static_cast<int64_t>(utf16_length(std::string_view(path).substr(0, shared))));
                w.string(std::string_view(path).substr(shared));
                // Moved last, because the views written above point into path.
                last[kind] = std::move(path);
            }
        }
    }
    w.end_array();
    w.end_object();
    // Assigned to a global because index.html loads the data with a plain script tag.
    return "window.CMDPATHS_INDEX = " + script_safe_json(json) + ";\n";
}

// ---- the index page ------------------------------------------------------------

std::string figure(std::string_view label, std::string_view value)
{
    // Both texts must be HTML already; nothing is escaped here.
    return "<dt>" + std::string(label) + "</dt><dd>" + std::string(value) + "</dd>\n";
}

std::string index_page(const CatalogueImage &image, const check::Stats &st, const std::string &version)
{
    std::string html = page_start("Command catalogue", "<link rel=\"stylesheet\" href=\"site.css\">\n");
    html += "<header>\n<h1>Command catalogue</h1>\n<dl class=\"figures\" aria-label=\"Identity\">\n";
    // The lines of --version: "cmdpaths 0.2.0", "library 0.2.0 FILE", "catalogue sha256:...".
    std::size_t start = 0;
    // Takes one line per turn, with or without a newline at the end of the last. Each is split at
    // its first space: "library 0.2.0 FILE" gives the label "library" and the value "0.2.0 FILE".
    while (start < version.size()) {
        std::size_t end = version.find('\n', start);
        // On a last line without a newline, end is npos and the length is far too large; substr
        // cuts it to what is left.
        std::string_view line = std::string_view(version).substr(start, end - start);
        std::size_t space = line.find(' ');
        html += figure(html_text(line.substr(0, space)), code(line.substr(space + 1)));
        start = end == std::string::npos ? version.size() : end + 1;
    }
    html += "</dl>\n</header>\n<main>\n<div class=\"search\" role=\"search\">\n"
            "<label for=\"q\">Search paths of every kind, attribute ids (hex) and component names</label>\n"
            "<input id=\"q\" type=\"search\" autocomplete=\"off\" spellcheck=\"false\" "
            "aria-describedby=\"status\" aria-controls=\"results\">\n"
            "<noscript><p>The search needs JavaScript; the components below are plain links.</p></noscript>\n"
            "<p id=\"status\" role=\"status\" aria-live=\"polite\"></p>\n"
            "<ol id=\"results\" class=\"results\" aria-label=\"Search results\"></ol>\n</div>\n";

    uint32_t paths = 0;
    std::string per_kind;
    // One pass gives both the sum over the kinds and the text that lists them, so the two agree.
    for (PathKind kind : check::all_path_kinds) {
        paths += st.kinds[static_cast<std::size_t>(kind)].paths;
        per_kind += (per_kind.empty() ? "" : ", ") + std::string(check::kind_name(kind)) + " " +
                    std::to_string(st.kinds[static_cast<std::size_t>(kind)].paths);
    }
    html += "<h2>Figures</h2>\n<dl class=\"figures\">\n";
    html += figure("Components", std::to_string(st.components) + ": " + std::to_string(st.absent) +
                                     " absent (no tables), " + std::to_string(st.empty) + " empty units, " +
                                     std::to_string(st.populated) + " populated");
    html += figure("Entries", std::to_string(st.entries) + ", up to " + std::to_string(st.largest_table) +
                                  " in one component");
    html += figure("Commands", std::to_string(st.commands) + " (head entries)");
    html += figure("Paths", std::to_string(paths) + ": " + per_kind);
    html += figure("Output fields", std::to_string(st.output_fields));
    html += figure("Enumerations", plural(st.enum_lists, "list", "lists") + " with " + std::to_string(st.enum_items) +
                                       " values in " + plural(st.enum_units, "unit", "units"));
    html += figure("Foreign attributes", std::to_string(st.foreign_entries) + " entries; " +
                                             std::to_string(st.info_items) + " index blocks");
    html += figure("Path storage", std::to_string(st.pool_bytes) + " bytes of pools for " +
                                       std::to_string(st.full_bytes) + " bytes of paths written out");
    html += figure("Read-only data", std::to_string(st.readonly.total()) + " bytes");
    html += "</dl>\n";

    html += "<h2>Components</h2>\n<table>\n<thead><tr><th scope=\"col\" class=\"number\">Number</th>"
            "<th scope=\"col\">Name</th><th scope=\"col\">Kind</th><th scope=\"col\" class=\"number\">Entries</th>"
            "<th scope=\"col\" class=\"number\">Commands</th></tr></thead>\n<tbody>\n";
    // Components without entries are listed too, but without a link, as run_html makes no page for
    // them.
    for (const ImageComponent &c : image.components) {
        std::string name = html_text(c.name);
        if (!c.entries.empty())
            name = "<a href=\"" + component_page_name(c.number) + "\">" + name + "</a>";
        html += "<tr><td class=\"number\">" + std::to_string(c.number) + "</td><td>" + name + "</td><td>" +
                kind_of(c) + "</td><td class=\"number\">" + std::to_string(c.entries.size()) +
                "</td><td class=\"number\">" + std::to_string(commands_of(c).size()) + "</td></tr>\n";
    }
    // The data script stands before the search script: plain script tags run in page order, so the
    // global is set by the time search.js runs.
    html += "</tbody></table>\n</main>\n<footer>Written by <code>cmdpaths html</code>; "
            "the search keeps its query in the address (<code>index.html?q=TEXT</code>). "
            "Press / to search.</footer>\n"
            "<script src=\"search-index.js\"></script>\n<script src=\"search.js\"></script>\n";
    return html + std::string(page_end);
}

} // namespace

// Checks first, then builds the whole site in memory, and writes it in a single call at the end.
// An exception from a check or from building a page therefore comes before that call.
int run_html(const Arguments &args, std::string &out)
{
    const std::string outdir(args.positionals[0]);
    const std::string what = quoted("OUTDIR", outdir);
    // Refused before the work, and once more when the site is put in place.
    check_replaceable_folder(outdir, what);
    require_sound_tables();
    const check::CatalogueView view = catalogue_view();
    const check::Report report = check::check_catalogue(view);
    // Only findings of invariant severity stop the run; with others the site is still written.
    if (report.count(check::Severity::invariant) > 0)
        throw LookupError{"the catalogue breaks an invariant; 'cmdpaths check' lists them"};
    const std::string version = version_text();
    // The lambda below holds the expander by reference, so it must live until image_of returns.
    PathExpander expander(cmd_path_complete);
    const CatalogueImage image =
        image_of(view, [&](const comp_info_def &d, int32_t k, int kind) { return expander.expand(d, k, kind); });

    std::vector<FolderFile> files;
    files.emplace_back("site.css", std::string(site_css));
    files.emplace_back("search.js", std::string(search_js));
    files.emplace_back("search-index.js", search_data(image));
    files.emplace_back("index.html", index_page(image, report.stats, version));
    std::size_t pages = 0;
    for (const ImageComponent &c : image.components)
        if (!c.entries.empty()) {
            files.emplace_back(component_page_name(c.number), component_page(c));
            ++pages;
        }
    write_folder_whole(outdir, files, what);
    // Reached only when write_folder_whole has returned, so the line is not reported for a write
    // that threw.
    out += without_trailing_slashes(outdir) + "/index.html: " + plural(image.components.size(), "component", "components") + ", " +
           plural(pages, "component page", "component pages") + "\n";
    return 0;
}

} // namespace cmdpaths_tool
