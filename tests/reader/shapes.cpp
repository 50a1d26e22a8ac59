// SPDX-License-Identifier: Apache-2.0
#include "shapes.h"

namespace shapes {

using namespace elf_writer;

namespace {

cmd_path_entry entry(int32_t num, uint32_t attr, int32_t cid, uint32_t flags, uint32_t cli_off, int32_t depth,
                     int32_t parent)
{
    cmd_path_entry e{};
    e.entry_num = num;
    e.attr = attr;
    e.cid = cid;
    e.flags = flags;
    e.cli_off = cli_off;
    e.cli_depth = depth;
    e.cli_parent = parent;
    return e;
}

// `descriptors` components u1, u2, ... all of the first unit.
void share(Catalogue &c, int descriptors)
{
    c.names = {"zero"};
    c.descriptors.clear();
    for (int i = 0; i < descriptors; ++i) {
        c.names.push_back("u" + std::to_string(i + 1));
        c.descriptors.push_back({i + 1, 0});
    }
    c.descriptors.push_back({0, -1});
}

} // namespace

Catalogue small()
{
    Catalogue c;
    c.names = {"zero", "alpha", "beta"};
    Unit u;
    u.pool = std::string("^/@/show/alpha\0/detail\0", 23);
    u.entries = {entry(1, 0x01010001, 1, CMD_ENTRY_HEAD, 1, 0, 0), entry(2, 0x01010002, 1, 0, 15, 3, 0), {}};
    u.info = {{0, 0}};
    c.units = {u};
    c.descriptors = {{1, 0}, {2, -1}, {0, -1}};
    return c;
}

std::string null_names(std::size_t names)
{
    Catalogue c;
    c.names.assign(names, std::nullopt);
    c.descriptors = {{0, -1}};
    return catalogue_file(c);
}

std::string shared_tables(int descriptors, int entries)
{
    Catalogue c = small();
    Unit &u = c.units[0];
    u.entries.clear();
    for (int k = 0; k < entries; ++k)
        u.entries.push_back(entry(k + 1, 0x01010001u + static_cast<uint32_t>(k), 1, k == 0 ? CMD_ENTRY_HEAD : 0, 1, 0, 0));
    u.entries.push_back({});
    share(c, descriptors);
    return catalogue_file(c);
}

std::string aliased_sections(unsigned aliases, std::size_t bytes)
{
    // Descriptor k reads the unit through alias k, at its own addresses.
    Catalogue c = small();
    share(c, static_cast<int>(aliases));
    Image image(x86_64);
    const Placed at = write_catalogue(image, c);
    image.put(std::string(bytes > image.data.size() ? bytes - image.data.size() : 0, '\0'));
    image.aliases = aliases;
    image.alias_stride = uint64_t(1) << 24;
    const uint64_t to[] = {at.entries, at.info, at.pool, at.enum_table, at.enum_pool, at.index};
    for (unsigned k = 0; k < aliases; ++k)
        for (unsigned w = 0; w < 6; ++w)
            image.repoint(at.descriptors + k * at.record + 8 + 8 * w, to[w] + (uint64_t(k) + 1) * image.alias_stride);
    return image.file();
}

namespace {

std::string relr_over(std::size_t bytes, std::size_t pairs, bool tables)
{
    Image image(x86_64);
    image.style = Image::Style::relr;
    const uint64_t at = tables ? image.data_address() : 0;
    write_catalogue(image, small());
    const uint64_t padding = tables ? at : image.put(std::string(bytes, '\0'));
    for (std::size_t i = 0; i < pairs; ++i) {
        image.raw_relr.push_back(padding);
        image.raw_relr.push_back(~uint64_t(0));
    }
    return image.file();
}

} // namespace

std::string relr_over_padding(std::size_t bytes, std::size_t pairs) { return relr_over(bytes, pairs, false); }
std::string relr_over_tables(std::size_t pairs) { return relr_over(0, pairs, true); }

std::string zero_run(int descriptors, int items, int run)
{
    Catalogue c = small();
    Unit &u = c.units[0];
    const auto far = static_cast<uint32_t>(run) + 3;
    u.index = {{0, 0, 0, 0}, {1, -2, 5, 3}};
    u.index.resize(far, {0, 0, 0, 0});
    u.index.push_back({far, -2, 5, 3});
    u.index.push_back({0, 0, 0, 0});
    u.info.clear();
    for (int i = 0; i < items; ++i)
        u.info.push_back({5, i % 2 ? far : 1u});
    u.info.push_back({0, 0});
    share(c, descriptors);
    return catalogue_file(c);
}

std::string far_relocations(unsigned sections)
{
    Image image(x86_64);
    image.style = Image::Style::relr;
    write_catalogue(image, small());
    image.far = sections;
    return image.file();
}

} // namespace shapes
