// SPDX-License-Identifier: Apache-2.0
#include "json_writer.h"

#include <cstdio>

namespace cmdpaths_tool {

// Builds JSON text by appending to the caller's string, with commas and colons placed from a small
// state. The value methods, key() and open() call separate() before writing, which decides on a
// comma from the innermost open bracket and from whether a key was just written. Strings and keys
// pass through json_quote(), which relies on utf8_sequence() to tell valid text from stray bytes;
// the latter needs at least one byte of input.
std::size_t utf8_sequence(std::string_view s)
{
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char lead = byte(0);
    std::size_t length;
    unsigned char lo = 0x80, hi = 0xBF; // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            lo = 0xA0; // overlong
        if (lead == 0xED)
            hi = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            lo = 0x90; // overlong
        if (lead == 0xF4)
            hi = 0x8F; // beyond U+10FFFF
    } else {
        return 0;
    }
    // The length is tested first, so a sequence cut off at the end of the text gives 0 without
    // reading past it.
    if (s.size() < length || byte(1) < lo || byte(1) > hi)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return length;
}

std::string json_quote(std::string_view text)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x80) {
            out += static_cast<char>(c);
        } else if (std::size_t n = c >= 0x80 ? utf8_sequence(text.substr(i)) : 0; n > 0) {
            out += text.substr(i, n);
            i += n;
            continue;
        } else {
            char escape[7];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        }
        ++i;
    }
    out += '"';
    return out;
}

void JsonWriter::separate()
{
    // A value right after its key takes no comma. For {"a":1,"b":2} the key "a" marks the object
    // as having items, 1 only clears after_key_, and the key "b" then finds the mark and writes
    // the comma.
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (!has_items_.empty()) {
        if (has_items_.back())
            out_ += ',';
        has_items_.back() = true;
    }
}

void JsonWriter::open(char bracket)
{
    // Must come before the push, so that the comma and the mark go to the enclosing bracket.
    separate();
    out_ += bracket;
    has_items_.push_back(false);
}

void JsonWriter::close(char bracket)
{
    // Needs a matching open(), as popping an empty vector is undefined. Closing the outermost
    // bracket ends the text with a newline.
    has_items_.pop_back();
    out_ += bracket;
    if (has_items_.empty())
        out_ += '\n';
}

void JsonWriter::key(std::string_view name)
{
    separate();
    out_ += json_quote(name);
    out_ += ':';
    after_key_ = true;
}

void JsonWriter::string(std::string_view text)
{
    separate();
    out_ += json_quote(text);
}

void JsonWriter::number(int64_t value)
{
    separate();
    out_ += std::to_string(value);
}

void JsonWriter::boolean(bool value)
{
    separate();
    out_ += value ? "true" : "false";
}

void JsonWriter::null()
{
    separate();
    out_ += "null";
}

} // namespace cmdpaths_tool
