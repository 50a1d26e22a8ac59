/* SPDX-License-Identifier: Apache-2.0 */
// A catalogue library read as a file: its exported tables (the registry and,
// through the descriptors, every unit's six objects) copied into native
// records that this value owns, for any target that elf_file.h reads. The
// checker, the catalogue image and the tool read them through view() as they
// read the tables of a loaded library. Nothing of the library runs.
//
// Every pointer, offset, index and count that a reader of the tables follows
// is checked first: it stays inside the object it leads into, and every
// table ends with its terminator there, within the walks' limits (10000
// descriptors, 100000 entries a table). A file that breaks one is refused
// with a ReadError naming the first problem. The tables' own rules (the
// invariants) are left to the checker.
#pragma once

#include "catalogue_check.h"
#include "elf_file.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cmdpaths::reader {

class CatalogueFile {
public:
    // Reads the library at `path`; throws ReadError (the message without
    // the path) when it cannot be read or is not a catalogue library.
    static CatalogueFile read(const std::string &path);
    // The same over the bytes of a file.
    static CatalogueFile from_bytes(std::vector<unsigned char> bytes);

    CatalogueFile(CatalogueFile &&) noexcept;
    CatalogueFile &operator=(CatalogueFile &&) noexcept;
    ~CatalogueFile();

    // Valid while this value lives; its resolver of exported command info
    // tables answers from the file's own symbols.
    const check::CatalogueView &view() const;
    // The file's target: "x86-64", "i386", "aarch64", "arm", "ppc64", "s390x".
    std::string_view target() const;

    struct Tables; // the copies and the view over them

private:
    explicit CatalogueFile(std::unique_ptr<Tables> tables);
    std::unique_ptr<Tables> tables_;
};

} // namespace cmdpaths::reader
