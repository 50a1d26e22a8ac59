// SPDX-License-Identifier: Apache-2.0
#include "elf_file.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace cmdpaths::reader {

namespace {

// Parses a shared library's ELF structure from a span of bytes and answers questions about
// addresses, exported symbols and pointer values as they would be after loading at address 0. The
// constructor does the parsing in a fixed order: header, sections, dynamic symbols, relocations,
// and a last merge that leaves the relocations sorted. The lookups rest on that state, with loaded
// sections sorted by address and relocations unique by address. Nothing is copied from the span,
// so its bytes must outlive the reader. Broken structure throws ReadError.
constexpr uint32_t sht_strtab = 3, sht_rela = 4, sht_nobits = 8, sht_rel = 9, sht_dynsym = 11,
                   sht_relr = 19, sht_gnu_versym = 0x6fffffff;
// A symbol's version index: bit 15 hides it from references without a
// version; index 0 makes it local.
constexpr uint16_t versym_hidden = 0x8000;
// The largest size_t, which no index into dynsym_ can reach.
constexpr std::size_t ambiguous = ~std::size_t(0);
// Marks sections that take part in the loaded image; the others are ignored for addresses and
// relocations.
constexpr uint64_t shf_alloc = 2;
constexpr uint16_t et_dyn = 3;

// The relocations that a data pointer takes on each target: the relative
// one (load address + addend), and those that add a symbol's address.
struct Machine {
    uint16_t machine;
    bool is64;
    std::string_view name;
    uint32_t relative;
    // Unused places hold 0, which is why pointer_at has to refuse type 0 on its own.
    uint32_t symbolic[3];
};
// Number and word size must both match, so machine 62 in a 32-bit file is refused.
constexpr Machine machines[] = {
    {62, true, "x86-64", 8, {1, 6, 0}},        // R_X86_64_RELATIVE; _64, _GLOB_DAT
    {3, false, "i386", 8, {1, 6, 0}},          // R_386_RELATIVE; _32, _GLOB_DAT
    {183, true, "aarch64", 1027, {257, 1025, 0}}, // R_AARCH64_RELATIVE; _ABS64, _GLOB_DAT
    {40, false, "arm", 23, {2, 21, 0}},        // R_ARM_RELATIVE; _ABS32, _GLOB_DAT
    {21, true, "ppc64", 22, {38, 43, 20}},     // R_PPC64_RELATIVE; _ADDR64, _UADDR64, _GLOB_DAT
    {22, true, "s390x", 12, {22, 10, 0}},      // R_390_RELATIVE; _64, _GLOB_DAT
};

std::string hex(uint64_t v)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    // The loop runs at least once, so 0 gives "0x0". Digits come out lowest first and are put in
    // front: 0x1a2 yields 2, then a, then 1.
    do {
        out.insert(out.begin(), digits[v & 15]);
        v >>= 4;
    } while (v);
    return "0x" + out;
}

[[noreturn]] void fail(std::string message) { throw ReadError{std::move(message)}; }

// Whether [offset, offset + size) lies inside `total` bytes.
bool inside(uint64_t offset, uint64_t size, uint64_t total)
{
    // Written as a subtraction because offset + size can wrap: with offset 2^64 - 8 and size 16
    // the sum would be 8 and seem to fit.
    return offset <= total && size <= total - offset;
}

} // namespace

bool ElfFile::is_elf(std::span<const unsigned char> bytes)
{
    static constexpr unsigned char magic[] = {0x7f, 'E', 'L', 'F'};
    return bytes.size() >= 4 && std::equal(magic, magic + 4, bytes.begin());
}

