// SPDX-License-Identifier: Apache-2.0
#include "diagnostics.h"

#include <cstdio>

namespace cmdpaths_gen {

void Diagnostics::error(const Position &where, std::string text)
{
    // The count rises before the test, so a message past the limit is dropped but still counted:
    // with a limit of 2, the third error makes errors_ 3 while all_ keeps two.
    if (keeps(++errors_))
        all_.push_back({Severity::error, where, std::move(text)});
}

void Diagnostics::warning(const Position &where, std::string text)
{
    if (keeps(++warnings_))
        all_.push_back({Severity::warning, where, std::move(text)});
}

std::string format(const Diagnostic &d)
{
    std::string s = d.where.file;
    if (d.where.line > 0)
        s += ':' + std::to_string(d.where.line) + ':' + std::to_string(d.where.column);
    s += d.severity == Severity::error ? ": error: " : ": warning: ";
    s += d.text;
    return s;
}

std::string in_quotes(std::string_view text)
{
    // Long texts are cut: the message has to stay readable.
    constexpr std::size_t shown = 80;
    std::string s = "\"";
    for (std::size_t i = 0; i < text.size() && i < shown; ++i) {
        // Where plain char is signed, byte 0xe9 would reach %02x as a negative int and print as
        // ffffffe9; unsigned, it gives \xe9.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            s += '\\';
            s += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7f) {
            s += static_cast<char>(c);
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02x", c);
            s += esc;
        }
    }
    // The cut counts bytes of the input, not of the output: 80 escaped bytes still take 320
    // characters.
    if (text.size() > shown)
        s += "...";
    return s + '"';
}

} // namespace cmdpaths_gen
