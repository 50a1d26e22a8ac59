// SPDX-License-Identifier: Apache-2.0
#include "catalogue_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <span>
#include <unordered_map>

namespace cmdpaths::reader {

namespace {

// Reads a catalogue library from its bytes and turns its tables into native records that a view
// points into. The bytes go from read_whole to ElfFile; Builder then follows the library's symbols
// and pointers, copies the sections it reaches, and checks bounds, terminators and relocations on
// the way. The registry and the names are read first, because the walks over the units and the
// exports need both. Two running totals, of text and of walked items, carry on from unit to unit
// and cap the work. A broken rule throws ReadError, so no half-built result reaches a caller.
constexpr int32_t max_descriptors = 10000;
// Indices 0 to 99999 may be looked at for the terminator; read_entries gives up when its index
// reaches this value, even where the section goes on.
constexpr int32_t max_entries = 100000;

// What the readers of the tables may spend on a file, in proportion to its
// size: the bytes of every string read and every path expanded (the
// checker keeps a unit's expanded paths), and the items and records of
// every walk, summed over the descriptors. The compiler's catalogues stay
// far below both (a test holds them to it); a small hostile file cannot
// ask for more.
constexpr uint64_t text_base = uint64_t(64) << 20, text_per_byte = 16;
// For a file of 1 MiB the walks may take 1048576 + 1048576 = 2097152 items, and the texts 64 MiB +
// 16 MiB = 80 MiB.
constexpr uint64_t walk_base = uint64_t(1) << 20, walk_per_byte = 1;
// A file larger than this is refused before it is read whole.
constexpr uint64_t max_file_bytes = uint64_t(1) << 30;

// Never returns, so the callers use a checked pointer or optional right after the test without an
// else branch.
[[noreturn]] void fail(std::string message) { throw ReadError{std::move(message)}; }

std::string hex(uint64_t v)
{
    // The longest result is "0x", 16 digits and the NUL, 19 bytes.
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
    return buf;
}

// Null and the empty string are not words.
bool is_word(const char *name)
{
    if (!name || !*name)
        return false;
    // The cast matters: isalnum is undefined for a negative char, which bytes from 0x80 up can be.
    for (; *name; ++name)
        if (!std::isalnum(static_cast<unsigned char>(*name)) && *name != '_')
            return false;
    return true;
}

// An empty file comes back as an empty vector, since the loop ends before the ELF test; ElfFile's
// constructor then refuses it.
std::vector<unsigned char> read_whole(const std::string &path)
{
    // Not blocking in open: a FIFO or a device is refused, never waited on.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        fail(std::strerror(errno));
    // Closes the descriptor on each way out, including the throws from fail below.
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    struct stat st;
    // A directory can be opened for reading, so the type is tested here, on the open descriptor
    // and not on the path.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        fail("not a file");
    // A first test on the size reported now. The loop below tests again, because the file can grow
    // while it is read.
    if (uint64_t(st.st_size) > max_file_bytes)
        fail("holds " + std::to_string(st.st_size) + " bytes, more than the " +
             std::to_string(max_file_bytes >> 20) + " MiB that the reader takes");
    std::vector<unsigned char> bytes;
    unsigned char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        // A signal that arrives before any data is no error; the same read is simply made again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail(std::strerror(errno));
        if (n == 0)
            break;
        if (bytes.size() + static_cast<std::size_t>(n) > max_file_bytes)
            fail("grew beyond " + std::to_string(max_file_bytes >> 20) + " MiB while it was read");
        // The first block read shows whether the file is ELF at all; only
        // then is room made for the whole of it.
        if (bytes.empty()) {
            // The test needs four bytes, so a first read that yields fewer is refused as well.
            if (!ElfFile::is_elf({buf, static_cast<std::size_t>(n)}))
                fail("not an ELF file");
            // Only a reservation: if the file turns out longer than st_size, the insert below
            // still grows the vector.
            bytes.reserve(static_cast<std::size_t>(st.st_size));
        }
        bytes.insert(bytes.end(), buf, buf + n);
    }
    return bytes;
}

} // namespace

