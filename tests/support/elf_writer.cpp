// SPDX-License-Identifier: Apache-2.0
#include "elf_writer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace elf_writer {

const Target x86_64{62, true, false, 8, "x86-64"};
const Target i386{3, false, false, 8, "i386"};
const Target aarch64{183, true, false, 1027, "aarch64"};
const Target arm{40, false, false, 23, "arm"};
const Target ppc64{21, true, true, 22, "ppc64"};
const Target s390x{22, true, true, 12, "s390x"};
const Target *const targets[6] = {&x86_64, &i386, &aarch64, &arm, &ppc64, &s390x};

namespace {

// The data section's place: right after the ELF header in the file, and
// above every other section's address, so that it ends the address space
// (far sections aside).
constexpr uint64_t data_file_offset = 64;
constexpr uint64_t data_address_offset = 0x10000000;

constexpr uint32_t sht_progbits = 1, sht_strtab = 3, sht_rela = 4, sht_rel = 9, sht_dynsym = 11,
                   sht_relr = 19, sht_versym = 0x6fffffff;
constexpr uint64_t shf_write = 1, shf_alloc = 2;

struct Bytes {
    bool big;
    std::string s;
    void put(uint64_t v, unsigned n)
    {
        for (unsigned i = 0; i < n; ++i)
            s += static_cast<char>(v >> (big ? 8 * (n - 1 - i) : 8 * i));
    }
    void align(std::size_t a)
    {
        while (s.size() % a)
            s += '\0';
    }
};

void put_at(std::string &s, uint64_t at, uint64_t v, unsigned n, bool big)
{
    for (unsigned i = 0; i < n; ++i)
        s[static_cast<std::size_t>(at + i)] = static_cast<char>(v >> (big ? 8 * (n - 1 - i) : 8 * i));
}

// The standard packing: an address, then bitmaps of the words that follow.
std::vector<uint64_t> relr_words(std::vector<uint64_t> at, unsigned w)
{
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    const unsigned bits = 8 * w - 1;
    std::vector<uint64_t> out;
    for (std::size_t i = 0; i < at.size();) {
        out.push_back(at[i]);
        uint64_t base = at[i++] + w;
        for (;;) {
            uint64_t bitmap = 0;
            while (i < at.size() && at[i] - base < uint64_t(bits) * w && (at[i] - base) % w == 0)
                bitmap |= uint64_t(1) << ((at[i++] - base) / w);
            if (bitmap == 0)
                break;
            out.push_back(bitmap << 1 | 1);
            base += uint64_t(bits) * w;
        }
    }
    return out;
}

} // namespace

uint64_t Image::data_offset() const { return data_address_offset; }

uint64_t Image::put(const std::string &bytes, unsigned align)
{
    while (data.size() % align)
        data += '\0';
    uint64_t at = data_address() + data.size();
    data += bytes;
    return at;
}

uint64_t Image::put_words(const std::vector<uint32_t> &words)
{
    Bytes b{target_.big_endian, {}};
    for (uint32_t w : words)
        b.put(w, 4);
    return put(b.s, 8);
}

void Image::word(uint64_t at, uint32_t v) { put_at(data, at - data_address(), v, 4, target_.big_endian); }

void Image::pointer(uint64_t at, uint64_t to)
{
    if (to == 0)
        return;
    pointers_.emplace_back(at, to);
    // In place for REL and RELR, where the addend is the word; 0 for RELA.
    if (style != Style::rela)
        put_at(data, at - data_address(), to, target_.pointer_size(), target_.big_endian);
}

void Image::repoint(uint64_t at, uint64_t to)
{
    std::erase_if(pointers_, [&](const auto &p) { return p.first == at; });
    put_at(data, at - data_address(), 0, target_.pointer_size(), target_.big_endian);
    pointer(at, to);
}

void Image::symbol(const std::string &name, uint64_t value, uint64_t size, uint16_t version)
{
    symbols_.push_back({name, value, size, version, true});
}

