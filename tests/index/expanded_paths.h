/* SPDX-License-Identifier: Apache-2.0 */
// The expanded paths of a catalogue, by the definition rather than by the
// library's code: full(k) = prefix(full(parent), depth) followed by the tail,
// where prefix(s, d) is s up to, not including, its (d + 1)-th '/'.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cmd_paths_types.h"

namespace index_test {

// Kinds as cmdpaths_find_path numbers them: 0 yes, 1 no, 2 readonly, 3 cli.
struct PathRef {
    uint32_t off;
    int32_t depth, parent;
};
inline PathRef path_ref(const cmd_path_entry &e, int32_t kind) {
    switch (kind) {
    case 0: return {e.yes_off, e.yes_depth, e.yes_parent};
    case 1: return {e.no_off, e.no_depth, e.no_parent};
    case 2: return {e.ro_off, e.ro_depth, e.ro_parent};
    default: return {e.cli_off, e.cli_depth, e.cli_parent};
    }
}

inline std::string prefix(const std::string &s, int32_t d) {
    int32_t slashes = 0;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] == '/' && ++slashes > d) return s.substr(0, i);
    return s;
}

// The paths of `kind` of a table's entries up to its terminator; none for
// an entry without one.
inline std::vector<std::optional<std::string>> expand(const comp_info_def &comp, int32_t kind) {
    std::vector<std::optional<std::string>> full;
    for (int32_t k = 0; comp.entries && comp.entries[k].entry_num != 0; ++k) {
        const PathRef r = path_ref(comp.entries[k], kind);
        full.emplace_back();
        if (r.off == 0) continue;
        full[k] = (r.depth > 0 ? prefix(full[r.parent].value_or(""), r.depth) : "") + (comp.path_pool + r.off);
    }
    return full;
}

// The paths one byte off `p`: each of its first, middle and last bytes
// changed, its first or last byte cut, a byte added at either end.
inline std::vector<std::string> one_byte_off(const std::string &p) {
    std::vector<std::string> v;
    for (std::size_t i : {std::size_t{0}, p.size() / 2, p.size() - 1}) {
        std::string q = p;
        q[i] = char(q[i] ^ 0x01);
        v.push_back(q);
    }
    v.push_back(p.substr(0, p.size() - 1));
    v.push_back(p.substr(1));
    v.push_back(p + "/");
    v.push_back(p + "x");
    v.push_back("/" + p);
    return v;
}

} // namespace index_test
