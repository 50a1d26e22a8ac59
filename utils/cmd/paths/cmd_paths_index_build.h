/* SPDX-License-Identifier: Apache-2.0 */
// How a unit's search index and the path index (cmd_paths_index.h) are
// built: by the catalogue compiler, which writes them into the library, and
// by the cmdpaths tool, which builds them over the tables that it reads
// from a library file. C++ only; not part of the library.
#pragma once

#include "cmd_paths_index.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace cmd_index_build {

// Open addressing over 2^bits slots: puts `value` at the first free slot
// from the home slot of `hash` on.
inline void place(std::vector<uint16_t> &table, std::size_t first, uint32_t bits, uint32_t hash, uint16_t value)
{
    const uint32_t mask = (1u << bits) - 1;
    uint32_t s = cmd_index_slot(hash, bits);
    while (table[first + s] != CMD_INDEX_NONE)
        s = (s + 1) & mask;
    table[first + s] = value;
}

// The bits of the slot count: the smallest power of two that leaves a fifth
// of the slots free, so that a probe for a missing key ends after a few.
inline uint32_t slot_bits(std::size_t keys)
{
    uint32_t bits = 1;
    while ((std::size_t{1} << bits) < keys + keys / 4 + 1)
        ++bits;
    return bits;
}

// The words of the index of the first n entries (at most 10000), whose
// match keys key_at(0) to key_at(n - 1) gives: the slots, then the links;
// `bits` receives the bits of the slot count. Empty for n 0.
template <class KeyAt> std::vector<uint16_t> unit_words(std::size_t n, KeyAt key_at, uint32_t &bits)
{
    bits = 0;
    if (n == 0)
        return {};
    // The first position of every key, in table order, and each position's successor.
    std::vector<uint16_t> links(n, CMD_INDEX_NONE);
    std::unordered_map<uint32_t, std::size_t> last; // key -> its latest position so far
    std::vector<std::pair<uint32_t, uint16_t>> firsts;
    for (std::size_t p = 0; p < n; ++p) {
        const uint32_t key = key_at(p);
        const auto [at, fresh] = last.try_emplace(key, p);
        if (fresh)
            firsts.emplace_back(key, static_cast<uint16_t>(p));
        else
            links[at->second] = static_cast<uint16_t>(p);
        at->second = p;
    }
    bits = slot_bits(firsts.size());
    std::vector<uint16_t> words(std::size_t{1} << bits, CMD_INDEX_NONE);
    for (const auto &[key, pos] : firsts)
        place(words, 0, bits, cmd_index_key_hash(key), pos);
    words.insert(words.end(), links.begin(), links.end());
    return words;
}

// One expanded path of the path index: its hash (cmd_index_path_hash) and
// the entry that has it.
struct PathOf {
    uint64_t hash;
    uint32_t comp_idx;
    uint32_t entry;
};

// The words of cmdpaths_path_index (`header`) and cmdpaths_path_words.
struct PathIndex {
    std::vector<uint32_t> header;
    std::vector<uint32_t> words{0}; // word 0 belongs to no kind
};

// A bucket for every three paths: 4 bytes a path word and 4 a bucket start
// make 5.3 bytes a path, and a lookup reads three words on average.
inline uint32_t bucket_count(std::size_t paths)
{
    return static_cast<uint32_t>((paths + 2) / 3);
}

// The path index over paths[k], every path of kind k (0 yes, 1 no, 2
// readonly, 3 cli) of every table, given the entries of the longest table
// and each component's pool size in bytes by index (up to the last one
// with a path).
inline PathIndex path_index(const std::array<std::vector<PathOf>, 4> &paths, uint32_t longest,
                            const std::vector<uint32_t> &pool_sizes)
{
    uint32_t last_comp = 0;
    for (const auto &kind : paths)
        for (const PathOf &p : kind)
            last_comp = std::max(last_comp, p.comp_idx);
    const uint32_t entry_bits = static_cast<uint32_t>(std::bit_width(longest));
    const uint32_t comp_bits = static_cast<uint32_t>(std::bit_width(last_comp));
    // Fields too wide for a path word: no index, and the lookup scans.
    const bool usable = entry_bits + comp_bits <= 32;
    const uint32_t hash_bits = usable ? 32 - entry_bits - comp_bits : 0;

    PathIndex index;
    index.header = {usable ? 1u : 0u, entry_bits, comp_bits};
    for (uint32_t k = 0; k < 4; ++k) {
        const uint32_t buckets = usable ? bucket_count(paths[k].size()) : 0;
        index.header.push_back(buckets ? static_cast<uint32_t>(index.words.size()) : 0);
        index.header.push_back(buckets);
        if (buckets == 0)
            continue;
        // Each path's word in its bucket; the words of a bucket in ascending
        // order, which keeps the entries of one path in (component, entry)
        // order.
        std::vector<std::vector<uint32_t>> bucket(buckets);
        for (const PathOf &p : paths[k]) {
            const uint32_t tag = hash_bits ? static_cast<uint32_t>(p.hash) & ((1u << hash_bits) - 1) : 0;
            bucket[cmd_index_path_bucket(p.hash, buckets)].push_back(
                (hash_bits ? tag << (entry_bits + comp_bits) : 0) | p.comp_idx << entry_bits | p.entry);
        }
        uint32_t start = 0;
        for (auto &b : bucket) {
            std::sort(b.begin(), b.end());
            index.words.push_back(start);
            start += static_cast<uint32_t>(b.size());
        }
        index.words.push_back(start);
        for (const auto &b : bucket)
            index.words.insert(index.words.end(), b.begin(), b.end());
    }
    // The pool sizes by component index, so that a lookup compares words
    // without reading past a pool.
    if (usable) {
        index.header.push_back(static_cast<uint32_t>(index.words.size()));
        index.header.push_back(last_comp + 1);
        for (uint32_t c = 0; c <= last_comp; ++c)
            index.words.push_back(c < pool_sizes.size() ? pool_sizes[c] : 0);
    } else {
        index.header.insert(index.header.end(), {0, 0});
    }
    return index;
}

} // namespace cmd_index_build
