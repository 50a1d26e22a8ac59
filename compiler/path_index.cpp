#include "path_index.h"

#include "cmd_paths_index.h"

#include <algorithm>
#include <bit>

namespace cmdpaths_gen {
namespace {

// The entry record's path kind of each index kind: yes, no, readonly, cli.
constexpr std::array<PathKind, 4> record_kind = {yes, no, ro, cli};
constexpr const char *kind_name[] = {"yes", "no", "readonly", "cli"};

// A quarter of the slots stay free, so that a probe for a missing path ends
// after a few; 4 bytes a slot make 5.3 bytes a path.
uint32_t slot_count(std::size_t paths)
{
    return paths == 0 ? 0 : static_cast<uint32_t>(paths + paths / 3 + 1);
}

void append_words(std::string &s, const std::vector<uint32_t> &w, std::size_t from)
{
    for (std::size_t i = from; i < w.size(); i += 8) {
        s += "    ";
        for (std::size_t j = i; j < std::min(w.size(), i + 8); ++j)
            s += std::to_string(w[j]) + (j + 1 < std::min(w.size(), i + 8) ? ", " : ",\n");
    }
}

} // namespace

UnitPaths unit_paths(const UnitTables &t)
{
    UnitPaths u;
    u.number = t.number;
    u.entries = static_cast<uint32_t>(t.entries.size());
    for (uint32_t p = 0; p < t.entries.size(); ++p)
        for (uint32_t k = 0; k < 4; ++k)
            if (const auto &full = t.entries[p].full[record_kind[k]])
                u.kinds[k].push_back({cmd_index_path_hash(k, full->data(), full->size()), p});
    return u;
}

std::string emit_path_index(const Registry &registry, std::vector<UnitPaths> units)
{
    std::sort(units.begin(), units.end(), [](const UnitPaths &a, const UnitPaths &b) { return a.number < b.number; });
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
    const uint32_t entry_bits = static_cast<uint32_t>(std::bit_width(longest));
    const uint32_t comp_bits = static_cast<uint32_t>(std::bit_width(last_comp));
    // Fields too wide for a slot: no index, and the lookup scans.
    const bool usable = entry_bits + comp_bits <= 32;
    const uint32_t hash_bits = usable ? 32 - entry_bits - comp_bits : 0;

    std::vector<uint32_t> header = {usable ? 1u : 0u, entry_bits, comp_bits};
    std::vector<uint32_t> slots = {0};
    std::string tables;
    for (uint32_t k = 0; k < 4; ++k) {
        const uint32_t count = usable ? slot_count(paths[k]) : 0;
        header.push_back(count ? static_cast<uint32_t>(slots.size()) : 0);
        header.push_back(count);
        if (count == 0)
            continue;
        const std::size_t first = slots.size();
        slots.resize(first + count, 0);
        // In (component, entry) order, so that each path's entries stand
        // in that order along its probe.
        for (const auto &u : units) {
            if (u.number < 1 || static_cast<std::size_t>(u.number) > registry.components.size())
                continue;
            for (const auto &p : u.kinds[k]) {
                const uint32_t low = hash_bits ? static_cast<uint32_t>(p.hash) & ((1u << hash_bits) - 1) : 0;
                const uint32_t word = (hash_bits ? low << (entry_bits + comp_bits) : 0) |
                                      static_cast<uint32_t>(u.number - 1) << entry_bits | (p.entry + 1);
                uint32_t s = cmd_index_path_slot(p.hash, count);
                while (slots[first + s] != 0)
                    s = s + 1 == count ? 0 : s + 1;
                slots[first + s] = word;
            }
        }
        tables += "//   " + std::string(kind_name[k]) + ": " + std::to_string(paths[k]) + " paths in " +
                  std::to_string(count) + " slots from word " + std::to_string(first) + "\n";
    }

    std::string s = "\n// The path index: one hash table of slots per path kind, laid out as\n"
                    "// cmd_paths_index.h describes.\n"
                    "extern \"C\" {\n"
                    "[[gnu::visibility(\"hidden\")]] extern const uint32_t cmdpaths_path_index[];\n"
                    "[[gnu::visibility(\"hidden\")]] extern const uint32_t cmdpaths_path_slots[];\n\n";
    s += "// Usable (1), the bits of the entry and the component fields of a slot,\n"
         "// then the first slot and the slot count of each kind: yes, no,\n"
         "// readonly, cli.\n"
         "constexpr uint32_t cmdpaths_path_index[] = {\n";
    append_words(s, header, 0);
    s += "};\n\n";
    s += "// Slots: 0 for none, else the entry position + 1, the component index\n"
         "// and the low bits of the path's hash, from the low bit up.\n" + tables +
         "constexpr uint32_t cmdpaths_path_slots[] = {\n    0, // used by no kind\n";
    append_words(s, slots, 1);
    s += "};\n\n}\n";
    return s;
}

} // namespace cmdpaths_gen
