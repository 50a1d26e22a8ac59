// Reading the definitions: registry.yaml and one <unit>.yaml per unit. Every
// problem goes to the diagnostics with its place; what could be read is
// returned so that one run reports as much as it can.
#pragma once

#include "definitions.h"
#include "diagnostics.h"

#include <filesystem>
#include <vector>

namespace cmdpaths_gen {

// Reads and checks the registry of `dir`, and that the unit files present
// match its kinds.
Registry read_registry(const std::filesystem::path &dir, Diagnostics &diags);

// Reads the definitions file of every `unit` row of the registry.
std::vector<Unit> read_units(const std::filesystem::path &dir, const Registry &registry,
                             Diagnostics &diags);

} // namespace cmdpaths_gen
