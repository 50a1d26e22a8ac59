/* SPDX-License-Identifier: Apache-2.0 */
// Catalogue library files of exact shapes, written with elf_writer: a small
// sound catalogue, and the hostile shapes that the reader must hold within
// bounded memory and time, each scaled by its arguments (the tests take
// them at full size, the fuzz corpus small).
#pragma once

#include "elf_writer.h"

#include <string>

namespace shapes {

// Two components: "alpha", a unit of one command of two entries (cli paths
// "/@/show/alpha" and "/@/show/alpha/detail"), and "beta", absent.
elf_writer::Catalogue small();

// `names` null names and no descriptor: one finding a name.
std::string null_names(std::size_t names);
// `descriptors` components sharing one unit of `entries` entries.
std::string shared_tables(int descriptors, int entries);
// `aliases` components sharing the small catalogue's unit, each through a
// section header of its own over the same `bytes` bytes of the file.
std::string aliased_sections(unsigned aliases, std::size_t bytes);
// The small catalogue beside `bytes` bytes of padding that `pairs` RELR
// pairs (an address, an all-ones bitmap) relocate again and again.
std::string relr_over_padding(std::size_t bytes, std::size_t pairs);
// The same bitmaps over the tables themselves.
std::string relr_over_tables(std::size_t pairs);
// `descriptors` components sharing one unit whose `items` command info items
// alternate between two blocks with a run of `run` zero records between.
std::string zero_run(int descriptors, int items, int run);
// The small catalogue and `sections` sections of one relocated pointer
// word each, at addresses that differ only above bit 32.
std::string far_relocations(unsigned sections);

} // namespace shapes