std::string Image::file() const
{
    const bool big = target_.big_endian, is64 = target_.is64;
    const unsigned w = target_.pointer_size();
    if (!is64 && far)
        throw std::logic_error("far sections need a 64-bit target");

    // The symbols: those defined, then the extra relocations' own.
    std::vector<Symbol> syms = symbols_;
    auto symbol_index = [&](const Relocation &r) -> uint32_t {
        if (r.symbol.empty())
            return 0;
        for (std::size_t i = 0; i < syms.size(); ++i)
            if (syms[i].name == r.symbol && syms[i].defined == r.defined)
                return static_cast<uint32_t>(i + 1);
        syms.push_back({r.symbol, r.defined ? static_cast<uint64_t>(r.addend) : 0, 0, 1, r.defined});
        return static_cast<uint32_t>(syms.size());
    };
    std::vector<uint32_t> extra_symbols;
    for (const Relocation &r : extra)
        extra_symbols.push_back(symbol_index(r));

    struct Section {
        uint32_t type;
        uint64_t flags, addr, offset, size;
        uint32_t link, info;
        uint64_t align, entsize;
    };
    std::vector<Section> sections(1, Section{});
    Bytes f{big, {}};
    f.s.assign(data_file_offset, '\0');
    f.s += data;
    const uint32_t data_index = 1;
    sections.push_back({sht_progbits, shf_alloc | shf_write, data_address(), data_file_offset, data.size(), 0, 0, 16, 0});
    auto add = [&](uint32_t type, const std::string &bytes, uint32_t link, uint64_t entsize) {
        f.align(8);
        const uint64_t offset = f.s.size();
        f.s += bytes;
        sections.push_back({type, shf_alloc, base + offset, offset, bytes.size(), link, 0, 8, entsize});
        return static_cast<uint32_t>(sections.size() - 1);
    };

    Bytes str{big, std::string(1, '\0')}, sym{big, {}};
    sym.s.assign(is64 ? 24 : 16, '\0');
    for (const Symbol &s : syms) {
        const auto name = static_cast<uint32_t>(str.s.size());
        str.s += s.name + '\0';
        const uint8_t info = 1 << 4 | 1; // global object
        const uint16_t shndx = s.defined ? data_index : 0;
        if (is64) {
            sym.put(name, 4);
            sym.put(info, 1);
            sym.put(0, 1);
            sym.put(shndx, 2);
            sym.put(s.value, 8);
            sym.put(s.size, 8);
        } else {
            sym.put(name, 4);
            sym.put(s.value, 4);
            sym.put(s.size, 4);
            sym.put(info, 1);
            sym.put(0, 1);
            sym.put(shndx, 2);
        }
    }
    const uint32_t dynstr = add(sht_strtab, str.s, 0, 0);
    const uint32_t dynsym = add(sht_dynsym, sym.s, dynstr, is64 ? 24 : 16);

    // Far sections come last in the file; their addresses are known now.
    std::vector<std::pair<uint64_t, uint64_t>> pointers = pointers_;
    for (unsigned k = 0; k < far; ++k)
        pointers.emplace_back((uint64_t(k) + 1) << 32, data_address());

    auto rela = [&](Bytes &b, uint64_t at, uint32_t type, uint32_t symbol, int64_t addend, bool with_addend) {
        b.put(at, w);
        b.put(is64 ? uint64_t(symbol) << 32 | type : uint64_t(symbol) << 8 | type, w);
        if (with_addend)
            b.put(static_cast<uint64_t>(addend), w);
    };
    Bytes relocs{big, {}};
    if (style == Style::relr) {
        std::vector<uint64_t> at;
        for (const auto &[where, to] : pointers)
            at.push_back(where);
        for (uint64_t v : relr_words(at, w))
            relocs.put(v, w);
        for (uint64_t v : raw_relr)
            relocs.put(v, w);
        add(sht_relr, relocs.s, 0, w);
    } else {
        for (const auto &[where, to] : pointers)
            rela(relocs, where, target_.relative, 0, static_cast<int64_t>(to), style == Style::rela);
        add(style == Style::rela ? sht_rela : sht_rel, relocs.s, dynsym, style == Style::rela ? 3 * w : 2 * w);
    }
    if (!extra.empty()) {
        Bytes b{big, {}};
        for (std::size_t i = 0; i < extra.size(); ++i)
            rela(b, extra[i].at, extra[i].type, extra_symbols[i], extra[i].defined ? 0 : extra[i].addend, true);
        add(sht_rela, b.s, dynsym, 3 * w);
    }
    if (versions) {
        Bytes v{big, {}};
        v.put(0, 2);
        for (const Symbol &s : syms)
            v.put(s.version, 2);
        add(sht_versym, v.s, dynsym, 2);
    }
    for (unsigned i = 0; i < aliases; ++i) {
        sections.push_back(sections[data_index]);
        sections.back().addr += (uint64_t(i) + 1) * alias_stride;
    }
    for (unsigned k = 0; k < far; ++k) {
        f.align(8);
        const uint64_t offset = f.s.size();
        f.put(style == Style::rela ? 0 : data_address(), w);
        sections.push_back({sht_progbits, shf_alloc | shf_write, (uint64_t(k) + 1) << 32, offset, w, 0, 0, 8, 0});
    }

    f.align(8);
    const uint64_t shoff = f.s.size();
    const std::size_t count = sections.size();
    if (count >= 0xff00)
        sections[0].size = count; // the count in section 0, e_shnum 0
    for (const Section &s : sections) {
        if (is64) {
            f.put(0, 4);
            f.put(s.type, 4);
            f.put(s.flags, 8);
            f.put(s.addr, 8);
            f.put(s.offset, 8);
            f.put(s.size, 8);
            f.put(s.link, 4);
            f.put(s.info, 4);
            f.put(s.align, 8);
            f.put(s.entsize, 8);
        } else {
            for (uint64_t v : {uint64_t(0), uint64_t(s.type), s.flags, s.addr, s.offset, s.size, uint64_t(s.link),
                               uint64_t(s.info), s.align, s.entsize})
                f.put(v, 4);
        }
    }
    // The ELF header.
    Bytes h{big, {}};
    h.s = std::string("\x7f" "ELF", 4);
    h.put(is64 ? 2 : 1, 1);
    h.put(big ? 2 : 1, 1);
    h.put(1, 1);
    h.s.resize(16, '\0');
    h.put(3, 2); // ET_DYN
    h.put(target_.machine, 2);
    h.put(1, 4);
    h.put(0, w); // entry
    h.put(0, w); // program headers
    h.put(shoff, w);
    h.put(0, 4);
    h.put(is64 ? 64 : 52, 2);
    h.put(0, 2);
    h.put(0, 2);
    h.put(is64 ? 64 : 40, 2);
    h.put(count >= 0xff00 ? 0 : count, 2);
    h.put(0, 2);
    std::memcpy(f.s.data(), h.s.data(), h.s.size());
    return f.s;
}