// Checks go from the first bytes outwards, each proving enough of the file present for the next.
// The span is kept, not copied.
ElfFile::ElfFile(std::span<const unsigned char> bytes) : bytes_(bytes)
{
    if (!is_elf(bytes))
        fail("not an ELF file");
    // is_elf has shown four bytes; the class and the byte order are bytes 4 and 5.
    if (bytes.size() < 6)
        fail("truncated: the file ends inside the ELF header");
    if (bytes[4] != 1 && bytes[4] != 2)
        fail("ELF class " + std::to_string(bytes[4]) + " is neither 32-bit (1) nor 64-bit (2)");
    if (bytes[5] != 1 && bytes[5] != 2)
        fail("ELF byte order " + std::to_string(bytes[5]) +
             " is neither little-endian (1) nor big-endian (2)");
    // Both must be set before the first read(), which depends on the byte order, and before the
    // offsets below, which depend on the class.
    is64_ = bytes[4] == 2;
    big_endian_ = bytes[5] == 2;
    const std::size_t header = is64_ ? 64 : 52;
    if (bytes.size() < header)
        fail("truncated: the ELF header takes " + std::to_string(header) + " bytes, the file holds " +
             std::to_string(bytes.size()));
    auto type = static_cast<uint16_t>(read(16, 2));
    machine_ = static_cast<uint16_t>(read(18, 2));
    auto known = std::ranges::find_if(machines, [&](const Machine &m) {
        return m.machine == machine_ && m.is64 == is64_;
    });
    if (known == std::end(machines))
        fail("ELF machine " + std::to_string(machine_) + " (" + (is64_ ? "64" : "32") +
             "-bit) is not a target this reader knows (x86-64, i386, aarch64, arm, ppc64, s390x)");
    target_ = known->name;
    if (type != et_dyn)
        fail("not a shared library (ELF type " + std::to_string(type) + ")");
    uint64_t shoff = read(is64_ ? 40 : 32, is64_ ? 8 : 4);
    auto shentsize = static_cast<uint32_t>(read(is64_ ? 58 : 46, 2));
    auto shnum = static_cast<uint32_t>(read(is64_ ? 60 : 48, 2));
    // The order matters: relocations are kept only for addresses that section_at finds, so the
    // sections must be sorted by then.
    read_sections(shoff, shnum, shentsize);
    read_dynamic_symbols();
    // Relocation sections outside the loaded image are not applied by the loader, so they are left
    // out.
    for (const Section &s : sections_)
        if ((s.flags & shf_alloc) && (s.type == sht_rel || s.type == sht_rela))
            read_relocations(s);
        else if ((s.flags & shf_alloc) && s.type == sht_relr)
            read_relr(s);
    // add_relocation leaves an unsorted tail, and the binary searches in relocation and
    // relocation_within need the whole vector in order.
    merge_relocations();
}

uint64_t ElfFile::read(uint64_t offset, unsigned size) const
{
    // For header fields at offsets in the file; unlike field(), it checks the bounds itself.
    if (!inside(offset, size, bytes_.size()))
        fail("truncated: a header at byte " + std::to_string(offset) + " runs past the end of the file");
    return field(bytes_.subspan(static_cast<std::size_t>(offset), size), 0, size);
}

// Does no bounds check: the caller makes sure that record holds at + size bytes, with size at most
// 8. The bytes 12 34 (hex) give 0x3412 in a little-endian file and 0x1234 in a big-endian one.
uint64_t ElfFile::field(std::span<const unsigned char> record, std::size_t at, unsigned size) const
{
    uint64_t v = 0;
    for (unsigned i = 0; i < size; ++i) {
        unsigned shift = big_endian_ ? 8 * (size - 1 - i) : 8 * i;
        v |= uint64_t(record[at + i]) << shift;
    }
    return v;
}

// The caller guarantees four bytes at p; a bare pointer gives nothing to check against.
uint32_t ElfFile::word(const unsigned char *p) const
{
    return static_cast<uint32_t>(field(std::span(p, 4), 0, 4));
}

