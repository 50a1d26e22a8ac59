/* SPDX-License-Identifier: Apache-2.0 */
// The C++ names that the generated sources declare for a unit at file scope.
#pragma once

#include <string>
#include <string_view>

namespace cmdpaths_gen {

// The namespace of a unit's hidden objects.
inline std::string unit_namespace(std::string_view unit) { return "cmdpaths_unit_" + std::string(unit); }

// A unit's exported command info table.
inline std::string info_table_name(std::string_view unit) { return std::string(unit) + "_command_info_table"; }

} // namespace cmdpaths_gen
