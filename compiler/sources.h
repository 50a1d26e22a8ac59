/* SPDX-License-Identifier: Apache-2.0 */
// The definitions files as they were read, so that a message can show the
// line it points at.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cmdpaths_gen {

class Sources {
public:
    // Keeps `text` as the content of `file`, replacing any kept before, and
    // returns the kept copy, which stays in place while this object lives.
    const std::string &keep(const std::string &file, std::string text);

    // Drops the text of `file`: no message points into it.
    void forget(const std::string &file) { texts_.erase(file); }

    // Line `n` (counted from 1, lines ending at '\n') of `file`, without
    // its line break; nothing when the file was not kept or has no such line.
    std::optional<std::string_view> line(const std::string &file, int n) const;

private:
    struct Text {
        std::string content;
        mutable std::vector<std::size_t> starts; // of each line, found on first use
    };
    std::map<std::string, Text, std::less<>> texts_;
};

} // namespace cmdpaths_gen
