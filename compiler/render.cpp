// SPDX-License-Identifier: Apache-2.0
#include "render.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace cmdpaths_gen {
namespace {

// The escapes that GCC uses, so that terminals and log viewers treat both
// alike: bold place, red errors, magenta warnings.
constexpr std::string_view bold = "\033[01m\033[K", red = "\033[01;31m\033[K",
                           magenta = "\033[01;35m\033[K", reset = "\033[m\033[K";

constexpr std::size_t tab_stop = 8;
constexpr std::size_t widest = 160; // columns of a source line shown whole
constexpr std::size_t before_caret = 60; // columns kept left of the caret in a longer one

// Length of the UTF-8 sequence at the start of `s`, or 0 if none is there.
std::size_t utf8_length(std::string_view s)
{
    const auto b = static_cast<unsigned char>(s[0]);
    const std::size_t n = b >= 0xf0 && b <= 0xf4 ? 4 : b >= 0xe0 && b < 0xf0 ? 3 : b >= 0xc2 && b < 0xe0 ? 2 : 0;
    if (n == 0 || n > s.size())
        return 0;
    for (std::size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xc0) != 0x80)
            return 0;
    return n;
}

// One character of a line as shown: a tab takes the columns up to the next
// tab stop, anything else one column (a control character or a byte that is
// no UTF-8 shows as "?").
struct Shown {
    std::size_t at, bytes;     // in the line
    std::size_t column, width; // from 0
};

// Calls `fn` with each character from byte `at` on, the first byte of a
// character whose column is `column`, until `fn` returns false.
template <typename Fn> void walk(std::string_view line, std::size_t at, std::size_t column, Fn fn)
{
    while (at < line.size()) {
        const auto c = static_cast<unsigned char>(line[at]);
        const std::size_t sequence = c < 0x80 ? 0 : utf8_length(line.substr(at));
        const Shown ch{at, sequence ? sequence : 1, column, c == '\t' ? tab_stop - column % tab_stop : 1};
        if (!fn(ch))
            return;
        at += ch.bytes;
        column += ch.width;
    }
}

// Appends what the columns [from, to) of `ch` show.
void show(std::string &out, std::string_view line, const Shown &ch, std::size_t from, std::size_t to)
{
    const auto c = static_cast<unsigned char>(line[ch.at]);
    if (c == '\t')
        out.append(to - from, ' ');
    else if (c < 0x20 || c == 0x7f || (c >= 0x80 && ch.bytes == 1))
        out += '?';
    else
        out += line.substr(ch.at, ch.bytes);
}

std::string spaces(std::size_t n) { return std::string(n, ' '); }

using Marks = std::vector<std::pair<std::size_t, std::size_t>>;

// The first byte and the column of a character about every `spacing` bytes.
Marks marks_of(std::string_view line)
{
    constexpr std::size_t spacing = 256;
    Marks marks{{0, 0}};
    if (line.size() > 4 * spacing)
        walk(line, 0, 0, [&](const Shown &ch) {
            if (ch.at >= marks.back().first + spacing)
                marks.emplace_back(ch.at, ch.column);
            return true;
        });
    return marks;
}

// The last mark at or before byte `at`.
std::pair<std::size_t, std::size_t> mark_by_byte(const Marks &marks, std::size_t at)
{
    return *std::prev(std::upper_bound(marks.begin(), marks.end(), at,
                                       [](std::size_t v, const auto &m) { return v < m.first; }));
}

// The last mark at or before `column`.
std::pair<std::size_t, std::size_t> mark_by_column(const Marks &marks, std::size_t column)
{
    return *std::prev(std::upper_bound(marks.begin(), marks.end(), column,
                                       [](std::size_t v, const auto &m) { return v < m.second; }));
}

} // namespace

Renderer::Renderer(const Sources &sources, bool colour) : sources_(sources), colour_(colour) {}

