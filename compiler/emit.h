/* SPDX-License-Identifier: Apache-2.0 */
// C++ sources of the catalogue: one per unit with its six objects, and one
// with the registry arrays. The output is a pure function of the tables, so
// the same definitions give byte-identical sources.
#pragma once

#include "definitions.h"
#include "tables.h"

#include <string>
#include <string_view>
#include <vector>

namespace cmdpaths_gen {

// `text` as the body of a C string literal: quotes, backslashes and '?'
// escaped, everything outside printable ASCII as a three-digit octal escape
// (which never takes a following digit with it).
std::string escaped(std::string_view text);
// Appends escaped(text) to `out`.
void append_escaped(std::string &out, std::string_view text);

std::string emit_unit(const UnitTables &t);

std::string emit_registry(const Registry &registry);

} // namespace cmdpaths_gen