// Lives on the heap behind CatalogueFile's unique_ptr, so moving a CatalogueFile leaves these
// members where they are and the pointers between them stay good. The ELF reader looks into bytes,
// so bytes must not change once elf is made; being declared later, elf is also destroyed first.
struct CatalogueFile::Tables {
    std::vector<unsigned char> bytes;
    std::unique_ptr<ElfFile> elf;
    // The native copy of one section: its bytes, and its 32-bit words in
    // this machine's byte order; each made when first needed.
    struct Region {
        std::vector<char> chars;
        std::vector<uint32_t> words;
        // Separate flags, because one section can serve both as a text pool and as a table of
        // records, and an empty vector would not tell whether a copy was made.
        bool has_chars = false, has_words = false;
    };
    // Keyed by section index. The descriptors point into these vectors, which holds because a
    // rehash of an unordered_map does not move its elements and each vector is filled once.
    std::unordered_map<uint32_t, Region> regions;
    // The terminator, whose comp_num is 0, is kept as the last element.
    std::vector<comp_info_def> descriptors;
    // Indexed by component number, with null where the library's own pointer is null. The strings
    // lie in regions.
    std::vector<const char *> names;
    // From a component's name to the first item of its exported table, which lies in regions.
    std::unordered_map<std::string, const cmd_info_item *> exported;
    check::CatalogueView view;
};

namespace {

// The objects of one descriptor, each up to the end of its section, and
// their addresses.
struct UnitObjects {
    // Addresses as the library numbers them, kept beside the spans because relocations are looked
    // up by address. Zero stands for a null pointer, whose span stays empty.
    struct At {
        uint64_t entries = 0, info_table = 0, path_pool = 0, enum_table = 0, enum_pool = 0, foreign_index = 0;
    } at;
    std::span<const cmd_path_entry> entries;
    std::span<const cmd_info_item> info_table;
    std::span<const char> path_pool;
    std::span<const cmd_enum_item> enum_table;
    std::span<const char> enum_pool;
    std::span<const cmd_foreign_ref> foreign_index;
};

// Fills a Tables in one call of run(). It keeps references, so the Tables must outlive it.
class Builder {
public:
    // Both bounds come from the size of bytes, and elf is dereferenced here, so the two must be
    // set before a Builder is made.
    explicit Builder(CatalogueFile::Tables &tables)
        : t_(tables), elf_(*tables.elf), max_text_(text_base + text_per_byte * tables.bytes.size()),
          max_walk_(walk_base + walk_per_byte * tables.bytes.size())
    {
    }

    void run()
    {
        read_registry();
        read_names();
        // The bound i + 1 leaves out the last descriptor, the terminator.
        for (std::size_t i = 0; i + 1 < t_.descriptors.size(); ++i) {
            // Components count from 1: descriptor 0 is component 1 and takes its name from
            // names[1].
            const auto n = static_cast<int32_t>(i + 1);
            unit_ = "component " + std::to_string(n);
            // Named as the checker names it: only a name that is one word.
            if (static_cast<std::size_t>(n) < t_.names.size() && is_word(t_.names[n]))
                unit_ += std::string(" (") + t_.names[n] + ")";
            const comp_info_def &d = t_.descriptors[i];
            // Without an entry table the unit is passed over, whatever its other pointers hold.
            if (!d.entries)
                continue;
            int32_t count = read_entries(objects_[i]);
            // read_unit follows all five of these objects, so one null among them leaves just the
            // entry table checked.
            if (d.info_table && d.path_pool && d.enum_table && d.enum_pool && d.foreign_index)
                read_unit(objects_[i], count);
        }
        // Comes last because it looks up tables by the names and the number of descriptors read
        // above.
        read_exports();
    }

private:
    CatalogueFile::Tables &t_;
    const ElfFile &elf_;
    std::vector<UnitObjects> objects_;
    const uint64_t max_text_, max_walk_;
    // Neither total passes its bound without a throw, so max_text_ - text_ in string_at cannot
    // wrap below zero.
    uint64_t text_ = 0, walked_ = 0;
    std::string unit_; // "component N (name)", for messages

