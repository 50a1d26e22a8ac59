// SPDX-License-Identifier: Apache-2.0
#include "path_index.h"

#include "cmd_paths_index.h"

#include <algorithm>
#include <bit>
#include <string>

namespace cmdpaths_gen {
namespace {

// The entry record's path kind of each index kind: yes, no, readonly, cli.
constexpr std::array<PathKind, 4> record_kind = {yes, no, ro, cli};
constexpr const char *kind_name[] = {"yes", "no", "readonly", "cli"};

// A bucket for every three paths: 4 bytes a path word and 4 a bucket start
// make 5.3 bytes a path, and a lookup reads three words on average.
uint32_t bucket_count(std::size_t paths)
{
    // The division rounds up: 1 path gives 1 bucket, 3 give 1 and 4 give 2. No paths give 0
    // buckets, which emit_path_index takes to mean that the kind has no table.
    return static_cast<uint32_t>((paths + 2) / 3);
}

// Prints the words from index `from` on, eight to a line. The last word of a line is followed by a
// comma and a newline, even at the end of the vector, since a C++ initializer list may end in a
// comma.
void append_words(std::string &s, const std::vector<uint32_t> &w, std::size_t from)
{
    for (std::size_t i = from; i < w.size(); i += 8) {
        s += "    ";
        for (std::size_t j = i; j < std::min(w.size(), i + 8); ++j)
            s += std::to_string(w[j]) + (j + 1 < std::min(w.size(), i + 8) ? ", " : ",\n");
    }
}

} // namespace

// Reduces one unit's tables to what emit_path_index needs. The index kind k is part of the hash,
// and record_kind turns it into the position in the entry's `full` array. An entry without a path
// of some kind adds nothing to that kind.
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

std::string emit_path_index(const Registry &registry, std::vector<UnitPaths> units)
{
    std::sort(units.begin(), units.end(), [](const UnitPaths &a, const UnitPaths &b) { return a.number < b.number; });
    // `longest` and `last_comp` set the widths of two fields in a path word, so they must cover
    // all units before the first word is built.
    uint32_t longest = 0, last_comp = 0;
    std::array<std::size_t, 4> paths{};
    for (const auto &u : units) {
        longest = std::max(longest, u.entries);
        for (uint32_t k = 0; k < 4; ++k) {
            paths[k] += u.kinds[k].size();
            if (!u.kinds[k].empty())
                last_comp = std::max(last_comp, static_cast<uint32_t>(u.number - 1));
        }
    }
    // Entry positions run from 0 to longest - 1, so they fit. With 300 entries and a last
    // component index of 40 the fields take 9 and 6 bits, which leaves 17 for the hash.
    const uint32_t entry_bits = static_cast<uint32_t>(std::bit_width(longest));
    const uint32_t comp_bits = static_cast<uint32_t>(std::bit_width(last_comp));
    // Fields too wide for a path word: no index, and the lookup scans.
    const bool usable = entry_bits + comp_bits <= 32;
    const uint32_t hash_bits = usable ? 32 - entry_bits - comp_bits : 0;

    std::vector<uint32_t> header = {usable ? 1u : 0u, entry_bits, comp_bits};
    // Word 0 is a filler, so that a first word of 0 in the header can stand for a kind without a
    // table.
    std::vector<uint32_t> words = {0};
    std::string tables;
    for (uint32_t k = 0; k < 4; ++k) {
        const uint32_t buckets = usable ? bucket_count(paths[k]) : 0;
        header.push_back(buckets ? static_cast<uint32_t>(words.size()) : 0);
        header.push_back(buckets);
        if (buckets == 0)
            continue;
        // Each path's word in its bucket; the words of a bucket in ascending
        // order, which keeps the entries of one path in (component, entry)
        // order.
        std::vector<std::vector<uint32_t>> bucket(buckets);
        for (const auto &u : units) {
            if (u.number < 1 || static_cast<std::size_t>(u.number) > registry.components.size())
                continue;
            for (const auto &p : u.kinds[k]) {
                // With no bits left for the hash the tag is 0. The test also avoids shifting a
                // 32-bit value by 32 below, which C++ leaves undefined.
                const uint32_t tag = hash_bits ? static_cast<uint32_t>(p.hash) & ((1u << hash_bits) - 1) : 0;
                bucket[cmd_index_path_bucket(p.hash, buckets)].push_back(
                    (hash_bits ? tag << (entry_bits + comp_bits) : 0) |
                    static_cast<uint32_t>(u.number - 1) << entry_bits | p.entry);
            }
        }
        const std::size_t first = words.size();
        // Bucket starts count from the first path word of this kind, not from word 0. Bucket sizes
        // 2, 0 and 1 give the starts 0, 2, 2 and the closing 3, so bucket b ends where b + 1
        // starts and an empty one needs no special case.
        uint32_t start = 0;
        for (auto &b : bucket) {
            std::sort(b.begin(), b.end());
            words.push_back(start);
            start += static_cast<uint32_t>(b.size());
        }
        words.push_back(start);
        for (const auto &b : bucket)
            words.insert(words.end(), b.begin(), b.end());
        tables += "//   " + std::string(kind_name[k]) + ": " + std::to_string(paths[k]) + " paths in " +
                  std::to_string(buckets) + " buckets from word " + std::to_string(first) + "\n";
    }

    // The pool sizes by component index, so that a lookup compares words
    // without reading past a pool.
    if (usable) {
        // The three leading words and two for each of the four kinds fill header[0] to header[10],
        // so this start lands in header[11]. A component without a unit keeps the size 0.
        header.push_back(static_cast<uint32_t>(words.size()));
        header.push_back(last_comp + 1);
        std::vector<uint32_t> sizes(last_comp + 1, 0);
        for (const auto &u : units)
            if (u.number >= 1 && static_cast<uint32_t>(u.number - 1) <= last_comp)
                sizes[static_cast<std::size_t>(u.number - 1)] = u.pool_size;
        words.insert(words.end(), sizes.begin(), sizes.end());
        tables += "//   path pool sizes by component index from word " + std::to_string(header[11]) + "\n";
    } else {
        // Keeps the header at 13 words in the unusable case too.
        header.insert(header.end(), {0, 0});
    }

    // The extern declarations must precede the definitions in the generated source: a constexpr
    // array at namespace scope would otherwise have internal linkage and be out of reach for other
    // sources.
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
    append_words(s, words, 1);
    s += "};\n\n}\n";
    return s;
}

} // namespace cmdpaths_gen
