// SPDX-License-Identifier: Apache-2.0
#include "path_index.h"

#include "cmd_paths_index.h"
#include "cmd_paths_index_build.h"

#include <algorithm>
#include <string>

namespace cmdpaths_gen {
namespace {

// The entry record's path kind of each index kind: yes, no, readonly, cli.
constexpr std::array<PathKind, 4> record_kind = {yes, no, ro, cli};
// Indexed by index kind like record_kind, so both arrays must keep the same order. The names go
// only into the comments of the generated source.
constexpr const char *kind_name[] = {"yes", "no", "readonly", "cli"};

// Appends w[from] onwards, eight numbers a row; each number ends with a comma, so rows can follow
// one another or a literal written before them. With 10 words and from = 1, the rows hold words 1
// to 8 and word 9.
void append_words(std::string &s, const std::vector<uint32_t> &w, std::size_t from)
{
    for (std::size_t i = from; i < w.size(); i += 8) {
        s += "    ";
        for (std::size_t j = i; j < std::min(w.size(), i + 8); ++j)
            s += std::to_string(w[j]) + (j + 1 < std::min(w.size(), i + 8) ? ", " : ",\n");
    }
}

} // namespace

// An entry is identified by its position p in the unit's table, and a path that it lacks adds
// nothing, so a kind's list can be shorter than the table. The hash takes the index kind k, not
// the PathKind, and a probe must use the same number.
UnitPaths unit_paths(const UnitTables &t)
{
    UnitPaths u;
    u.number = t.number;
    u.entries = static_cast<uint32_t>(t.entries.size());
    u.pool_size = t.path_pool.size;
    for (uint32_t p = 0; p < t.entries.size(); ++p)
        for (uint32_t k = 0; k < 4; ++k)
            if (const auto &full = t.entries[p].full[record_kind[k]])
                u.kinds[k].push_back({cmd_index_path_hash(k, full->data(), full->size()), p});
    return u;
}

// Merges the paths of all units kind by kind, lets cmd_index_build lay them out, and prints the
// resulting header and words as two arrays.
std::string emit_path_index(const Registry &registry, std::vector<UnitPaths> units)
{
    uint32_t longest = 0;
    std::array<std::vector<cmd_index_build::PathOf>, 4> paths;
    std::vector<uint32_t> pool_sizes;
    for (const auto &u : units) {
        longest = std::max(longest, u.entries);
        if (u.number < 1 || static_cast<std::size_t>(u.number) > registry.components.size())
            continue;
        // The index stores components from 0: component 3 becomes index 2.
        const auto comp_idx = static_cast<uint32_t>(u.number - 1);
        // Grows only as far as the highest component seen, so units may come in any order. If unit
        // 3 comes before unit 1, the list first becomes {0, 0, size of 3}, then slot 0 is filled;
        // a component without a unit below the highest keeps 0.
        if (pool_sizes.size() <= comp_idx)
            pool_sizes.resize(comp_idx + 1, 0);
        pool_sizes[comp_idx] = u.pool_size;
        for (uint32_t k = 0; k < 4; ++k)
            for (const auto &p : u.kinds[k])
                paths[k].push_back({p.hash, comp_idx, p.entry});
    }
    const cmd_index_build::PathIndex index = cmd_index_build::path_index(paths, longest, pool_sizes);
    const std::vector<uint32_t> &header = index.header, &words = index.words;
    std::string tables;
    for (uint32_t k = 0; k < 4; ++k)
        if (header[4 + 2 * k] != 0)
            tables += "//   " + std::string(kind_name[k]) + ": " + std::to_string(paths[k].size()) + " paths in " +
                      std::to_string(header[4 + 2 * k]) + " buckets from word " + std::to_string(header[3 + 2 * k]) +
                      "\n";
    // Header word 11 follows the three leading words and four pairs of first word and bucket
    // count.
    if (header[0] == 1)
        tables += "//   path pool sizes by component index from word " + std::to_string(header[11]) + "\n";

    std::string s = "\n// The path index: one hash table of buckets per path kind, laid out as\n"
                    "// cmd_paths_index.h describes.\n"
                    "extern \"C\" {\n"
                    "[[gnu::visibility(\"hidden\")]] extern const uint32_t cmdpaths_path_index[];\n"
                    "[[gnu::visibility(\"hidden\")]] extern const uint32_t cmdpaths_path_words[];\n\n";
    s += "// Usable (1), the bits of the entry and the component fields of a word,\n"
         "// then the first word and the bucket count of each kind: yes, no,\n"
         "// readonly, cli; the first word and the count of the pool sizes.\n"
         "constexpr uint32_t cmdpaths_path_index[] = {\n";
    append_words(s, header, 0);
    s += "};\n\n";
    s += "// For each kind the bucket starts, then the path words: from the low bit\n"
         "// up the entry position, the component index and the low bits of the\n"
         "// path's hash.\n" + tables +
         "constexpr uint32_t cmdpaths_path_words[] = {\n    0, // used by no kind\n";
    // Word 0 is already printed as the literal above, so printing resumes at index 1 and the
    // positions in the header still match.
    append_words(s, words, 1);
    s += "};\n\n}\n";
    return s;
}

} // namespace cmdpaths_gen