    // The bytes [addr, addr + size) as the file holds them are what the
    // tables' readers take: no relocation may change them at load.
    void unrelocated(uint64_t addr, uint64_t size, const std::string &what)
    {
        // The range is half open. The address reported can lie a few bytes before addr, because a
        // relocation that starts there may still write into the range.
        if (auto at = elf_.relocation_within(addr, addr + size))
            fail(what + " is changed by the loader: a relocation writes at address " + hex(*at));
    }

    const ElfFile::Section &section_of(uint64_t addr, const std::string &what)
    {
        // Finds only sections that are loaded and have bytes in the file, so a pointer into
        // zero-filled memory is refused too.
        const ElfFile::Section *s = elf_.section_at(addr);
        if (s == nullptr)
            fail(what + " leads outside the file's data (address " + hex(addr) + ")");
        return *s;
    }

    // Gives the whole records from addr to the end of its section, not to the end of the table;
    // finding the terminator inside that span is left to the caller.
    template <typename Record>
    std::span<const Record> records_at(uint64_t addr, const std::string &what)
    {
        const ElfFile::Section &s = section_of(addr, what);
        uint64_t off = addr - s.addr;
        // Alignment is measured from the start of the section, since the copy's word 0 is made
        // from the section's first four bytes.
        if (off % 4 != 0)
            fail(what + " at address " + hex(addr) + " is not aligned to its 32-bit words");
        // Each section is copied at most once per form, and ElfFile refuses loaded sections that
        // share file bytes, so the copies stay in proportion to the file however many descriptors
        // point into one section.
        auto &r = t_.regions[s.index];
        if (!r.has_words) {
            auto bytes = elf_.bytes_of(s);
            // Up to three bytes at the end that fill no word are dropped: a section of 30 bytes
            // gives 7 words.
            r.words.resize(bytes.size() / 4);
            // Converting a word at a time gives native values whatever the file's byte order,
            // which is why records are viewed as runs of 32-bit words.
            for (std::size_t i = 0; i < r.words.size(); ++i)
                r.words[i] = elf_.word(bytes.data() + 4 * i);
            r.has_words = true;
        }
        auto first = static_cast<std::size_t>(off / 4);
        // Makes sure that the span has at least one record, so callers may look at element 0.
        if (first + sizeof(Record) / 4 > r.words.size())
            fail(what + " at address " + hex(addr) + " leaves no room for one record in its section");
        // Rounds down to whole records: with 100 words, first = 10 and a 12-byte record, 90 * 4 /
        // 12 = 30 records.
        std::size_t n = (r.words.size() - first) * 4 / sizeof(Record);
        return {reinterpret_cast<const Record *>(r.words.data() + first), n};
    }

    std::span<const char> chars_at(uint64_t addr, const std::string &what)
    {
        const ElfFile::Section &s = section_of(addr, what);
        auto &r = t_.regions[s.index];
        if (!r.has_chars) {
            auto bytes = elf_.bytes_of(s);
            r.chars.assign(bytes.begin(), bytes.end());
            r.has_chars = true;
        }
        // section_of has shown that addr lies inside the section, so the span holds at least one
        // byte.
        return std::span<const char>(r.chars).subspan(static_cast<std::size_t>(addr - s.addr));
    }

