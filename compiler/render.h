/* SPDX-License-Identifier: Apache-2.0 */
// Messages as a person reads them on a terminal or in a log: the message
// line, then the source line it points at with a caret under the column,
// coloured like the compilers people know when colour is on.
#pragma once

#include "diagnostics.h"
#include "sources.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cmdpaths_gen {

enum class ColourMode { never, always, auto_ };

// The mode that a --color value names, or nothing for any other value.
std::optional<ColourMode> colour_mode(std::string_view value);

// Whether messages written to `fd` are coloured: always, never, or under
// auto when `fd` is a terminal, NO_COLOR is unset or empty and TERM is not
// "dumb".
bool use_colour(ColourMode mode, int fd);

// Renders the messages of a run. It keeps, for each line that it has shown,
// where its columns fall, so that a message on a long line costs what its
// excerpt shows, not the length of the line. `sources` must outlive it.
class Renderer {
public:
    Renderer(const Sources &sources, bool colour);
    Renderer(const Renderer &) = delete;
    Renderer &operator=(const Renderer &) = delete;

    // The message line as format() gives it (with colour codes when
    // colouring), then, when the source line is known, that line and the
    // caret under the column; every line ends with '\n'.
    std::string render(const Diagnostic &d);

private:
    std::string excerpt(const Diagnostic &d, std::string_view line, std::string_view colour_on,
                        std::string_view colour_off);

    const Sources &sources_;
    const bool colour_;
    // For each line shown, by file and line: the first byte and the column
    // of a character about every 256 bytes, both rising.
    std::map<std::pair<std::string, int>, std::vector<std::pair<std::size_t, std::size_t>>> marks_;
};

} // namespace cmdpaths_gen