// Fills sections_ in file order, so that the links between sections work as indices, and then
// loaded_ with pointers into it.
void ElfFile::read_sections(uint64_t shoff, uint32_t shnum, uint32_t shentsize)
{
    if (shoff == 0)
        fail("has no section headers");
    const uint32_t need = is64_ ? 64 : 40;
    // Larger headers are accepted: shentsize is the stride, and the first need bytes of each are
    // read.
    if (shentsize < need)
        fail("section headers of " + std::to_string(shentsize) + " bytes, expected at least " +
             std::to_string(need));
    // Numbering beyond 0xff00 keeps the real count in section 0's size.
    uint64_t count = shnum;
    if (count == 0) {
        if (!inside(shoff, need, bytes_.size()))
            fail("the section headers lie outside the file (offset " + std::to_string(shoff) + ")");
        count = field(bytes_.subspan(static_cast<std::size_t>(shoff), need), is64_ ? 32 : 20, is64_ ? 8 : 4);
    }
    // The division comes first and bounds count, so that count * shentsize cannot overflow.
    // shentsize is at least 40 here, so it never divides by zero.
    if (count == 0 || count > bytes_.size() / shentsize || !inside(shoff, count * shentsize, bytes_.size()))
        fail("the " + std::to_string(count) + " section headers at offset " + std::to_string(shoff) +
             " lie outside the file of " + std::to_string(bytes_.size()) + " bytes");
    sections_.reserve(static_cast<std::size_t>(count));
    for (uint64_t i = 0; i < count; ++i) {
        auto h = bytes_.subspan(static_cast<std::size_t>(shoff + i * shentsize), need);
        Section s{};
        s.index = static_cast<uint32_t>(i);
        s.type = static_cast<uint32_t>(field(h, 4, 4));
        if (is64_) {
            s.flags = field(h, 8, 8);
            s.addr = field(h, 16, 8);
            s.offset = field(h, 24, 8);
            s.size = field(h, 32, 8);
            s.link = static_cast<uint32_t>(field(h, 40, 4));
            s.info = static_cast<uint32_t>(field(h, 44, 4));
            s.entsize = field(h, 56, 8);
        } else {
            s.flags = field(h, 8, 4);
            s.addr = field(h, 12, 4);
            s.offset = field(h, 16, 4);
            s.size = field(h, 20, 4);
            s.link = static_cast<uint32_t>(field(h, 24, 4));
            s.info = static_cast<uint32_t>(field(h, 28, 4));
            s.entsize = field(h, 36, 4);
        }
        // Sections of type sht_nobits take no bytes in the file and type 0 marks an unused header,
        // so their offsets and sizes prove nothing and are not tested.
        if (s.type != sht_nobits && s.type != 0 && !inside(s.offset, s.size, bytes_.size()))
            fail("section " + std::to_string(i) + " lies outside the file (offset " +
                 std::to_string(s.offset) + ", " + std::to_string(s.size) + " bytes, the file holds " +
                 std::to_string(bytes_.size()) + ")");
        // addr and size are each below 2^32 here, so their 64-bit sum is exact.
        if (!is64_ && s.addr + s.size > 0x100000000u && s.type != 0)
            fail("section " + std::to_string(i) + " runs past the 32-bit address space");
        sections_.push_back(s);
    }
    // Starts once sections_ is complete, because growth would leave these pointers dangling. Empty
    // sections are left out: one that shares its address with a full section could otherwise be
    // the one that section_at picks.
    for (const Section &s : sections_)
        if ((s.flags & shf_alloc) && s.type != sht_nobits && s.type != 0 && s.size > 0)
            loaded_.push_back(&s);
    // A linker lays loaded sections side by side; sections that share
    // addresses or bytes would let a small file stand for many copies.
    auto overlap = [](std::vector<const Section *> &by, uint64_t Section::*start, const char *what) {
        // After sorting, the difference of neighbours is never negative, and comparing neighbours
        // is enough: if each section ends before the next begins, no two overlap.
        std::ranges::stable_sort(by, {}, start);
        for (std::size_t i = 1; i < by.size(); ++i)
            if (by[i]->*start - by[i - 1]->*start < by[i - 1]->size)
                fail("sections " + std::to_string(by[i - 1]->index) + " and " + std::to_string(by[i]->index) +
                     " overlap in the " + what);
    };
    // A copy is sorted by file offset, while loaded_ itself is sorted by address, the order that
    // section_at searches.
    std::vector<const Section *> by_offset = loaded_;
    overlap(by_offset, &Section::offset, "file");
    overlap(loaded_, &Section::addr, "library's addresses");
}

// The range was checked against the file for sections other than sht_nobits and type 0, so those
// two must not be passed.
std::span<const unsigned char> ElfFile::bytes_of(const Section &section) const
{
    return bytes_.subspan(static_cast<std::size_t>(section.offset), static_cast<std::size_t>(section.size));
}

const ElfFile::Section *ElfFile::section_at(uint64_t addr) const
{
    // Finds the first section that starts beyond addr; the one before it is the sole candidate.
    // With sections at 0x1000 (0x100 bytes) and 0x2000, 0x1080 lies in the first, while 0x1100
    // lies in neither and gives null.
    auto it = std::ranges::upper_bound(loaded_, addr, {}, &Section::addr);
    if (it == loaded_.begin())
        return nullptr;
    const Section *s = *--it;
    return addr - s->addr < s->size ? s : nullptr;
}