    // The length of the NUL-terminated string at `off` in `chars`, counted
    // against the budget of text.
    std::size_t string_at(std::span<const char> chars, uint64_t off, const std::string &what)
    {
        // Comes before the subtraction below, which would wrap for an offset past the end.
        if (off >= chars.size())
            fail(what + " at offset " + std::to_string(off) + " lies outside its object (" +
                 std::to_string(chars.size()) + " bytes to the end of its section)");
        std::size_t room = chars.size() - static_cast<std::size_t>(off);
        auto allowed = static_cast<std::size_t>(max_text_ - text_);
        // The search stops at the section's end or at the remaining budget, whichever is nearer,
        // so an overlong string is not scanned beyond what may still be spent.
        const void *nul = std::memchr(chars.data() + off, 0, std::min(room, allowed));
        if (nul == nullptr) {
            // Tells the two failures apart. With more room than budget, the budget ended the
            // search; otherwise the section itself holds no NUL from here on.
            if (room > allowed)
                fail(what + ": the catalogue's texts exceed " + std::to_string(max_text_) +
                     " bytes, the bound for a file of " + std::to_string(t_.bytes.size()) + " bytes");
            fail(what + " at offset " + std::to_string(off) +
                 " runs past the end of its section without a NUL");
        }
        auto n = static_cast<std::size_t>(static_cast<const char *>(nul) - (chars.data() + off));
        // The NUL is charged too, so empty strings also use up budget: "ab" returns 2 and adds 3.
        text_ += n + 1;
        return n;
    }

    void walk(uint64_t items, const std::string &what)
    {
        // Clamping the step to one more than the bound keeps the sum from wrapping on a huge
        // count, while such a step still trips the test below.
        walked_ += std::min(items, max_walk_ + 1);
        if (walked_ > max_walk_)
            fail(what + ": the catalogue's tables exceed " + std::to_string(max_walk_) +
                 " items in all, the bound for a file of " + std::to_string(t_.bytes.size()) + " bytes");
    }

    void text(uint64_t bytes, const std::string &what)
    {
        // Adds to the same total as string_at, so tails and expanded paths share one budget. The
        // clamp works as in walk.
        text_ += std::min(bytes, max_text_ + 1);
        if (text_ > max_text_)
            fail(what + ": the catalogue's paths expand to more than " + std::to_string(max_text_) +
                 " bytes, the bound for a file of " + std::to_string(t_.bytes.size()) + " bytes");
    }

    // The exported object `name`: its address and its size in bytes (up to
    // the end of its section when the symbol has no size).
    std::pair<uint64_t, uint64_t> object(std::string_view name)
    {
        auto sym = elf_.symbol(name);
        if (!sym)
            fail("the library exports no " + std::string(name) + ": not a libcmdpaths library");
        const ElfFile::Section &s = section_of(sym->value, std::string(name));
        // For a section of 100 bytes at 0x1000 and a symbol at 0x1020, the room is 100 - 32 = 68
        // bytes.
        uint64_t room = s.size - (sym->value - s.addr);
        if (sym->size > room)
            fail(std::string(name) + " (" + std::to_string(sym->size) +
                 " bytes) runs past the end of its section");
        return {sym->value, sym->size ? sym->size : room};
    }

