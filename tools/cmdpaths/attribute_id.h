// SPDX-License-Identifier: Apache-2.0
// The parts of an attribute id that the tool's comparisons and pages read.
#pragma once

#include <cstdint>

namespace cmdpaths_tool {

// What an entry search matches: the id without its type code.
constexpr uint32_t match_key_mask = 0x00FFFFFFu;

// The component byte of a unit's attribute ids: its number, 0xFF above 254.
constexpr uint32_t component_byte(int32_t number)
{
    return number >= 1 && number <= 254 ? static_cast<uint32_t>(number) : 0xFFu;
}

// An attribute id without its component byte, to compare the ids of a
// renumbered unit.
constexpr uint32_t without_component(uint32_t attr) { return attr & 0xFF00FFFFu; }

} // namespace cmdpaths_tool