Placed write_catalogue(Image &image, const Catalogue &c)
{
    const Target &t = image.target();
    const unsigned w = t.pointer_size();
    Placed placed;
    auto words_of = [](const void *p, std::size_t bytes) {
        std::vector<uint32_t> v(bytes / 4);
        std::memcpy(v.data(), p, bytes);
        return v;
    };
    struct At {
        uint64_t entries = 0, info = 0, pool = 0, enum_table = 0, enum_pool = 0, index = 0;
    };
    std::vector<At> units;
    // Each object of a unit, the last one of the first unit held back.
    auto objects = [&](const Unit &u, At &a, bool first, bool lasts) {
        auto one = [&](const char *kind, uint64_t &at, auto write) {
            if (first && (c.last == kind) == lasts)
                at = write();
            else if (!first && !lasts)
                at = write();
        };
        one("pool", a.pool, [&] { return image.put(u.pool, 1); });
        one("enum_pool", a.enum_pool, [&] { return image.put(u.enum_pool, 1); });
        one("entries", a.entries, [&] {
            return image.put_words(words_of(u.entries.data(), u.entries.size() * sizeof(cmd_path_entry)));
        });
        one("enum_table", a.enum_table, [&] {
            return image.put_words(words_of(u.enum_items.data(), u.enum_items.size() * sizeof(cmd_enum_item)));
        });
        one("index", a.index, [&] {
            return image.put_words(words_of(u.index.data(), u.index.size() * sizeof(cmd_foreign_ref)));
        });
        one("info", a.info, [&] {
            return image.put_words(words_of(u.info.data(), u.info.size() * sizeof(cmd_info_item)));
        });
    };
    units.resize(c.units.size());
    for (std::size_t i = 0; i < c.units.size(); ++i)
        objects(c.units[i], units[i], i == 0, false);
    std::vector<uint64_t> names;
    for (const auto &n : c.names)
        names.push_back(n ? image.put(*n + '\0', 1) : 0);
    const unsigned record = 4 + (w == 8 ? 4 : 0) + 6 * w;
    placed.record = record;
    const uint64_t table = placed.descriptors = image.put(std::string(c.descriptors.size() * record, '\0'), 8);
    auto put_names = [&] {
        placed.names = image.put(std::string(names.size() * w, '\0'), 8);
        for (std::size_t i = 0; i < names.size(); ++i)
            image.pointer(placed.names + i * w, names[i]);
    };
    if (c.last != "names")
        put_names();
    placed.count = image.put(std::string(4, '\0'), 4);
    image.word(placed.count, static_cast<uint32_t>(c.last_component_idx.value_or(static_cast<int32_t>(c.names.size()))));
    if (c.last == "names")
        put_names();
    if (!c.units.empty())
        objects(c.units[0], units[0], true, true);
    for (std::size_t i = 0; i < c.descriptors.size(); ++i) {
        const auto &d = c.descriptors[i];
        const uint64_t at = table + i * record;
        image.word(at, static_cast<uint32_t>(d.comp_num));
        if (d.unit < 0)
            continue;
        const At &a = units[static_cast<std::size_t>(d.unit)];
        const uint64_t p = at + (w == 8 ? 8 : 4);
        const uint64_t to[] = {a.entries, a.info, a.pool, a.enum_table, a.enum_pool, a.index};
        for (int k = 0; k < 6; ++k)
            image.pointer(p + uint64_t(k) * w, to[k]);
    }
    image.symbol("comp_info_table_def", table, c.descriptors.size() * record);
    image.symbol("component_idx_2_name", placed.names, names.size() * w);
    image.symbol("last_component_idx", placed.count, 4);
    if (!units.empty()) {
        const At &a = units[0];
        placed.entries = a.entries;
        placed.info = a.info;
        placed.pool = a.pool;
        placed.enum_table = a.enum_table;
        placed.enum_pool = a.enum_pool;
        placed.index = a.index;
    }
    if (!c.export_info_tables)
        return placed;
    std::vector<bool> exported(c.units.size());
    for (std::size_t i = 0; i < c.descriptors.size(); ++i) {
        const auto &d = c.descriptors[i];
        if (d.unit < 0 || exported[static_cast<std::size_t>(d.unit)] || d.comp_num <= 0 ||
            static_cast<std::size_t>(d.comp_num) >= c.names.size() || !c.names[static_cast<std::size_t>(d.comp_num)])
            continue;
        exported[static_cast<std::size_t>(d.unit)] = true;
        const Unit &u = c.units[static_cast<std::size_t>(d.unit)];
        image.symbol(*c.names[static_cast<std::size_t>(d.comp_num)] + "_command_info_table",
                     units[static_cast<std::size_t>(d.unit)].info, u.info.size() * sizeof(cmd_info_item));
    }
    return placed;
}

std::string catalogue_file(const Catalogue &catalogue, const Target &target, Image::Style style)
{
    Image image(target);
    image.style = style;
    write_catalogue(image, catalogue);
    return image.file();
}

} // namespace elf_writer
