/* SPDX-License-Identifier: Apache-2.0 */
// Reading the definitions: registry.yaml and one <unit>.yaml per unit. Every
// problem goes to the diagnostics with its place; what could be read is
// returned so that one run reports as much as it can.
#pragma once

#include "definitions.h"
#include "diagnostics.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace cmdpaths_gen {

// The largest input file read. A unit at the table limit of 99999 entries,
// written as the bundled ones are, takes about 30 MB; anything larger is no
// definitions file.
inline constexpr std::uintmax_t max_input_bytes = 64 << 20;

// Reads and checks the registry of `dir`, and that the unit files present
// match its kinds (and that the folder can be listed to tell).
Registry read_registry(const std::filesystem::path &dir, Diagnostics &diags);

// The registry from `text`, reported as `file`; no folder is looked at.
Registry parse_registry(const std::string &file, std::string_view text, Diagnostics &diags);

// Reads the definitions file of component `c` of `dir`; nothing when `c` is
// no unit row with a valid name or has no file (read_registry told that).
// A unit whose file could not be read comes back not clean.
std::optional<Unit> read_unit(const std::filesystem::path &dir, const Component &c, Diagnostics &diags);

// The unit of component `c` from `text`, reported as `file`.
Unit parse_unit(const std::string &file, std::string_view text, const Component &c, Diagnostics &diags);

} // namespace cmdpaths_gen
