/* SPDX-License-Identifier: Apache-2.0 */
// A shared object read as a file: its ELF header, its sections, its dynamic
// symbols and the relocations that fill its data words, for any target by
// its ELF class and byte order. Nothing of the file is run. Every offset,
// size, count and index is checked against the file before it is followed;
// a file that breaks one throws ReadError, whose message says what is wrong.
#pragma once

#include "printable.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace cmdpaths::reader {

// One line, without the file's name: what makes the file unreadable.
struct ReadError {
    std::string message;
};

// A text of the file as it may stand in a one-line message.
using check::printable;

class ElfFile {
public:
    struct Section {
        uint32_t index;
        uint32_t type;
        uint64_t flags, addr, offset, size;
        uint32_t link, info;
        uint64_t entsize;
    };
    struct Symbol {
        std::string_view name;
        uint64_t value, size;
        uint16_t shndx;
        uint8_t type;
    };

    // Reads the headers, the dynamic symbols and the relocations of `bytes`,
    // which must outlive this value.
    explicit ElfFile(std::span<const unsigned char> bytes);
    // Whether `bytes` begin with the ELF magic number.
    static bool is_elf(std::span<const unsigned char> bytes);

    bool is64() const { return is64_; }
    bool big_endian() const { return big_endian_; }
    unsigned pointer_size() const { return is64_ ? 8 : 4; }
    // "x86-64", "i386", "aarch64", "arm", "ppc64", "s390x".
    std::string_view target() const { return target_; }

    const std::vector<Section> &sections() const { return sections_; }

    // A symbol that the file defines and exports, by name, as the loader
    // binds a reference without a version: the default version where the
    // file has symbol versions (hidden versions are not seen); nullopt when
    // it has none of that name (or only an undefined reference). Throws
    // ReadError when two definitions of the name are both visible.
    std::optional<Symbol> symbol(std::string_view name) const;

    // The section whose loaded bytes hold address `addr` (sections without
    // bytes in the file, such as .bss, hold none); null when none does.
    // Loaded sections never overlap, in addresses or in the file: a file
    // whose sections do is refused.
    const Section *section_at(uint64_t addr) const;
    std::span<const unsigned char> bytes_of(const Section &section) const;

    // The address that the pointer word at `addr` holds once the loader has
    // relocated it, the file loaded at address 0; 0 for a null pointer.
    // Throws ReadError when the word lies outside the file's data, its
    // relocation is not one that a data pointer takes, or it holds an
    // address without a relocation (loaded elsewhere than at 0, the word
    // would point outside the library).
    uint64_t pointer_at(uint64_t addr) const;

    // The address of a relocation that writes into [begin, end) (assumed
    // pointer-sized), if any: the loader changes those bytes.
    std::optional<uint64_t> relocation_within(uint64_t begin, uint64_t end) const;

    // A 32-bit word in the file's byte order.
    uint32_t word(const unsigned char *p) const;

private:
    struct Relocation {
        uint32_t type;
        uint32_t symbol;
        int64_t addend;
        bool has_addend; // RELA: the addend is in the record, not in the word
    };

    std::span<const unsigned char> bytes_;
    bool is64_ = false, big_endian_ = false;
    uint16_t machine_ = 0;
    std::string_view target_;
    std::vector<Section> sections_;
    std::vector<const Section *> loaded_; // by address
    std::vector<Symbol> dynsym_;
    // By name, the dynamic symbol that binds; a name defined in two visible
    // versions maps to npos.
    std::unordered_map<std::string_view, std::size_t> defined_;
    // By address, one relocation each (a second marks the word refused).
    // Kept sorted, not hashed: the addresses of a hostile file may be
    // chosen to collide.
    std::vector<std::pair<uint64_t, Relocation>> relocations_;
    std::size_t sorted_ = 0; // relocations_[0, sorted_) is sorted and merged

    uint64_t read(uint64_t offset, unsigned size) const;
    uint64_t field(std::span<const unsigned char> record, std::size_t at, unsigned size) const;
    void read_sections(uint64_t shoff, uint32_t shnum, uint32_t shentsize);
    void read_dynamic_symbols();
    void read_relocations(const Section &section);
    void read_relr(const Section &section);
    void add_relocation(uint64_t at, Relocation r);
    void merge_relocations();
    const Relocation *relocation(uint64_t at) const;
    uint64_t word_at_address(uint64_t addr, unsigned size) const;
};

} // namespace cmdpaths::reader
