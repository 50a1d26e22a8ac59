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
// in which transfer() below walks the image. Writer appends each field,
// Reader fills it in, so that both directions share one walk.
class Writer {
public:
    bool ok() const { return true; }
    void value(uint32_t &v) { bytes_.append(reinterpret_cast<const char *>(&v), sizeof v); }
    void value(int32_t &v)
    {
        auto u = static_cast<uint32_t>(v);
        value(u);
    }
    void value(bool &v)
    {
        uint32_t u = v;
        value(u);
    }
    void value(std::string &s)
    {
        auto n = static_cast<uint32_t>(s.size());
        value(n);
        bytes_.append(s);
    }
    void value(std::optional<std::string> &s)
    {
        bool present = s.has_value();
        value(present);
        if (present)
            value(*s);
    }
    template <typename T>
    void size(std::vector<T> &items, std::size_t)
    {
        auto n = static_cast<uint32_t>(items.size());
        value(n);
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
    void value(uint32_t &v)
    {
        v = 0;
        if (rest_.size() < sizeof v) {
            ok_ = false;
            return;
        }
        std::memcpy(&v, rest_.data(), sizeof v);
        rest_.remove_prefix(sizeof v);
    }
    void value(int32_t &v)
    {
        uint32_t u;
        value(u);
        v = static_cast<int32_t>(u);
    }
    void value(bool &v)
    {
        uint32_t u;
        value(u);
        v = u != 0;
    }
    void value(std::string &s)
    {
        uint32_t n;
        value(n);
        if (n > rest_.size())
            ok_ = false;
        if (!ok_)
            return;
        s = rest_.substr(0, n);
        rest_.remove_prefix(n);
    }
    void value(std::optional<std::string> &s)
    {
        bool present;
        value(present);
        if (present)
            value(s.emplace());
    }
    // Items take at least `min_bytes` each, so that a malformed count cannot
    // ask for more than the bytes could hold.
    template <typename T>
    void size(std::vector<T> &items, std::size_t min_bytes)
    {
        uint32_t n;
        value(n);
        if (n > rest_.size() / min_bytes)
            ok_ = false;
        items.resize(ok_ ? n : 0);
    }

private:
    std::string_view rest_;
    bool ok_ = true;
};

template <typename Io>
void transfer(Io &io, CatalogueImage &image)
{
    io.value(image.placeholder);
    io.size(image.components, 16);
    for (ImageComponent &c : image.components) {
        io.value(c.number);
        io.value(c.name);
        io.value(c.has_tables);
        io.size(c.entries, 40);
        for (ImageEntry &e : c.entries) {
            io.value(e.entry_num);
            io.value(e.attr);
            io.value(e.cid);
            io.value(e.flags);
            for (auto &path : e.paths)
                io.value(path);
            io.value(e.has_list);
            io.size(e.list, 8);
            for (auto &[value, name] : e.list) {
                io.value(value);
                io.value(name);
            }
            if (!io.ok())
                return;
        }
        io.size(c.blocks, 8);
        for (ImageBlock &b : c.blocks) {
            io.value(b.cid);
            io.size(b.records, 16);
            for (cmd_foreign_ref &r : b.records) {
                io.value(r.seq);
                io.value(r.attr);
                io.value(r.cid);
                io.value(r.at_entry);
            }
        }
        if (!io.ok())
            return;
    }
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
    // The writer only reads the image.
    transfer(w, const_cast<CatalogueImage &>(image));
    return w.take();
}

std::optional<CatalogueImage> read_image(std::string_view bytes)
{
    Reader r(bytes);
    CatalogueImage image;
    transfer(r, image);
    if (!r.done())
        return std::nullopt;
    return image;
}

} // namespace cmdpaths_tool
