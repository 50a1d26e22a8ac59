// SPDX-License-Identifier: Apache-2.0
#include "catalogue_image.h"

namespace cmdpaths_tool {

namespace {

// Copies a catalogue's tables into plain values that own their strings, so that two catalogues can
// be compared side by side. image_of walks the descriptors and, inside each component, its
// entries, their enumeration lists and the index blocks; these walks stop at a zero terminator,
// not at a count. Paths come from the caller's expand function. A component that fails
// has_all_tables keeps its number and name but gets no entries or blocks.
bool has_all_tables(const comp_info_def &d)
{
    return d.entries && d.info_table && d.path_pool && d.enum_table && d.enum_pool &&
           d.foreign_index;
}

bool is_zero_record(const cmd_foreign_ref &r)
{
    return r.seq == 0 && r.attr == 0 && r.cid == 0 && r.at_entry == 0;
}

} // namespace

CatalogueImage image_of(const cmdpaths::check::CatalogueView &view, const PathExpansion &expand)
{
    CatalogueImage image;
    if (view.name_count > 0 && view.names[0])
        image.placeholder = view.names[0];
    for (int32_t i = 0; view.descriptors[i].comp_num != 0; ++i) {
        const comp_info_def &d = view.descriptors[i];
        ImageComponent &c = image.components.emplace_back();
        // The number comes from the position, not from comp_num. Name 0 is the placeholder, so
        // descriptor 0 takes name 1.
        c.number = i + 1;
        if (c.number < view.name_count && view.names[c.number])
            c.name = view.names[c.number];
        c.has_tables = has_all_tables(d);
        if (!c.has_tables)
            continue;
        for (int32_t k = 0; d.entries[k].entry_num != 0; ++k) {
            const cmd_path_entry &e = d.entries[k];
            ImageEntry &x = c.entries.emplace_back();
            x.entry_num = e.entry_num;
            x.attr = e.attr;
            x.cid = e.cid;
            x.flags = e.flags;
            for (int kind = 0; kind < 4; ++kind)
                if (const char *path = expand(d, k, kind))
                    x.paths[kind] = path;
            // Kept apart from the list itself: an enum_idx that points straight at a terminator
            // gives has_list with an empty list.
            x.has_list = e.enum_idx != 0;
            if (x.has_list)
                for (const cmd_enum_item *item = d.enum_table + e.enum_idx; item->name_off != 0; ++item)
                    x.list.emplace_back(item->value, d.enum_pool + item->name_off);
        }
        for (const cmd_info_item *item = d.info_table; item->first_seq != 0; ++item) {
            ImageBlock &b = c.blocks.emplace_back();
            b.cid = item->cid;
            for (const cmd_foreign_ref *r = d.foreign_index + item->first_seq; !is_zero_record(*r); ++r)
                b.records.push_back(*r);
        }
    }
    return image;
}

} // namespace cmdpaths_tool