void ElfFile::read_dynamic_symbols()
{
    auto symtab = std::ranges::find(sections_, sht_dynsym, &Section::type);
    if (symtab == sections_.end())
        fail("has no dynamic symbol table: not a shared library that exports anything");
    // The index is tested before it is used, and the type makes sure that bytes_of gets a range
    // that was checked.
    if (symtab->link >= sections_.size() || sections_[symtab->link].type != sht_strtab)
        fail("the dynamic symbol table links to section " + std::to_string(symtab->link) +
             ", which is no string table");
    auto strings = bytes_of(sections_[symtab->link]);
    auto table = bytes_of(*symtab);
    const unsigned size = is64_ ? 24 : 16;
    // The version of each symbol, where the file has versions.
    std::span<const unsigned char> versions;
    for (const Section &s : sections_)
        if (s.type == sht_gnu_versym && s.link == symtab->index) {
            versions = bytes_of(s);
            // Versions run parallel to the symbols, one 16-bit value each. A different count would
            // pair symbols with the wrong versions or read past the end.
            if (versions.size() / 2 != table.size() / size)
                fail("the symbol versions (section " + std::to_string(s.index) + ") hold " +
                     std::to_string(versions.size() / 2) + " entries for " +
                     std::to_string(table.size() / size) + " dynamic symbols");
        }
    dynsym_.reserve(table.size() / size);
    for (std::size_t at = 0; at + size <= table.size(); at += size) {
        auto r = table.subspan(at, size);
        Symbol sym{};
        uint64_t name = field(r, 0, 4);
        if (is64_) {
            // The info byte holds the type in its low four bits and the binding in its high four:
            // 0x11 is binding 1 (global), type 1.
            sym.type = r[4] & 0xf;
            sym.shndx = static_cast<uint16_t>(field(r, 6, 2));
            sym.value = field(r, 8, 8);
            sym.size = field(r, 16, 8);
        } else {
            sym.value = field(r, 4, 4);
            sym.size = field(r, 8, 4);
            sym.type = r[12] & 0xf;
            sym.shndx = static_cast<uint16_t>(field(r, 14, 2));
        }
        const unsigned char bind = (is64_ ? r[4] : r[12]) >> 4;
        if (name >= strings.size())
            fail("dynamic symbol " + std::to_string(dynsym_.size()) +
                 " has its name outside the string table");
        // The name is searched for its NUL inside the string table, and sym.name then points into
        // the file's bytes.
        auto rest = strings.subspan(static_cast<std::size_t>(name));
        auto nul = std::ranges::find(rest, 0);
        if (nul == rest.end())
            fail("dynamic symbol " + std::to_string(dynsym_.size()) +
                 " has a name that runs past the end of the string table");
        sym.name = std::string_view(reinterpret_cast<const char *>(rest.data()),
                                    static_cast<std::size_t>(nul - rest.begin()));
        // Without a version table each symbol counts as version 1, that is, visible. With one,
        // 0x8002 is version 2, hidden.
        const auto version = versions.empty()
                                 ? uint16_t(1)
                                 : static_cast<uint16_t>(field(versions, 2 * dynsym_.size(), 2));
        // Defined (not SHN_UNDEF), global or weak, and seen by a reference
        // without a version: not local, not hidden.
        if (sym.shndx != 0 && (bind == 1 || bind == 2) && (version & 0x7fff) != 0 &&
            !(version & versym_hidden)) {
            // dynsym_.size() is the index that this symbol gets below. A second visible definition
            // of a name only marks it; symbol() throws if that name is asked for, so unused
            // duplicates do no harm.
            auto [it, fresh] = defined_.emplace(sym.name, dynsym_.size());
            if (!fresh)
                it->second = ambiguous;
        }
        // Undefined and hidden symbols are stored too, because relocations name symbols by their
        // index in this table.
        dynsym_.push_back(sym);
    }
}

std::optional<ElfFile::Symbol> ElfFile::symbol(std::string_view name) const
{
    auto it = defined_.find(name);
    if (it == defined_.end())
        return std::nullopt;
    // Nothing here says which of the two definitions a reference would get, so neither is chosen.
    if (it->second == ambiguous)
        fail("the library defines " + printable(name) + " twice, in two versions that both bind");
    return dynsym_[it->second];
}