// The source line and the caret line under it, with GCC's gutter of line
// numbers; a long line is cut to a window around the caret, and only the
// window and the bytes up to the nearest mark before it are read.
std::string Renderer::excerpt(const Diagnostic &d, std::string_view line, std::string_view colour_on,
                              std::string_view colour_off)
{
    if (d.where.line == 1 && line.substr(0, 3) == "\xef\xbb\xbf")
        line.remove_prefix(3); // the parser skips a byte order mark without counting it
    auto known = marks_.find({d.where.file, d.where.line});
    if (known == marks_.end())
        known = marks_.emplace(std::pair(d.where.file, d.where.line), marks_of(line)).first;
    const Marks &marks = known->second;
    const auto offset = static_cast<std::size_t>(d.where.column > 0 ? d.where.column - 1 : 0);

    // The caret's column: that of the character holding the byte at
    // `offset`, or past the end further right by the bytes missing.
    std::size_t caret = 0;
    {
        const auto mark = mark_by_byte(marks, offset);
        std::size_t at = mark.first, column = mark.second;
        bool found = false;
        walk(line, at, column, [&](const Shown &ch) {
            found = offset < ch.at + ch.bytes;
            at = ch.at + ch.bytes;
            column = found ? ch.column : ch.column + ch.width;
            return !found;
        });
        caret = found ? column : column + (offset - at);
    }
    bool wide = caret + 1 > widest;
    walk(line, 0, 0, [&](const Shown &ch) {
        wide = wide || ch.column + ch.width > widest;
        return !wide;
    });
    std::size_t first = 0, last = std::string_view::npos;
    if (wide) {
        first = caret > before_caret ? caret - before_caret : 0;
        last = first + widest - 6;
    }
    std::string shown = first > 0 ? "..." : "";
    bool more = false; // columns after the window
    const auto [at, column] = mark_by_column(marks, first);
    walk(line, at, column, [&](const Shown &ch) {
        more = ch.column + ch.width > last;
        if (ch.column + ch.width > first && ch.column < last)
            show(shown, line, ch, std::max(ch.column, first), std::min(ch.column + ch.width, last));
        return !more;
    });
    if (more)
        shown += "...";
    const std::size_t caret_at = caret - first + (first > 0 ? 3 : 0);

    const std::string number = std::to_string(d.where.line);
    const std::size_t gutter = std::max<std::size_t>(number.size(), 4) + 1;
    std::string s = spaces(gutter - number.size()) + number + " | " + shown + "\n";
    s += spaces(gutter) + " | " + spaces(caret_at) + std::string(colour_on) + "^" + std::string(colour_off) + "\n";
    return s;
}

std::string Renderer::render(const Diagnostic &d)
{
    const auto line = d.where.line > 0 ? sources_.line(d.where.file, d.where.line) : std::nullopt;
    if (!colour_)
        return format(d) + "\n" + (line ? excerpt(d, *line, "", "") : "");
    const std::string_view severity = d.severity == Severity::error ? red : magenta;
    std::string s = std::string(bold) + d.where.file + ':';
    if (d.where.line > 0)
        s += std::to_string(d.where.line) + ':' + std::to_string(d.where.column) + ':';
    s += std::string(reset) + ' ' + std::string(severity) +
         (d.severity == Severity::error ? "error: " : "warning: ") + std::string(reset) + d.text + "\n";
    return s + (line ? excerpt(d, *line, severity, reset) : "");
}

std::optional<ColourMode> colour_mode(std::string_view value)
{
    if (value == "never") return ColourMode::never;
    if (value == "always") return ColourMode::always;
    if (value == "auto") return ColourMode::auto_;
    return std::nullopt;
}

bool use_colour(ColourMode mode, int fd)
{
    if (mode != ColourMode::auto_)
        return mode == ColourMode::always;
    const char *no_colour = std::getenv("NO_COLOR");
    const char *term = std::getenv("TERM");
    return (!no_colour || !*no_colour) && !(term && std::strcmp(term, "dumb") == 0) && ::isatty(fd) == 1;
}

} // namespace cmdpaths_gen
