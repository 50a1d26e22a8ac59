// SPDX-License-Identifier: Apache-2.0
#include "piece_lengths.h"

#include "cmd_paths_index.h"

#include <algorithm>
#include <unordered_map>

namespace cmdpaths_gen {

// Each cli path is its ancestors' part followed by its own tail in the pool. The piece is what the
// entry's ancestors' part has beyond its parent's: for parent "/a/b" with tail "/b" and child
// "/a/b/c" with tail "/c", those parts are 2 and 4 characters long, so the piece is 2.
UnitPieces unit_pieces(const UnitTables &t)
{
    UnitPieces u;
    u.number = t.number;
    std::unordered_map<uint32_t, std::size_t> tail_size; // pool offset -> tail length
    for (const auto &s : t.path_pool.strings)
        tail_size.emplace(s.off, s.text.size());
    // What comes before an entry's cli tail, taken from its ancestors.
    const auto taken = [&](const TableEntry &e) { return e.full[cli]->size() - tail_size.at(e.refs[cli].off); };
    // One value is pushed for every entry, also when there is no piece, since the position in the
    // list is the entry's position in the table.
    u.cli.reserve(t.entries.size());
    for (const auto &e : t.entries) {
        const PathRef &r = e.refs[cli];
        std::size_t piece = 0;
        // An entry that takes nothing from a parent keeps 0. Testing full[cli] here, and the
        // parent's below, is what allows taken() to dereference it.
        if (r.off != 0 && r.depth > 0 && e.full[cli]) {
            // The expanded path is the parent's prefix and the tail; the
            // parent's prefix is its own ancestors' part and the piece.
            const TableEntry &parent = t.entries[static_cast<std::size_t>(r.parent)];
            piece = parent.full[cli] ? taken(e) - taken(parent) : CMD_PIECE_UNKNOWN;
        }
        // A length that reaches CMD_PIECE_UNKNOWN is stored as that marker, so only shorter ones
        // are given exactly.
        u.cli.push_back(static_cast<uint8_t>(std::min<std::size_t>(piece, CMD_PIECE_UNKNOWN)));
    }
    return u;
}

// Sorting by component number makes the output independent of the order in which the units arrive.
std::string emit_piece_lengths(const Registry &registry, std::vector<UnitPieces> units)
{
    std::sort(units.begin(), units.end(), [](const UnitPieces &a, const UnitPieces &b) { return a.number < b.number; });
    // A component that gets no unit below, or one without entries, keeps CMD_PIECES_NONE.
    std::vector<uint32_t> offsets(registry.components.size(), CMD_PIECES_NONE);
    std::string bytes;
    uint32_t next = 0;
    for (const auto &u : units) {
        if (u.number < 1 || static_cast<std::size_t>(u.number) > registry.components.size() || u.cli.empty())
            continue;
        offsets[static_cast<std::size_t>(u.number - 1)] = next;
        bytes += "    // " + registry.components[static_cast<std::size_t>(u.number - 1)].name + ", component " +
                 std::to_string(u.number) + ", from byte " + std::to_string(next) + "\n";
        for (std::size_t i = 0; i < u.cli.size(); i += 16) {
            bytes += "    ";
            for (std::size_t j = i; j < std::min(u.cli.size(), i + 16); ++j)
                bytes += std::to_string(u.cli[j]) + (j + 1 < std::min(u.cli.size(), i + 16) ? ", " : ",\n");
        }
        // The units' bytes lie end to end: with 5 entries in the first and 3 in the second, the
        // offsets are 0 and 5 and the next unit would start at 8.
        next += static_cast<uint32_t>(u.cli.size());
    }

    std::string s = "\n// The aid of the path assembly, laid out as cmd_paths_index.h describes.\n"
                    "extern \"C\" {\n"
                    "[[gnu::visibility(\"hidden\")]] extern const uint32_t cmdpaths_piece_units[];\n"
                    "[[gnu::visibility(\"hidden\")]] extern const uint8_t cmdpaths_piece_lengths[];\n\n"
                    "// The number of components, then the first byte of each one's piece\n"
                    "// lengths (" + std::to_string(CMD_PIECES_NONE) + ": no entries).\n"
                    "constexpr uint32_t cmdpaths_piece_units[] = {\n    " +
                    std::to_string(registry.components.size()) + ",\n";
    for (std::size_t i = 0; i < offsets.size(); i += 8) {
        s += "    ";
        for (std::size_t j = i; j < std::min(offsets.size(), i + 8); ++j)
            s += std::to_string(offsets[j]) + (j + 1 < std::min(offsets.size(), i + 8) ? "u, " : "u,\n");
    }
    // The closing 0 belongs to no unit and no offset counts it; it is there for a catalogue in
    // which no unit has entries.
    s += "};\n\n"
         "// Per entry, the characters that its cli path takes from its parent's\n"
         "// tail (" + std::to_string(CMD_PIECE_UNKNOWN) + ": not given).\n"
         "constexpr uint8_t cmdpaths_piece_lengths[] = {\n" + bytes + "    0, // keeps the array non-empty\n};\n\n}\n";
    return s;
}

} // namespace cmdpaths_gen
