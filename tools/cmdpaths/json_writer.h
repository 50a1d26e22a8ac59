/* SPDX-License-Identifier: Apache-2.0 */
// A small JSON writer for the tool's --json output: objects, arrays,
// strings, integers, truth values and null, appended to a string.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cmdpaths_tool {

class JsonWriter {
public:
    explicit JsonWriter(std::string &out) : out_(out) {}

    void begin_object() { open('{'); }
    void end_object() { close('}'); }
    void begin_array() { open('['); }
    void end_array() { close(']'); }
    // The key of the next value inside an object.
    void key(std::string_view name);
    void string(std::string_view text);
    void number(int64_t value);
    void boolean(bool value);
    void null();

private:
    void separate();
    void open(char bracket);
    void close(char bracket);

    std::string &out_;
    std::vector<bool> has_items_; // one per open object or array
    bool after_key_ = false;
};

// `text` as a JSON string literal. Valid UTF-8 passes as it is; a byte that
// is not part of a valid sequence becomes \u00XX, its Latin-1 reading.
std::string json_quote(std::string_view text);

// The length of the valid UTF-8 sequence at the start of `s`, or 0.
std::size_t utf8_sequence(std::string_view s);

} // namespace cmdpaths_tool
