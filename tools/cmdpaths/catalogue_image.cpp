#include "catalogue_image.h"

#include <cstring>

namespace cmdpaths_tool {

namespace {

bool has_all_tables(const comp_info_def &d)
{
    return d.entries && d.info_table && d.path_pool && d.enum_table && d.enum_pool &&
           d.foreign_index;
}

bool is_zero_record(const cmd_foreign_ref &r)
{
    return r.seq == 0 && r.attr == 0 && r.cid == 0 && r.at_entry == 0;
}

// The exchange form: 32-bit words and length-prefixed texts, in the order
// the image holds them.
class Writer {
public:
    void word(uint32_t v) { bytes_.append(reinterpret_cast<const char *>(&v), sizeof v); }
    void sword(int32_t v) { word(static_cast<uint32_t>(v)); }
    void text(std::string_view s)
    {
        word(static_cast<uint32_t>(s.size()));
        bytes_.append(s);
    }
    std::string take() { return std::move(bytes_); }

private:
    std::string bytes_;
};

class Reader {
public:
    explicit Reader(std::string_view bytes) : rest_(bytes) {}
    bool ok() const { return ok_; }
    bool done() const { return ok_ && rest_.empty(); }
    uint32_t word()
    {
        uint32_t v = 0;
        if (rest_.size() < sizeof v) {
            ok_ = false;
            return 0;
        }
        std::memcpy(&v, rest_.data(), sizeof v);
        rest_.remove_prefix(sizeof v);
        return v;
    }
    int32_t sword() { return static_cast<int32_t>(word()); }
    // A count of items that each take at least `min_bytes`, so that a
    // malformed count cannot ask for more than the bytes could hold.
    uint32_t count(std::size_t min_bytes)
    {
        uint32_t n = word();
        if (n > rest_.size() / min_bytes)
            ok_ = false;
        return ok_ ? n : 0;
    }
    std::string text()
    {
        uint32_t n = word();
        if (n > rest_.size()) {
            ok_ = false;
            return {};
        }
        std::string s(rest_.substr(0, n));
        rest_.remove_prefix(n);
        return s;
    }

private:
    std::string_view rest_;
    bool ok_ = true;
};

} // namespace

CatalogueImage image_of(const cmdpaths::check::CatalogueView &view, const PathExpansion &expand)
{
    CatalogueImage image;
    for (int32_t i = 0; view.descriptors[i].comp_num != 0; ++i) {
        const comp_info_def &d = view.descriptors[i];
        ImageComponent &c = image.components.emplace_back();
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

std::string write_image(const CatalogueImage &image)
{
    Writer w;
    w.word(static_cast<uint32_t>(image.components.size()));
    for (const ImageComponent &c : image.components) {
        w.sword(c.number);
        w.text(c.name);
        w.word(c.has_tables);
        w.word(static_cast<uint32_t>(c.entries.size()));
        for (const ImageEntry &e : c.entries) {
            w.sword(e.entry_num);
            w.word(e.attr);
            w.sword(e.cid);
            w.word(e.flags);
            uint32_t present = 0;
            for (int kind = 0; kind < 4; ++kind)
                present |= e.paths[kind] ? 1u << kind : 0u;
            w.word(present | (e.has_list ? 0x10u : 0u));
            for (const auto &path : e.paths)
                if (path)
                    w.text(*path);
            if (e.has_list) {
                w.word(static_cast<uint32_t>(e.list.size()));
                for (const auto &[value, name] : e.list) {
                    w.sword(value);
                    w.text(name);
                }
            }
        }
        w.word(static_cast<uint32_t>(c.blocks.size()));
        for (const ImageBlock &b : c.blocks) {
            w.sword(b.cid);
            w.word(static_cast<uint32_t>(b.records.size()));
            for (const cmd_foreign_ref &r : b.records) {
                w.word(r.seq);
                w.sword(r.attr);
                w.sword(r.cid);
                w.sword(r.at_entry);
            }
        }
    }
    return w.take();
}

std::optional<CatalogueImage> read_image(std::string_view bytes)
{
    Reader r(bytes);
    CatalogueImage image;
    uint32_t components = r.count(16);
    for (uint32_t i = 0; i < components && r.ok(); ++i) {
        ImageComponent &c = image.components.emplace_back();
        c.number = r.sword();
        c.name = r.text();
        c.has_tables = r.word() != 0;
        uint32_t entries = r.count(20);
        for (uint32_t k = 0; k < entries && r.ok(); ++k) {
            ImageEntry &e = c.entries.emplace_back();
            e.entry_num = r.sword();
            e.attr = r.word();
            e.cid = r.sword();
            e.flags = r.word();
            uint32_t present = r.word();
            for (int kind = 0; kind < 4; ++kind)
                if (present & 1u << kind)
                    e.paths[kind] = r.text();
            e.has_list = present & 0x10u;
            if (e.has_list) {
                uint32_t items = r.count(8);
                for (uint32_t n = 0; n < items && r.ok(); ++n) {
                    int32_t value = r.sword();
                    e.list.emplace_back(value, r.text());
                }
            }
        }
        uint32_t blocks = r.count(8);
        for (uint32_t n = 0; n < blocks && r.ok(); ++n) {
            ImageBlock &b = c.blocks.emplace_back();
            b.cid = r.sword();
            uint32_t records = r.count(16);
            for (uint32_t q = 0; q < records && r.ok(); ++q) {
                cmd_foreign_ref rec{};
                rec.seq = r.word();
                rec.attr = r.sword();
                rec.cid = r.sword();
                rec.at_entry = r.sword();
                b.records.push_back(rec);
            }
        }
    }
    if (!r.done())
        return std::nullopt;
    return image;
}

} // namespace cmdpaths_tool
