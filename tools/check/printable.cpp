// SPDX-License-Identifier: Apache-2.0
#include "printable.h"

#include <cstdio>

namespace cmdpaths::check {

// Copies the text byte by byte, writing bytes outside printable ASCII, the backslash and the
// `also` character as four-character escapes, so that a newline becomes \x0a.
std::string printable(std::string_view text, char also)
{
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f && c != '\\' && c != static_cast<unsigned char>(also)) {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        }
    }
    return out;
}

} // namespace cmdpaths::check
