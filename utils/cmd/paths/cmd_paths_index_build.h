/* SPDX-License-Identifier: Apache-2.0 */
// How a unit's search index (cmd_paths_index.h) is built from the match
// keys of its entries: by the catalogue compiler, which writes it into the
// library, and by the cmdpaths tool, which builds it over the tables that
// it reads from a library file. C++ only; not part of the library.
#pragma once

#include "cmd_paths_index.h"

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

} // namespace cmd_index_build
