// Messages as a person reads them on a terminal or in a log: the message
// line, then the source line it points at with a caret under the column,
// coloured like the compilers people know when colour is on.
#pragma once

#include "diagnostics.h"
#include "sources.h"

#include <optional>
#include <string>
#include <string_view>

namespace cmdpaths_gen {

enum class ColourMode { never, always, auto_ };

// The mode that a --color value names, or nothing for any other value.
std::optional<ColourMode> colour_mode(std::string_view value);

// Whether messages written to `fd` are coloured: always, never, or under
// auto when `fd` is a terminal, NO_COLOR is unset or empty and TERM is not
// "dumb".
bool use_colour(ColourMode mode, int fd);

// The message line as format() gives it (with colour codes when `colour`),
// then, when the source line is known, that line and the caret under the
// column; every line ends with '\n'.
std::string render(const Diagnostic &d, const Sources &sources, bool colour);

} // namespace cmdpaths_gen
