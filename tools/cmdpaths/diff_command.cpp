// SPDX-License-Identifier: Apache-2.0
#include "diff_command.h"

#include "arguments.h"
#include "catalogue_diff.h"
#include "diff_report.h"
#include "html_diff.h"
#include "html_text.h"
#include "json_writer.h"
#include "library_image.h"
#include "output.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <new>
#include <type_traits>
#include <vector>

namespace cmdpaths_tool {

namespace {

// The lookups' messages discarded while it lives: the lookups that the diff
// asks print what they print for a host (a refused record's "too many
// attr", a failed bounds check's line); the diff writes its report alone.
// Both the tool's own build of the lookups and the loaded library are
// quietened, each through its output.
class QuietLookups {
public:
    // Each setter's return value is kept as the output to put back, so the silence lasts exactly
    // as long as the object. The members are initialised in declaration order, engine_ before
    // library_.
    QuietLookups() : engine_(cmd_paths_internal::set_output(&discard)), library_(cmdpaths_set_output(&discard)) {}
    ~QuietLookups()
    {
        // Put back in the reverse order of the constructor.
        cmdpaths_set_output(library_);
        cmd_paths_internal::set_output(engine_);
    }
    // A copy would put the saved outputs back a second time, perhaps while another object still
    // wants silence.
    QuietLookups(const QuietLookups &) = delete;
    QuietLookups &operator=(const QuietLookups &) = delete;

private:
    // Static because the setters are given its address, which has to stay valid while the output
    // is installed.
    static constexpr cmdpaths_output discard{nullptr, nullptr}; // a null write discards
    const cmdpaths_output *engine_;
    const cmdpaths_output *library_;
};

} // namespace

// Counts the changes per component and in total. The result points into `changes` (the first
// change of each component stands for it), so that vector must outlive the summary and must not be
// modified meanwhile.
Summary summarise(const std::vector<Change> &changes)
{
    Summary s;
    // From number and name to the index in s.components. Both make the key, so two changes share a
    // row only if they agree on both; rows keep the order of first appearance.
    std::map<std::pair<int32_t, std::string>, std::size_t> row;
    for (const Change &c : changes) {
        // The size is the index that a new row is about to get; for a known key emplace leaves the
        // old index in place. With two rows present, a new component gets index 2 and is then
        // appended there.
        auto [it, fresh] = row.emplace(std::pair{c.number, c.name}, s.components.size());
        if (fresh)
            s.components.push_back({&c, {}});
        Counts &counts = s.components[it->second].second;
        (is_breaking(c.kind) ? counts.breaking : counts.compatible) += 1;
        (is_breaking(c.kind) ? s.total.breaking : s.total.compatible) += 1;
    }
    return s;
}

std::string component_text(const Change &c) { return c.name + " " + std::to_string(c.number); }

// A value on one line: control bytes written \xNN, a backslash doubled. A
// value that holds " -> " or a '"', that begins or ends with a space, or
// that reads "(none)" is put in double quotes, a '"' inside written \", so
// that every line splits into its two values in one way only.
std::string value_text(const std::optional<std::string> &v)
{
    // Stays without quotes, which tells it from a value whose text is "(none)".
    if (!v)
        return "(none)";
    const std::string_view s = *v;
    // An empty value is quoted too, and that test has to come before front() and back(), which
    // need at least one character.
    const bool quote = s.find(" -> ") != s.npos || s.find('"') != s.npos || s == "(none)" ||
                       s.empty() || s.front() == ' ' || s.back() == ' ';
    std::string out = quote ? "\"" : "";
    // Unsigned, so that bytes from 0x80 up, such as those of UTF-8 text, don't compare as negative
    // and fall under the control byte test. A newline becomes \x0a, while a backslash followed by
    // x0a in the value becomes \\x0a.
    for (unsigned char c : s) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '"') {
            out += "\\\"";
        } else if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return quote ? out + "\"" : out;
}

// The test of other_cids comes first, so it wins over a cid that is also set; "-" marks a change
// with neither.
std::string cid_text(const Change &c)
{
    if (c.other_cids)
        return "cid *";
    return c.cid ? "cid " + std::to_string(*c.cid) : "-";
}

