/* SPDX-License-Identifier: Apache-2.0 */
// Texts of the tables as the browser pages show them, and the writing of
// those pages: every text is data, escaped for the place it goes, and a
// page or a site is put in place whole or not at all.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cmdpaths_tool {

// `bytes` as valid UTF-8 with no control character: valid sequences pass;
// a control byte, DEL and a byte outside a valid sequence are written \xNN.
std::string display_text(std::string_view bytes);

// `text` (UTF-8) with & < > " ' written as character references, for an
// element's content or a quoted attribute value.
std::string html_escape(std::string_view text);

// display_text(), escaped for HTML.
inline std::string html_text(std::string_view bytes) { return html_escape(display_text(bytes)); }

// A JSON text made safe inside a script file or element: '<' (so no
// "</script>" or "<!--"), U+2028 and U+2029 written as \u escapes, which
// JSON writes only inside strings.
std::string script_safe_json(std::string_view json);

// The start of a page up to its <body>: the character set, `title` (UTF-8,
// escaped here), a policy that lets the page load nothing from outside its
// folder, and `head` (the style sheet, already HTML) in the <head>.
// `inline_style` allows a <style> element in place of a style sheet file.
std::string page_start(std::string_view title, std::string_view head, bool inline_style = false);
inline constexpr std::string_view page_end = "</body>\n</html>\n";

// The common part of two texts at both ends, in bytes, never inside a UTF-8
// sequence: what a side-by-side view leaves unmarked.
struct CommonEnds {
    std::size_t prefix = 0, suffix = 0;
};
CommonEnds common_ends(std::string_view a, std::string_view b);

// Writes `content` to `path` through a temporary file beside it, renamed
// over `path` once whole. Throws UsageError naming `what` on failure; the
// temporary file is removed.
void write_file_whole(const std::string &path, std::string_view content, std::string_view what);

// `path` without the '/' at its end ("site/" is the folder "site").
std::string without_trailing_slashes(std::string path);

// One file of a folder: its name (no '/') and content.
using FolderFile = std::pair<std::string, std::string>;

// The name of the mark file that a folder written by write_folder_whole()
// holds, and by which a later run knows that it may replace the folder.
inline constexpr std::string_view folder_mark = ".cmdpaths-html";

// Refuses (UsageError naming `what`) a `folder` that write_folder_whole()
// may not replace: a file, or a folder that is neither empty nor marked.
void check_replaceable_folder(const std::string &folder, std::string_view what);

// Writes `files` and the mark into a new folder beside `folder` and puts it
// in place of `folder` at once (the old folder, if any, is then removed).
// Throws UsageError naming `what`; nothing is left behind on failure.
void write_folder_whole(const std::string &folder, const std::vector<FolderFile> &files,
                        std::string_view what);

} // namespace cmdpaths_tool
