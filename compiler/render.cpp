#include "render.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace cmdpaths_gen {
namespace {

// The escapes that GCC uses, so that terminals and log viewers treat both
// alike: bold place, red errors, magenta warnings.
constexpr std::string_view bold = "\033[01m\033[K", red = "\033[01;31m\033[K",
                           magenta = "\033[01;35m\033[K", reset = "\033[m\033[K";

constexpr int tab_stop = 8;
constexpr std::size_t widest = 160; // columns of a source line shown whole
constexpr std::size_t before_caret = 60; // columns kept left of the caret in a longer one

// A source line as shown, one text for each column.
using Cells = std::vector<std::string>;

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

// The line as columns, each character one (a tab the spaces to the next tab
// stop, a control character or a broken UTF-8 byte "?"), and the column
// where the byte at `offset` (from 0) shows; past the end it is further
// right by the bytes missing.
Cells cells_of(std::string_view line, std::size_t offset, std::size_t &caret)
{
    Cells cells;
    caret = std::string_view::npos;
    for (std::size_t i = 0; i < line.size();) {
        const auto c = static_cast<unsigned char>(line[i]);
        const std::size_t sequence = c < 0x80 ? 0 : utf8_length(line.substr(i));
        const std::size_t n = sequence ? sequence : 1;
        if (offset >= i && offset < i + n)
            caret = cells.size();
        if (c == '\t') {
            do
                cells.emplace_back(" ");
            while (cells.size() % tab_stop != 0);
        } else if (c < 0x20 || c == 0x7f || (c >= 0x80 && !sequence)) {
            cells.emplace_back("?");
        } else {
            cells.emplace_back(line.substr(i, n));
        }
        i += n;
    }
    if (caret == std::string_view::npos)
        caret = cells.size() + (offset - line.size());
    return cells;
}

std::string spaces(std::size_t n) { return std::string(n, ' '); }

// The source line and the caret line under it, with GCC's gutter of line
// numbers; a long line is cut to a window around the caret.
std::string excerpt(std::string_view line, int line_number, int column, std::string_view colour_on,
                    std::string_view colour_off)
{
    if (line_number == 1 && line.substr(0, 3) == "\xef\xbb\xbf")
        line.remove_prefix(3); // the parser skips a byte order mark without counting it
    std::size_t caret = 0;
    const Cells cells = cells_of(line, static_cast<std::size_t>(column > 0 ? column - 1 : 0), caret);
    std::size_t first = 0, last = cells.size();
    if (std::max(cells.size(), caret + 1) > widest) {
        first = caret > before_caret ? caret - before_caret : 0;
        last = std::min(cells.size(), first + widest - 6);
    }
    std::string shown = first > 0 ? "..." : "";
    for (std::size_t i = first; i < last; ++i)
        shown += cells[i];
    if (last < cells.size())
        shown += "...";
    const std::size_t at = caret - first + (first > 0 ? 3 : 0);

    std::string number = std::to_string(line_number);
    const std::size_t gutter = std::max<std::size_t>(number.size(), 4) + 1;
    std::string s = spaces(gutter - number.size()) + number + " | " + shown + "\n";
    s += spaces(gutter) + " | " + spaces(at) + std::string(colour_on) + "^" + std::string(colour_off) + "\n";
    return s;
}

} // namespace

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

std::string render(const Diagnostic &d, const Sources &sources, bool colour)
{
    if (!colour) {
        std::string s = format(d) + "\n";
        if (d.where.line > 0)
            if (auto line = sources.line(d.where.file, d.where.line))
                s += excerpt(*line, d.where.line, d.where.column, "", "");
        return s;
    }
    const std::string_view severity = d.severity == Severity::error ? red : magenta;
    std::string s = std::string(bold) + d.where.file + ':';
    if (d.where.line > 0)
        s += std::to_string(d.where.line) + ':' + std::to_string(d.where.column) + ':';
    s += std::string(reset) + ' ' + std::string(severity) +
         (d.severity == Severity::error ? "error: " : "warning: ") + std::string(reset) + d.text + "\n";
    if (d.where.line > 0)
        if (auto line = sources.line(d.where.file, d.where.line))
            s += excerpt(*line, d.where.line, d.where.column, severity, reset);
    return s;
}

} // namespace cmdpaths_gen