    void read_registry();
    void read_names();
    void read_exports();
    int32_t read_entries(const UnitObjects &u);
    void read_unit(const UnitObjects &u, int32_t count);
};

// Fills descriptors and objects_ side by side, so that one index serves both. Null pointers stay
// null; the others are turned into pointers to native copies.
void Builder::read_registry()
{
    auto [base, size] = object("comp_info_table_def");
    const unsigned ptr = elf_.pointer_size();
    // A 32-bit comp_num and six pointers. With 8-byte pointers that is 4 + 4 of padding + 48 = 56;
    // with 4-byte ones, 4 + 24 = 28.
    const uint64_t record = ptr == 8 ? 56 : 28;
    // Rounded down, so a partial record at the end of the object is never read.
    const uint64_t held = size / record;
    const auto &s = section_of(base, "comp_info_table_def");
    auto bytes = elf_.bytes_of(s);
    for (uint64_t i = 0;; ++i) {
        if (i == uint64_t(max_descriptors))
            fail("comp_info_table_def has no terminator among the first " +
                 std::to_string(max_descriptors) + " descriptors");
        // Tested before the record is touched. As object() keeps the size within the section, the
        // reads below stay inside bytes.
        if (i == held)
            fail("comp_info_table_def holds " + std::to_string(held) +
                 " descriptors and no terminator among them");
        const uint64_t at = base + i * record;
        comp_info_def d{};
        UnitObjects u;
        const std::string what = "descriptor " + std::to_string(i) + "'s ";
        d.comp_num = static_cast<int32_t>(elf_.word(bytes.data() + (at - s.addr)));
        unrelocated(at, 4, what + "comp_num");
        // Takes the pointer's place after comp_num, 0 to 5. For place 2, path_pool, the offset is
        // 8 + 16 = 24 in a 64-bit library and 4 + 8 = 12 in a 32-bit one.
        auto pointer = [&](int word) {
            return elf_.pointer_at(at + (ptr == 8 ? 8 + 8 * word : 4 + 4 * word));
        };
        // The address goes into u.at even when it is null; the copy is made only for a non-null
        // one. The five pointers below follow the same pattern.
        if (uint64_t a = u.at.entries = pointer(0))
            d.entries = (u.entries = records_at<cmd_path_entry>(a, what + "entries")).data();
        if (uint64_t a = u.at.info_table = pointer(1))
            d.info_table = (u.info_table = records_at<cmd_info_item>(a, what + "info_table")).data();
        if (uint64_t a = u.at.path_pool = pointer(2))
            d.path_pool = (u.path_pool = chars_at(a, what + "path_pool")).data();
        if (uint64_t a = u.at.enum_table = pointer(3))
            d.enum_table = (u.enum_table = records_at<cmd_enum_item>(a, what + "enum_table")).data();
        if (uint64_t a = u.at.enum_pool = pointer(4))
            d.enum_pool = (u.enum_pool = chars_at(a, what + "enum_pool")).data();
        if (uint64_t a = u.at.foreign_index = pointer(5))
            d.foreign_index =
                (u.foreign_index = records_at<cmd_foreign_ref>(a, what + "foreign_index")).data();
        t_.descriptors.push_back(d);
        objects_.push_back(u);
        // Tested after the push, so the terminator is stored as well, and its pointers pass the
        // same checks as the others.
        if (d.comp_num == 0)
            break;
    }
}

// Reads as many names as last_component_idx says, starting from position 0.
void Builder::read_names()
{
    auto [count_at, count_size] = object("last_component_idx");
    if (count_size < 4)
        fail("last_component_idx is smaller than a 32-bit word");
    const auto &cs = section_of(count_at, "last_component_idx");
    auto count = static_cast<int32_t>(elf_.word(elf_.bytes_of(cs).data() + (count_at - cs.addr)));
    unrelocated(count_at, 4, "last_component_idx");
    auto [base, size] = object("component_idx_2_name");
    const unsigned ptr = elf_.pointer_size();
    const uint64_t held = size / ptr;
    // A negative count passes this test and runs no loop: names stays empty, and the view still
    // receives the count as it is.
    if (count > 0 && uint64_t(count) > held)
        fail("last_component_idx is " + std::to_string(count) + ", but component_idx_2_name holds " +
             std::to_string(held) + " names");
    for (int32_t p = 0; p < count; ++p) {
        const std::string what = "component_idx_2_name[" + std::to_string(p) + "]";
        const char *name = nullptr;
        if (uint64_t a = elf_.pointer_at(base + uint64_t(p) * ptr)) {
            auto chars = chars_at(a, what);
            // string_at runs first and proves that the string ends; only then is its range, with
            // the NUL, tested for relocations. The pointer word itself was resolved by pointer_at.
            unrelocated(a, string_at(chars, 0, what) + 1, what);
            name = chars.data();
        }
        // Null names are stored too, so that a name's position remains its component number.
        t_.names.push_back(name);
    }
    t_.view.name_count = count;
}

// A component named "abc" is looked up as "abc_command_info_table". One without such a symbol gets
// no entry, and the view's resolver answers null for it.
void Builder::read_exports()
{
    for (std::size_t n = 1; n < t_.descriptors.size() && n < t_.names.size(); ++n) {
        if (t_.names[n] == nullptr)
            continue;
        std::string symbol = std::string(t_.names[n]) + "_command_info_table";
        // emplace keeps the first table where two components share a name.
        if (auto sym = elf_.symbol(symbol))
            t_.exported.emplace(t_.names[n], records_at<cmd_info_item>(sym->value, printable(symbol)).data());
    }
}

// Returns the number of entries before the terminator, the first record whose entry_num is 0, so
// the caller may use indices 0 to count - 1.
int32_t Builder::read_entries(const UnitObjects &u)
{
    int32_t k = 0;
    while (k < max_entries && static_cast<std::size_t>(k) < u.entries.size() &&
           u.entries[k].entry_num != 0)
        ++k;
    // Tested before the end of the section, so a span of exactly 100000 entries without a
    // terminator gets this message.
    if (k == max_entries)
        fail(unit_ + ": the entry table has no terminator among the first " +
             std::to_string(max_entries) + " entries");
    if (static_cast<std::size_t>(k) == u.entries.size())
        fail(unit_ + ": the entry table runs past the end of its section without a terminator");
    // The terminator is read as well and so counts: three entries cost four items.
    walk(uint64_t(k) + 1, unit_);
    unrelocated(u.at.entries, (uint64_t(k) + 1) * sizeof(cmd_path_entry), unit_ + ": its entry table");
    return k;
}

// Every offset and index that the readers of one unit follow: the tails of
// the paths (and how long their expansions are), the enumeration lists and
// their names, the command info items and the index blocks they open; and
// that the loader changes none of the bytes they take.
void Builder::read_unit(const UnitObjects &u, int32_t count)
{
    // In the order of the kind index, which the selections of ref and poff below also follow.
    static constexpr const char *kinds[] = {"cli", "yes", "no", "readonly"};
    // Offset 0 means "no path" further down, yet the string there must end too. From here pool_end
    // grows to the furthest byte that a path uses.
    uint64_t pool_end = string_at(u.path_pool, 0, unit_ + ": its path pool") + 1;
    // Per kind, each path as the checker expands it: its length and '/'
    // count, and those of the part taken from its parent. full = prefix +
    // tail, so a child's prefix ends inside its parent's tail and is found
    // there, each path's length once, in linear time. Where a broken file
    // sets a child's depth below its parent's, the whole parent path is
    // counted instead: an upper bound, never below the checker's cost.
    struct Expansion {
        uint64_t length = 0, slashes = 0, inherited = 0, inherited_slashes = 0;
        // exact turns false once a length is only an upper bound, and children inherit that, since
        // no cut can be placed in such a path.
        bool expanded = false, exact = true;
    };
    std::vector<Expansion> x(static_cast<std::size_t>(count));
    for (int kind = 0; kind < 4; ++kind) {
        // Entries go upward and a parent must have a smaller index, so the parent's element in x
        // already belongs to this kind and not to the previous one.
        for (int32_t k = 0; k < count; ++k) {
            const cmd_path_entry &e = u.entries[k];
            const path_ref ref = kind == 0   ? path_ref{e.cli_off, e.cli_depth, e.cli_parent}
                                 : kind == 1 ? path_ref{e.yes_off, e.yes_depth, e.yes_parent}
                                 : kind == 2 ? path_ref{e.no_off, e.no_depth, e.no_parent}
                                             : path_ref{e.ro_off, e.ro_depth, e.ro_parent};
            const int32_t depth = ref.depth, parent = ref.parent;
            Expansion &p = x[k];
            // x is reused for the four kinds, so the last kind's result is cleared first. An entry
            // without a path then stays unexpanded, and so do its children.
            p = {};
            if (ref.off == 0)
                continue;
            const std::string what = unit_ + ", entry " + std::to_string(k + 1) + ": its " +
                                     kinds[kind] + " tail";
            const std::size_t tail = string_at(u.path_pool, ref.off, what);
            pool_end = std::max(pool_end, uint64_t(ref.off) + tail + 1);
            const char *t = u.path_pool.data() + ref.off;
            const auto tail_slashes = static_cast<uint64_t>(std::count(t, t + tail, '/'));
            if (depth == 0) {
                // Depth 0 takes nothing from a parent: the tail is the whole path.
                p = {tail, tail_slashes, 0, 0, true, true};
            } else if (depth > 0 && parent >= 0 && parent < k && x[parent].expanded) {
                // Reached only for a positive depth and an earlier parent that has a path of this
                // kind. Other combinations leave p unexpanded and cost nothing beyond the tail.
                const Expansion &q = x[parent];
                const auto d = static_cast<uint64_t>(depth);
                p.expanded = true;
                // The prefix ends before the parent's (d + 1)-th '/'. A parent with d slashes or
                // fewer has none, so it is inherited whole: "a/b/c" has 2, and depth 2 keeps all
                // of it.
                if (d >= q.slashes) {
                    p.inherited = q.length;
                    p.inherited_slashes = q.slashes;
                    p.exact = q.exact;
                } else if (q.exact && d >= q.inherited_slashes) {
                    // The (d + 1)-th '/' of the parent's path, in its tail.
                    const cmd_path_entry &pe = u.entries[parent];
                    const uint32_t poff = kind == 0 ? pe.cli_off : kind == 1 ? pe.yes_off : kind == 2 ? pe.no_off : pe.ro_off;
                    const char *pt = u.path_pool.data() + poff;
                    const uint64_t parent_tail = q.length - q.inherited;
                    uint64_t cut = 0;
                    // With the parent "a/b/c" as a tail of its own and d = 1, j = 1 finds the '/'
                    // at 1 and j = 0 the one at 3, so the prefix is "a/b", 3 bytes. The tail has
                    // more than j slashes here, because d is below q.slashes, so memchr cannot
                    // return null.
                    for (uint64_t j = d - q.inherited_slashes;; --j) {
                        const void *slash = std::memchr(pt + cut, '/', static_cast<std::size_t>(parent_tail - cut));
                        cut = static_cast<uint64_t>(static_cast<const char *>(slash) - pt);
                        if (j == 0)
                            break;
                        ++cut;
                    }
                    p.inherited = q.inherited + cut;
                    p.inherited_slashes = d;
                } else {
                    p.inherited = q.length;
                    p.inherited_slashes = q.slashes;
                    p.exact = false;
                }
                // With the prefix "a/b" and the tail "/d" this gives 3 + 2 = 5 bytes and 1 + 1 = 2
                // slashes.
                p.length = p.inherited + tail;
                p.slashes = p.inherited_slashes + tail_slashes;
            }
            // The charge also bounds each length by max_text_, so a long chain of children cannot
            // overflow the sums above.
            if (p.expanded)
                text(p.length + 1, what);
        }
    }
    // One range from the pool's start to the furthest string used, tested once its end is known.
    unrelocated(u.at.path_pool, pool_end, unit_ + ": its path pool");

    uint64_t names_end = string_at(u.enum_pool, 0, unit_ + ": its enumeration pool") + 1, items_end = 1;
    for (int32_t k = 0; k < count; ++k) {
        // Index 0 means that the entry has no enumeration.
        const uint32_t idx = u.entries[k].enum_idx;
        if (idx == 0)
            continue;
        const std::string what = unit_ + ", entry " + std::to_string(k + 1) + ": its enum_idx " +
                                 std::to_string(idx);
        if (idx >= u.enum_table.size())
            fail(what + " lies outside the enumeration table (" +
                 std::to_string(u.enum_table.size()) + " items to the end of its section)");
        std::size_t i = idx;
        for (; i < u.enum_table.size() && u.enum_table[i].name_off != 0; ++i) {
            const uint32_t off = u.enum_table[i].name_off;
            // Each item costs at least the NUL of its name, so the text budget bounds this loop
            // too, even when many entries name the same list.
            const std::size_t name = string_at(u.enum_pool, off, what + ", item " + std::to_string(i) + "'s name");
            names_end = std::max<uint64_t>(names_end, uint64_t(off) + name + 1);
        }
        if (i == u.enum_table.size())
            fail(what + ": the list runs past the end of its section without a terminator item");
        // A list from index 5 with its terminator at 8 costs 8 - 5 + 1 = 4 items and sets
        // items_end to at least 9.
        walk(i - idx + 1, what);
        items_end = std::max<uint64_t>(items_end, i + 1);
    }
    unrelocated(u.at.enum_table, items_end * sizeof(cmd_enum_item), unit_ + ": its enumeration table");
    unrelocated(u.at.enum_pool, names_end, unit_ + ": its enumeration pool");

    std::size_t item = 0;
    uint64_t records_end = 1;
    // A first_seq of 0 ends the table, so record 0 of the index never opens a block.
    for (; item < u.info_table.size() && u.info_table[item].first_seq != 0; ++item) {
        const uint32_t s = u.info_table[item].first_seq;
        const std::string what = unit_ + ": command info item " + std::to_string(item);
        if (s >= u.foreign_index.size())
            fail(what + " names index record " + std::to_string(s) + ", outside the index (" +
                 std::to_string(u.foreign_index.size()) + " records to the end of its section)");
        std::size_t p = s;
        auto zero = [](const cmd_foreign_ref &r) {
            return r.seq == 0 && r.attr == 0 && r.cid == 0 && r.at_entry == 0;
        };
        for (; p < u.foreign_index.size() && !zero(u.foreign_index[p]); ++p) {
        }
        // Blocks end only at a record with all four fields zero; without this test the next line
        // would count a record that is not there.
        if (p == u.foreign_index.size())
            fail(what + ": its block runs past the end of the index without a zero record");
        walk(p - s + 1, what);
        // One past the furthest zero record, in whatever order the blocks are laid out.
        records_end = std::max<uint64_t>(records_end, p + 1);
    }
    if (item == u.info_table.size())
        fail(unit_ + ": the command info table runs past the end of its section without its "
                     "terminating item");
    // The checker also reads the records between blocks, up to the last block's end.
    walk(item + 1 + records_end, unit_ + ": the command info table");
    // Covers the items and their terminator, since the zero that ends the walk must not change at
    // load either.
    unrelocated(u.at.info_table, (uint64_t(item) + 1) * sizeof(cmd_info_item), unit_ + ": its command info table");
    unrelocated(u.at.foreign_index, records_end * sizeof(cmd_foreign_ref), unit_ + ": its foreign-attribute index");
}

} // namespace

