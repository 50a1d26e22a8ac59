/* SPDX-License-Identifier: Apache-2.0 */
// The exports that the public header declares and the export map lets
// out, read from their texts: what a test holds the diff's list of the
// interface to, and what the diff's oracle asks each library for.
#pragma once

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace cmdpaths_test {

inline std::string file_text(const std::string &path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names that cmd_paths.h declares with CMD_PATHS_API (functions) or
// CMD_PATHS_DATA (objects), outside the macros' own definitions.
inline std::set<std::string> header_exports(const std::string &header)
{
    std::set<std::string> names;
    static const std::regex declaration(R"(^CMD_PATHS_(API|DATA)\b([^;(\[]*?)(\w+)\s*[;(\[])");
    std::istringstream in(header);
    std::string statement;
    for (std::string line; std::getline(in, line);) {
        if (statement.empty() && !line.starts_with("CMD_PATHS_API ") && !line.starts_with("CMD_PATHS_DATA "))
            continue;
        statement += line + "\n";
        std::smatch m;
        if (std::regex_search(statement, m, declaration)) {
            names.insert(m[3]);
            statement.clear();
        } else if (line.find(';') != std::string::npos) {
            names.insert("(unread declaration) " + statement);
            statement.clear();
        }
    }
    return names;
}

// The names of the export map's global part (a pattern as it stands).
inline std::set<std::string> map_exports(const std::string &map)
{
    std::set<std::string> names;
    const std::size_t global = map.find("global:"), local = map.find("local:");
    if (global == std::string::npos || local == std::string::npos || local < global)
        return {"(no global and local parts)"};
    static const std::regex name(R"(([\w*<>]+)\s*;)");
    const std::string part = map.substr(global + 7, local - global - 7);
    for (std::sregex_iterator it(part.begin(), part.end(), name), end; it != end; ++it)
        names.insert((*it)[1]);
    return names;
}

} // namespace cmdpaths_test