namespace {

// Pads on the right; the max keeps a text longer than the width from being cut.
std::string pad(std::string text, std::size_t width)
{
    text.resize(std::max(text.size(), width), ' ');
    return text;
}

void write_text(const std::vector<Change> &changes, const Summary &summary, std::string &out)
{
    // The widths are measured over all changes before anything is written, so both sections line
    // up. 5 is the length of "total", the last row's label.
    std::size_t comp_w = 5, cid_w = 0, kind_w = 0;
    for (const Change &c : changes) {
        comp_w = std::max(comp_w, component_text(c).size());
        cid_w = std::max(cid_w, cid_text(c).size());
        kind_w = std::max(kind_w, std::string_view(change_kind_name(c.kind)).size());
    }
    if (changes.empty())
        out += "no changes\n";
    for (bool breaking : {true, false}) {
        // The heading waits for the first change of its group, so an empty group prints nothing.
        bool header = false;
        for (const Change &c : changes) {
            if (is_breaking(c.kind) != breaking)
                continue;
            if (!header)
                out += breaking ? "breaking changes\n" : "compatible changes\n";
            header = true;
            char attr[16] = "-";
            // "0x" and eight digits make 10 characters, the width the column is padded to below.
            if (c.attr)
                std::snprintf(attr, sizeof attr, "0x%08x", *c.attr);
            out += "  " + pad(component_text(c), comp_w) + "  " +
                   pad(cid_text(c), cid_w) + "  " +
                   pad(attr, 10) + "  " + pad(change_kind_name(c.kind), kind_w) + "  " +
                   value_text(c.old_value) + " -> " + value_text(c.new_value) + "\n";
        }
    }
    // Written even without changes, when it holds just the total row with two zeros.
    out += "summary\n";
    auto counts = [](const Counts &n) {
        return std::to_string(n.breaking) + " breaking, " + std::to_string(n.compatible) +
               " compatible\n";
    };
    for (const auto &[c, n] : summary.components)
        out += "  " + pad(component_text(*c), comp_w) + "  " + counts(n);
    out += "  " + pad("total", comp_w) + "  " + counts(summary.total);
}

void write_json(const Arguments &args, const std::vector<Change> &changes, const Summary &summary,
                std::string &out)
{
    JsonWriter json(out);
    auto component = [&](const Change &c) {
        json.key("component");
        json.string(c.name);
        json.key("number");
        json.number(c.number);
    };
    // Takes optionals of strings and of numbers; if constexpr compiles only the writer call that
    // fits the type.
    auto optional_member = [&](std::string_view key, const auto &value) {
        if (!value)
            return;
        json.key(key);
        if constexpr (std::is_same_v<std::decay_t<decltype(*value)>, std::string>)
            json.string(*value);
        else
            json.number(*value);
    };
    auto counts = [&](const Counts &n) {
        json.key("breaking");
        json.number(n.breaking);
        json.key("compatible");
        json.number(n.compatible);
    };
    json.begin_object();
    json.key("old");
    json.string(args.positionals[0]);
    json.key("new");
    json.string(args.positionals[1]);
    // Both arrays are written even when empty, unlike the headings of the text report.
    for (bool breaking : {true, false}) {
        json.key(breaking ? "breaking" : "compatible");
        json.begin_array();
        for (const Change &c : changes) {
            if (is_breaking(c.kind) != breaking)
                continue;
            json.begin_object();
            component(c);
            // Members that do not apply, or a value that is not there, are left out.
            optional_member("cid", c.cid);
            if (c.other_cids) {
                json.key("other_cids");
                json.boolean(true);
            }
            // Formatted here as a hexadecimal string, since optional_member would write the
            // attribute as a decimal number.
            if (c.attr) {
                char attr[16];
                std::snprintf(attr, sizeof attr, "0x%08x", *c.attr);
                json.key("attr");
                json.string(attr);
            }
            json.key("kind");
            json.string(change_kind_name(c.kind));
            optional_member("old", c.old_value);
            optional_member("new", c.new_value);
            json.end_object();
        }
        json.end_array();
    }
    json.key("summary");
    json.begin_array();
    for (const auto &[c, n] : summary.components) {
        json.begin_object();
        component(*c);
        counts(n);
        json.end_object();
    }
    json.end_array();
    json.key("total");
    json.begin_object();
    counts(summary.total);
    json.end_object();
    json.end_object();
}

} // namespace

// Returns 1 if any change is breaking, otherwise 0. Needs two positionals in args, the old library
// and then the new one.
int run_diff(const Arguments &args, std::string &out)
{
    try {
        const LibraryOperand libraries[] = {{"OLD", args.positionals[0]}, {"NEW", args.positionals[1]}};
        std::vector<CatalogueImage> images = read_library_images(libraries);
        // Declared outside the block so that the changes outlive the quiet period, which ends
        // before any report is written.
        std::vector<Change> changes;
        {
            const QuietLookups quiet;
            changes = diff_catalogues(images[0], images[1]);
        }
        Summary summary = summarise(changes);
        // The page is written in addition to the text or JSON report, not in place of it.
        if (auto html = args.option("html"))
            write_file_whole(std::string(*html),
                             diff_page(args.positionals[0], args.positionals[1], images[1], changes, summary),
                             quoted("--html", *html));
        if (args.flag("json"))
            write_json(args, changes, summary, out);
        else
            write_text(changes, summary, out);
        return summary.total.breaking > 0 ? 1 : 0;
    } catch (const std::bad_alloc &) {
        // Status 1 would read as "breaking".
        out.clear();
        // What was already put in `out` is dropped first, so no partial report is left beside the
        // error.
        throw UsageError{"out of memory"};
    }
}

} // namespace cmdpaths_tool