CatalogueFile::CatalogueFile(std::unique_ptr<Tables> tables) : tables_(std::move(tables)) {}
// Defaulted here and not in the class, because unique_ptr needs the complete Tables to destroy it.
// A moved-from value holds no tables, so view() and target() must not be called on it.
CatalogueFile::CatalogueFile(CatalogueFile &&) noexcept = default;
CatalogueFile &CatalogueFile::operator=(CatalogueFile &&) noexcept = default;
CatalogueFile::~CatalogueFile() = default;

CatalogueFile CatalogueFile::read(const std::string &path) { return from_bytes(read_whole(path)); }

CatalogueFile CatalogueFile::from_bytes(std::vector<unsigned char> bytes)
{
    auto t = std::make_unique<Tables>();
    // Must come before the ElfFile is made, which keeps a span over t->bytes and not over the
    // parameter.
    t->bytes = std::move(bytes);
    t->elf = std::make_unique<ElfFile>(std::span<const unsigned char>(t->bytes));
    Builder(*t).run();
    // Set after run(), because the vectors may move their elements as long as they grow.
    t->view.descriptors = t->descriptors.data();
    t->view.names = t->names.data();
    // The resolver captures the address of the map inside the heap-held Tables, so it survives
    // moves of the CatalogueFile but not its end.
    const auto *exported = &t->exported;
    t->view.exported_info_table = [exported](std::string_view unit) -> const cmd_info_item * {
        // The map is keyed by std::string and has no lookup by view, hence the temporary string.
        auto it = exported->find(std::string(unit));
        return it == exported->end() ? nullptr : it->second;
    };
    return CatalogueFile(std::move(t));
}

const check::CatalogueView &CatalogueFile::view() const { return tables_->view; }

std::string_view CatalogueFile::target() const { return tables_->elf->target(); }

} // namespace cmdpaths::reader