void ElfFile::add_relocation(uint64_t at, Relocation r)
{
    // Only words that the file holds can be read, so only their relocations
    // are kept: a packed relocation section cannot make more of them than
    // the file has bytes. The unsorted tail is merged before it outgrows
    // the sorted part, so repeated addresses take no more room.
    if (section_at(at) == nullptr)
        return;
    relocations_.emplace_back(at, r);
    // A tail as long as the sorted part, or 4096 entries while that part is small, may wait, so
    // the cost of each merge is spread over many additions.
    if (relocations_.size() - sorted_ > std::max<std::size_t>(sorted_, 4096))
        merge_relocations();
}

void ElfFile::merge_relocations()
{
    auto by_address = [](const auto &a, const auto &b) { return a.first < b.first; };
    // Only the tail is sorted; the sorted part is then merged with it in place, which costs less
    // than sorting everything again.
    std::stable_sort(relocations_.begin() + static_cast<std::ptrdiff_t>(sorted_), relocations_.end(), by_address);
    std::inplace_merge(relocations_.begin(), relocations_.begin() + static_cast<std::ptrdiff_t>(sorted_),
                       relocations_.end(), by_address);
    // Compacts equal addresses to one entry: 8, 16, 16, 24 become 8, 16, 24, with 16 marked by a
    // type that no machine lists. The mark survives later merges because the entry is kept.
    std::size_t out = 0;
    for (std::size_t i = 0; i < relocations_.size(); ++i) {
        if (out > 0 && relocations_[out - 1].first == relocations_[i].first)
            relocations_[out - 1].second.type = std::numeric_limits<uint32_t>::max(); // two: refused if used
        else
            relocations_[out++] = relocations_[i];
    }
    relocations_.resize(out);
    sorted_ = out;
}

const ElfFile::Relocation *ElfFile::relocation(uint64_t at) const
{
    // Relies on the constructor's last merge: the addresses are sorted and each occurs once.
    auto it = std::ranges::lower_bound(relocations_, at, {}, &std::pair<uint64_t, Relocation>::first);
    return it != relocations_.end() && it->first == at ? &it->second : nullptr;
}

std::optional<uint64_t> ElfFile::relocation_within(uint64_t begin, uint64_t end) const
{
    // A relocation at a writes [a, a + pointer size).
    const uint64_t from = begin >= pointer_size() ? begin - pointer_size() + 1 : 0;
    // With 8-byte pointers and the range from 0x100 to 0x110 the search starts at 0xf9. A
    // relocation at 0xf8 ends at 0xff and misses the range, one at 0xf9 still writes byte 0x100.
    auto it = std::ranges::lower_bound(relocations_, from, {}, &std::pair<uint64_t, Relocation>::first);
    if (it != relocations_.end() && it->first < end)
        return it->first;
    return std::nullopt;
}

void ElfFile::read_relocations(const Section &section)
{
    const bool rela = section.type == sht_rela;
    // An offset and an info word, plus an addend for RELA: 16 or 24 bytes in a 64-bit file, 8 or
    // 12 in a 32-bit one.
    const unsigned size = (is64_ ? 16 : 8) + (rela ? (is64_ ? 8 : 4) : 0);
    auto table = bytes_of(section);
    for (std::size_t at = 0; at + size <= table.size(); at += size) {
        auto r = table.subspan(at, size);
        uint64_t offset = field(r, 0, is64_ ? 8 : 4);
        uint64_t info = field(r, is64_ ? 8 : 4, is64_ ? 8 : 4);
        Relocation rel{};
        // The info word packs type and symbol, 32 bits each in a 64-bit file, 8 and 24 in a 32-bit
        // one: there 0x0506 is symbol 5, type 6.
        rel.type = static_cast<uint32_t>(is64_ ? info & 0xffffffff : info & 0xff);
        rel.symbol = static_cast<uint32_t>(is64_ ? info >> 32 : info >> 8);
        rel.has_addend = rela;
        if (rela) {
            uint64_t a = field(r, is64_ ? 16 : 8, is64_ ? 8 : 4);
            // The detour through int32_t extends the sign: 0xfffffffc becomes -4, not a large
            // positive number.
            rel.addend = is64_ ? static_cast<int64_t>(a) : static_cast<int32_t>(static_cast<uint32_t>(a));
        }
        if (rel.type != 0) // R_*_NONE
            add_relocation(offset, rel);
    }
}

