// SPDX-License-Identifier: Apache-2.0
#include "html_diff.h"

#include "attribute_id.h"
#include "html_assets.h"
#include "html_site.h"
#include "html_text.h"

#include <algorithm>
#include <cstdio>

namespace cmdpaths_tool {

namespace {

// Where a change of NEW's component `c` is shown in NEW's site: the entry
// of its command id and attribute, else the command, else the page.
std::string entry_link(const ImageComponent &c, const Change &change)
{
    const std::string page = component_page_name(c.number);
    // run_html writes no page for a component without entries, so a link would lead nowhere; given
    // the empty string, link() returns the plain text.
    if (c.entries.empty())
        return "";
    // Attribute ids compared without their component byte: a renumbered
    // unit's ids carry its new number.
    auto same_attr = [&](const ImageEntry &e) {
        // A change without an attribute id matches no entry here and falls through to its command
        // or to the page.
        return change.attr && without_component(e.attr) == without_component(*change.attr);
    };
    // The loops go from the narrowest target to the widest. A change without a command id takes
    // the first entry with its attribute id, whatever command that entry belongs to.
    for (const ImageEntry &e : c.entries)
        if (same_attr(e) && (!change.cid || e.cid == *change.cid))
            return page + "#" + entry_anchor(e.entry_num);
    // The fragment must stay the same as the id that component_page puts on the first command with
    // this cid.
    if (change.cid)
        for (const ImageEntry &e : c.entries)
            if (e.cid == *change.cid)
                return page + "#cid-" + std::to_string(*change.cid);
    // Finds something new only if the change has a command id that no entry here has: the
    // attribute may still exist under another command. Without a command id the first loop has
    // already tried these entries.
    for (const ImageEntry &e : c.entries)
        if (same_attr(e))
            return page + "#" + entry_anchor(e.entry_num);
    return page;
}

// NEW's component of a change: by name, or by the new name of a renamed one.
const ImageComponent *new_component(const CatalogueImage &after, const Change &change)
{
    // The whole list is searched for the change's own name before the new name of a rename is
    // tried, so a component with the unchanged name wins.
    for (const ImageComponent &c : after.components)
        if (c.name == change.name)
            return &c;
    if (change.kind == ChangeKind::component_renamed && change.new_value)
        for (const ImageComponent &c : after.components)
            if (c.name == *change.new_value)
                return &c;
    // Null means that NEW has no such component; diff_page and change_row then write the title and
    // the attribute ids without links.
    return nullptr;
}

// The html argument goes in as it stands, so the caller must have escaped it; href is escaped
// here.
std::string link(const std::string &href, const std::string &html)
{
    return href.empty() ? html : "<a href=\"" + html_escape(href) + "\">" + html + "</a>";
}

// A value cell, the part that differs from the other side in `tag`.
std::string value_cell(const char *side, const char *tag, const std::string &text, CommonEnds ends)
{
    const std::size_t prefix = ends.prefix, suffix = ends.suffix;
    std::string html = std::string("<td class=\"") + side + "\">";
    // Nothing on this side differs. For "ab" against "abc", with prefix 2 and suffix 0, the "ab"
    // cell ends here and the other marks its "c". The test also keeps the subtraction below from
    // wrapping round.
    if (prefix + suffix >= text.size())
        return html + html_text(text) + "</td>";
    // With prefix 3 and suffix 2, "/a/x/c" is cut into "/a/", the marked "x" and "/c". The three
    // pieces are escaped apart, so that the tags between them stay tags.
    return html + html_text(text.substr(0, prefix)) + "<" + tag + ">" +
           html_text(text.substr(prefix, text.size() - prefix - suffix)) + "</" + tag + ">" +
           html_text(text.substr(text.size() - suffix)) + "</td>";
}

// The target is NEW's component, or null, which leaves the attribute id without a link.
std::string change_row(const Change &c, const ImageComponent *target)
{
    std::string attr = "-";
    if (c.attr) {
        char text[12];
        std::snprintf(text, sizeof text, "0x%08x", *c.attr);
        attr = "<code>" + std::string(text) + "</code>";
        if (target)
            attr = link(entry_link(*target, c), attr);
    }
    // The ends are counted on these display texts, not on the raw values, because value_cell cuts
    // the same texts; quotes and \xNN escapes count as they are shown.
    const std::string before = value_text(c.old_value), after = value_text(c.new_value);
    // "(none)" is left unmarked, and the value on the other side marked whole.
    CommonEnds ends;
    if (c.old_value && c.new_value)
        ends = common_ends(before, after);
    // A prefix as long as both texts together reaches the end of either one, so value_cell takes
    // its early return. With "(none)" against a text of 4 bytes the prefix is 10, and 10 >= 6.
    const CommonEnds unmarked{before.size() + after.size(), 0};
    return "<tr><td>" + attr + "</td><td>" + change_kind_name(c.kind) + "</td>" +
           value_cell("old", "del", before, c.old_value ? ends : unmarked) +
           value_cell("new", "ins", after, c.new_value ? ends : unmarked) + "</tr>\n";
}

std::string counts_text(const Counts &n)
{
    return std::to_string(n.breaking) + " breaking, " + std::to_string(n.compatible) + " compatible";
}

} // namespace

// Builds the page in one string: header and verdict, a section for the breaking and one for the
// compatible changes, then the summary. The summary and the groups hold pointers to changes, so
// the vectors behind them must stay alive and unaltered until this returns.
std::string diff_page(std::string_view old_file, std::string_view new_file, const CatalogueImage &after,
                      const std::vector<Change> &changes, const Summary &summary)
{
    // The style sheet is written into the page instead of linked, so the page can be read without
    // a site.css beside it.
    std::string html = page_start("Catalogue diff", "<style>\n" + std::string(site_css) + "</style>\n", true);
    html += "<header>\n<h1>Catalogue diff</h1>\n<dl class=\"figures\">\n<dt>OLD</dt><dd><code>" +
            html_text(old_file) + "</code></dd>\n<dt>NEW</dt><dd><code>" + html_text(new_file) +
            "</code></dd>\n</dl>\n";
    // A single breaking change decides the verdict, however many compatible ones there are.
    if (summary.total.breaking > 0)
        html += "<p class=\"verdict breaking\">Breaking: " + std::to_string(summary.total.breaking) +
                (summary.total.breaking == 1 ? " change breaks" : " changes break") +
                " what hosts of OLD rely on</p>\n";
    else if (!changes.empty())
        html += "<p class=\"verdict compatible\">Compatible: nothing breaks (" +
                std::to_string(summary.total.compatible) + " compatible " +
                (summary.total.compatible == 1 ? "change" : "changes") + ")</p>\n";
    else
        html += "<p class=\"verdict compatible\">no changes</p>\n";
    html += "<p class=\"muted\">Attribute ids link to the entries in the pages that <code>cmdpaths html</code> "
            "writes of NEW, in this page's folder.</p>\n</header>\n<main>\n";

    // The list of changes is walked once per section, breaking first, and each pass keeps its own
    // kind.
    for (bool breaking : {true, false}) {
        // Components in the order of the report; within one, its command
        // ids in the order of their first change.
        std::vector<std::pair<const Change *, std::vector<std::pair<std::string, std::vector<const Change *>>>>> groups;
        for (const Change &c : changes) {
            if (is_breaking(c.kind) != breaking)
                continue;
            // Only the last group is compared, so a component's changes must stand together in the
            // list; if another component's came between them, the component would get a second
            // heading.
            if (groups.empty() || groups.back().first->number != c.number || groups.back().first->name != c.name)
                groups.push_back({&c, {}});
            auto &commands = groups.back().second;
            const std::string cid = cid_text(c);
            // A linear search keeps the commands in the order of their first change. A map keyed
            // by this text would put "cid 10" before "cid 4".
            auto it = std::ranges::find(commands, cid, &std::pair<std::string, std::vector<const Change *>>::first);
            // The insertion may move the vector's storage, so the iterator is taken anew from its
            // result.
            if (it == commands.end())
                it = commands.insert(commands.end(), {cid, {}});
            it->second.push_back(&c);
        }
        // A kind with no changes gets no section, heading included.
        if (groups.empty())
            continue;
        const std::string id = breaking ? "breaking" : "compatible";
        html += "<section aria-labelledby=\"" + id + "\">\n<h2 id=\"" + id + "\">" + id + " changes</h2>\n";
        for (const auto &[first, commands] : groups) {
            // One lookup by the group's first change serves the title and the rows of the whole
            // group.
            const ImageComponent *target = new_component(after, *first);
            std::string title = html_text(component_text(*first));
            if (target && !target->entries.empty())
                title = link(component_page_name(target->number), title);
            html += "<h3 class=\"component\">" + title + "</h3>\n";
            for (const auto &[cid, list] : commands) {
                html += "<h4 class=\"command\">" + html_escape(cid) + "</h4>\n<table class=\"changes\">\n"
                        "<thead><tr><th scope=\"col\">Attribute</th><th scope=\"col\">Change</th>"
                        "<th scope=\"col\">OLD</th><th scope=\"col\">NEW</th></tr></thead>\n<tbody>\n";
                for (const Change *c : list)
                    html += change_row(*c, target);
                html += "</tbody></table>\n";
            }
        }
        html += "</section>\n";
    }

    // Written even when there are no changes; the table then still has its total row.
    html += "<section aria-labelledby=\"summary\">\n<h2 id=\"summary\">summary</h2>\n<table class=\"summary\">\n"
            "<thead><tr><th scope=\"col\">Component</th><th scope=\"col\">Changes</th></tr></thead>\n<tbody>\n";
    for (const auto &[c, n] : summary.components)
        html += "<tr><td>" + html_text(component_text(*c)) + "</td><td>" + counts_text(n) + "</td></tr>\n";
    html += "<tr><td>total</td><td>" + counts_text(summary.total) + "</td></tr>\n</tbody></table>\n</section>\n";
    html += "</main>\n<footer>Written by <code>cmdpaths diff --html</code>.</footer>\n";
    return html + std::string(page_end);
}

} // namespace cmdpaths_tool
