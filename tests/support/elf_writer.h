/* SPDX-License-Identifier: Apache-2.0 */
// Writes catalogue libraries as ELF files without a compiler or a linker:
// the registry and the units' tables in one data section, their pointer
// words filled by relocations (RELA, REL or packed RELR) as a linker fills
// them, and the exported symbols, for any target that the reader knows.
// Tests build exact shapes with it, well-formed or hostile, that no
// toolchain would write.
#pragma once

#include "cmd_paths_types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace elf_writer {

struct Target {
    uint16_t machine;
    bool is64, big_endian;
    uint32_t relative; // the relative relocation's type
    const char *name;  // as the reader names it
    unsigned pointer_size() const { return is64 ? 8 : 4; }
};
extern const Target x86_64, i386, aarch64, arm, ppc64, s390x;
extern const Target *const targets[6];

// One unit's objects, each written whole.
struct Unit {
    std::vector<cmd_path_entry> entries; // the terminator included
    std::vector<cmd_info_item> info;     // the terminating item included
    std::string pool = std::string("^\0", 2), enum_pool = std::string("^\0", 2);
    std::vector<cmd_enum_item> enum_items{{0, 0}};
    std::vector<cmd_foreign_ref> index{{0, 0, 0, 0}};
};

struct Catalogue {
    std::vector<std::optional<std::string>> names; // null names stay null pointers
    std::optional<int32_t> last_component_idx;      // the count of names when not given
    struct Descriptor {
        int32_t comp_num;
        int unit = -1; // into units, -1 for none; descriptors may share a unit
    };
    std::vector<Descriptor> descriptors; // the terminator included
    std::vector<Unit> units;
    bool export_info_tables = true;
    // The object written last, so that it ends the data section: "count"
    // (last_component_idx, the default), "names" (the name array), or one
    // of the first unit's: "entries", "info", "pool", "enum_table",
    // "enum_pool", "index".
    std::string last = "count";
};

// Where write_catalogue put the registry and the first unit's objects.
struct Placed {
    uint64_t descriptors = 0, names = 0, count = 0;
    uint64_t entries = 0, info = 0, pool = 0, enum_table = 0, enum_pool = 0, index = 0;
    unsigned record = 0; // bytes of a descriptor
};

// A relocation beside those of the pointer words.
struct Relocation {
    uint64_t at;
    uint32_t type;
    std::string symbol; // empty: symbol 0
    int64_t addend;
    bool defined = false; // the symbol is defined at `addend` (the addend is then 0)
};

class Image {
public:
    explicit Image(const Target &target) : target_(target) {}

    // Appends to the data section; returns the bytes' address.
    uint64_t put(const std::string &bytes, unsigned align = 8);
    uint64_t put_words(const std::vector<uint32_t> &words);
    // A pointer word at `at` (in the data section) to `target`, with a
    // relative relocation; 0 stays a null word.
    void pointer(uint64_t at, uint64_t to);
    // The pointer word at `at` made to point at `to` (0: no relocation and
    // a null word).
    void repoint(uint64_t at, uint64_t to);
    void symbol(const std::string &name, uint64_t value, uint64_t size, uint16_t version = 1);
    void word(uint64_t at, uint32_t v);

    const Target &target() const { return target_; }
    uint64_t data_address() const { return base + data_offset(); }
    uint64_t data_end() const { return data_address() + data.size(); }

    // The file.
    std::string file() const;

    std::string data;
    enum class Style { rela, rel, relr } style = Style::rela;
    std::vector<Relocation> extra;       // written as RELA (REL for arm and i386)
    std::vector<uint64_t> raw_relr;      // appended to the RELR words as they stand
    unsigned aliases = 0;                // more section headers over the data section's bytes
    uint64_t alias_stride = 0;           // alias k at the data's address + (k + 1) * stride
    bool versions = false;               // write .gnu.version
    // Far sections: each one pointer word at address (k + 1) << 32, k < far,
    // relocated (RELR when the style is relr, else RELA).
    unsigned far = 0;
    uint64_t base = 0; // added to every address

private:
    struct Symbol {
        std::string name;
        uint64_t value, size;
        uint16_t version;
        bool defined;
    };
    Target target_;
    std::vector<std::pair<uint64_t, uint64_t>> pointers_; // (at, to)
    std::vector<Symbol> symbols_;
    uint64_t data_offset() const;
};

// The catalogue's tables written into `image`, its registry exported (and
// each unit's info table, when export_info_tables).
Placed write_catalogue(Image &image, const Catalogue &catalogue);

// The file of a catalogue, with its pointers relocated in `style`.
std::string catalogue_file(const Catalogue &catalogue, const Target &target = x86_64,
                           Image::Style style = Image::Style::rela);

} // namespace elf_writer