// Unpacks the compact form for relative relocations: an even entry is an address, an odd one a
// bitmap over the words that follow.
void ElfFile::read_relr(const Section &section)
{
    const unsigned size = pointer_size();
    // The lowest bit marks a bitmap, so one entry covers 63 words in a 64-bit file and 31 in a
    // 32-bit one.
    const unsigned bits = 8 * size - 1;
    auto table = bytes_of(section);
    const uint32_t relative = std::ranges::find(machines, machine_, &Machine::machine)->relative;
    uint64_t where = 0;
    for (std::size_t at = 0; at + size <= table.size(); at += size) {
        uint64_t entry = field(table, at, size);
        if ((entry & 1) == 0) {
            // has_addend is false, so pointer_at takes the addend from the word in place.
            add_relocation(entry, {relative, 0, 0, false});
            where = entry + size;
            continue;
        }
        // The shift comes first and drops the marker bit. In a 64-bit file, 0x1000 followed by the
        // bitmap 0xb relocates 0x1000, then 0x1008 and 0x1018: 0xb shifted is binary 101, counted
        // from 0x1008. A further bitmap would start 63 * 8 = 504 bytes on.
        for (unsigned i = 0; (entry >>= 1) != 0; ++i)
            if (entry & 1)
                add_relocation(where + uint64_t(i) * size, {relative, 0, 0, false});
        where += uint64_t(bits) * size;
    }
}

uint64_t ElfFile::word_at_address(uint64_t addr, unsigned size) const
{
    const Section *s = section_at(addr);
    // section_at puts addr inside the section, so the subtraction cannot wrap. A word that begins
    // in one section and ends beyond it is refused.
    if (s == nullptr || s->size - (addr - s->addr) < size)
        fail("a pointer word at address " + hex(addr) + " lies outside the file's data");
    return field(bytes_of(*s), static_cast<std::size_t>(addr - s->addr), size);
}

// Gives the address that the word would hold in a library loaded at 0, so the result can go
// straight to section_at. Zero means a null pointer.
uint64_t ElfFile::pointer_at(uint64_t addr) const
{
    const uint64_t in_place = word_at_address(addr, pointer_size());
    const Relocation *found = relocation(addr);
    if (found == nullptr) {
        // Zero without a relocation is a true null; any other value would stay fixed wherever the
        // library is loaded.
        if (in_place != 0)
            fail("the pointer word at address " + hex(addr) + " holds " + hex(in_place) +
                 " without a relocation: loaded, it would point outside the library");
        return 0;
    }
    const Relocation &r = *found;
    // The constructor refused unknown machines, so the search always finds one and may be
    // dereferenced.
    const Machine &m = *std::ranges::find_if(machines, [&](const Machine &x) {
        return x.machine == machine_ && x.is64 == is64_;
    });
    const uint64_t mask = is64_ ? ~uint64_t(0) : 0xffffffffu;
    // REL records keep the addend in the word itself.
    const uint64_t addend = r.has_addend ? static_cast<uint64_t>(r.addend) : in_place;
    // The load address counts as 0, so the addend alone is the target.
    if (r.type == m.relative)
        return addend & mask;
    if (std::ranges::find(m.symbolic, r.type) == std::end(m.symbolic) || r.type == 0)
        fail("the pointer word at address " + hex(addr) + " has relocation type " +
             (r.type == std::numeric_limits<uint32_t>::max() ? std::string("(two relocations)")
                                                             : std::to_string(r.type)) +
             ", which no table pointer takes");
    // Symbol indices come from the file and are tested before dynsym_ is used.
    if (r.symbol >= dynsym_.size())
        fail("the pointer word at address " + hex(addr) + " is relocated against symbol " +
             std::to_string(r.symbol) + ", beyond the " + std::to_string(dynsym_.size()) +
             " dynamic symbols");
    const Symbol &sym = dynsym_[r.symbol];
    if (sym.shndx == 0)
        fail("the pointer word at address " + hex(addr) + " points at " + printable(sym.name) +
             ", which the library does not define");
    // Negative addends work through wrapping, and the mask cuts the sum to the pointer's width: in
    // a 32-bit file 0x2000 with addend -8 gives 0x1ff8.
    return (sym.value + addend) & mask;
}

} // namespace cmdpaths::reader
