/* SPDX-License-Identifier: Apache-2.0 */
// Text from a file or a command line as it may stand in a one-line message
// on a terminal: every byte other than printable ASCII, and the backslash
// that starts an escape, written \xNN. Every text output of the tools
// escapes so; --json output escapes by its own rules instead.
#pragma once

#include <string>
#include <string_view>

namespace cmdpaths::check {

// `text` escaped; `also` is one more character to escape (the quote that
// surrounds the text, say).
std::string printable(std::string_view text, char also = '\0');

} // namespace cmdpaths::check
