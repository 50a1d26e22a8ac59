// SPDX-License-Identifier: Apache-2.0
// Tests of the reader of library files: libraries of the switch targets give
// the image of the native build, a library's constructor never runs, hostile
// files get one line and exit 2, and what the reader copies out of the
// bundled and the shipped-shape libraries equals what the loaded libraries
// hold.
#include "run_program.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "catalogue_file.h"
#include "catalogue_image.h"
#include "lookup_library.h"
#include "lookups.h"
#include "path_expander.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>


namespace {

using cmdpaths::check::CatalogueView;
using cmdpaths::reader::CatalogueFile;
using cmdpaths::reader::ElfFile;
using cmdpaths::reader::ReadError;
using namespace cmdpaths_tool;

using cmdpaths_test::Outcome;
using cmdpaths_test::slurp;

// Replaces whatever the file held, so one path can serve case after case. The temporary stream
// closes at the end of the statement, and the bytes are on file before the tool is started on
// them.
void write_file(const std::string &file, const std::string &bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The process number keeps test processes that run side by side apart. Within one process the same
// name gives the same path, so a caller removes its file before the name is wanted afresh.
std::string scratch(const std::string &name)
{
    return testing::TempDir() + "reader_test_" + std::to_string(getpid()) + "_" + name;
}

Outcome cmdpaths(const std::vector<std::string> &args)
{
    std::vector<std::string> argv{CMDPATHS_TOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    return cmdpaths_test::run_program(argv);
}

std::string diff_library(const std::string &variant) { return std::string(DIFF_DIR) + "/" + variant + "/libcmdpaths.so"; }
std::string cross_library(const std::string &triple, const std::string &variant)
{
    return std::string(CROSS_DIR) + "/" + triple + "/" + variant + "/libcmdpaths.so";
}

// A null answer becomes text, since neither std::string nor a stream may be given a null char
// pointer. The spelling matches the value_or("(null)") of the path comparisons below.
std::string text_of(const char *s) { return s ? s : "(null)"; }

// A library loaded on its own, and its tables as a view.
struct Loaded {
    // Nothing closes the handle: the pointers in view and complete lead into the mapped library
    // and stay good until the process ends.
    void *handle = nullptr;
    CatalogueView view;
    PathCompletion complete = nullptr;

    explicit Loaded(const std::string &path)
    {
        // RTLD_LOCAL keeps the library's symbols out of the global scope. Several libraries that
        // define the same names can then be open at once, each asked through its own handle.
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            throw std::runtime_error(dlerror());
        view.descriptors = static_cast<const comp_info_def *>(dlsym(handle, "comp_info_table_def"));
        view.names = static_cast<const char *const *>(dlsym(handle, "component_idx_2_name"));
        // dlsym gives the address of the variable, so the count is read through it, once. The two
        // arrays above are used by address as they are.
        view.name_count = *static_cast<const int32_t *>(dlsym(handle, "last_component_idx"));
        // The lambda captures this copy and not the Loaded object, so the view stays usable when
        // it is copied or outlives the object.
        void *h = handle;
        // Builds the exported name from the unit's name, for instance port_mgr_command_info_table,
        // and gives null when the library exports none.
        view.exported_info_table = [h](std::string_view unit) {
            std::string name = std::string(unit) + "_command_info_table";
            return static_cast<const cmd_info_item *>(dlsym(h, name.c_str()));
        };
        complete = reinterpret_cast<PathCompletion>(dlsym(handle, "cmd_path_complete"));
    }
};

// Every word of every table that a view reaches, and the strings that the
// words name, as text.
std::string tables_text(const CatalogueView &v)
{
    // The text holds numbers, strings and whether a pointer is set, but no address. The loaded
    // tables and the reader's copy lie at different addresses and still have to give equal text.
    std::ostringstream o;
    o << "names " << v.name_count << "\n";
    for (int32_t p = 0; p < v.name_count; ++p)
        o << p << " " << (v.names[p] ? v.names[p] : "(null)") << "\n";
    // A block of index records has no stored length; it ends at the first record whose four fields
    // are all zero.
    auto zero = [](const cmd_foreign_ref &r) { return r.seq == 0 && r.attr == 0 && r.cid == 0 && r.at_entry == 0; };
    for (int32_t i = 0;; ++i) {
        const comp_info_def &d = v.descriptors[i];
        o << "descriptor " << i << " comp_num " << d.comp_num << " set " << !!d.entries << !!d.info_table
          << !!d.path_pool << !!d.enum_table << !!d.enum_pool << !!d.foreign_index << "\n";
        // The break comes after the line is written, so the terminator descriptor's own pointers
        // are compared as well.
        if (d.comp_num == 0)
            break;
        // Descriptor i belongs to component i + 1: descriptor 2 goes with names[2 + 1]. The line
        // says whether the exported table is the very one that the descriptor points to, which
        // comparing contents would not show.
        if (i + 1 < v.name_count && v.names[i + 1])
            o << "exported " << (v.exported_info_table(v.names[i + 1]) == d.info_table) << "\n";
        // Below here all six tables are followed, so a descriptor that lacks one of them is
        // described by its "set" line alone.
        if (!d.entries || !d.path_pool || !d.enum_table || !d.enum_pool || !d.info_table || !d.foreign_index)
            continue;
        o << "pool " << d.path_pool << " enum pool " << d.enum_pool << "\n";
        for (int32_t k = 0;; ++k) {
            const cmd_path_entry &e = d.entries[k];
            // 17 words are 68 bytes of the entry, compared raw so that a field need not be named
            // here to be covered. memcpy reads them without breaking the aliasing rules.
            uint32_t words[17];
            std::memcpy(words, &e, sizeof words);
            for (uint32_t w : words)
                o << w << " ";
            o << "\n";
            if (e.entry_num == 0)
                break;
            // Offset 0 stands for no tail. Any other offset counts bytes from the start of the
            // component's path pool.
            for (uint32_t off : {e.cli_off, e.yes_off, e.no_off, e.ro_off})
                if (off)
                    o << "  " << d.path_pool + off << "\n";
            if (e.enum_idx)
                for (const cmd_enum_item *it = d.enum_table + e.enum_idx;; ++it) {
                    // Written before the test for the end, so the value of the terminating item,
                    // whose name_off is 0, is compared too.
                    o << "  " << it->value << " " << it->name_off << " "
                      << (it->name_off ? d.enum_pool + it->name_off : "") << "\n";
                    if (it->name_off == 0)
                        break;
                }
        }
        for (const cmd_info_item *it = d.info_table;; ++it) {
            o << "info " << it->cid << " " << it->first_seq << "\n";
            if (it->first_seq == 0)
                break;
            // first_seq is the position in foreign_index where the command's block starts, and 0
            // ends the list of info items. A block at position 0 could therefore not be named.
            for (const cmd_foreign_ref *r = d.foreign_index + it->first_seq; !zero(*r); ++r)
                o << "  " << r->seq << " " << r->attr << " " << r->cid << " " << r->at_entry << "\n";
        }
    }
    return o.str();
}

// The image of a view as text, its paths expanded with `complete`.
std::string image_text(const CatalogueView &view, PathCompletion complete)
{
    // The function that expands paths comes from a loaded library, while the tables may come from
    // a file of another target. Such a file can be expanded without running any of its code.
    PathExpander expander(complete);
    CatalogueImage image =
        image_of(view, [&](const comp_info_def &d, int32_t k, int kind) { return expander.expand(d, k, kind); });
    std::ostringstream o;
    for (const ImageComponent &c : image.components) {
        o << c.number << " " << c.name << " " << c.has_tables << "\n";
        for (const ImageEntry &e : c.entries) {
            o << " " << e.entry_num << " " << e.attr << " " << e.cid << " " << e.flags << "\n";
            // A path that an entry lacks still takes a line, so the paths after it keep their
            // place and a path moved from one kind to another shows as a difference.
            for (const auto &p : e.paths)
                o << "  " << (p ? *p : "(none)") << "\n";
            for (const auto &[value, name] : e.list)
                o << "  = " << value << " " << name << "\n";
        }
        for (const ImageBlock &b : c.blocks) {
            o << " block " << b.cid << "\n";
            for (const cmd_foreign_ref &r : b.records)
                o << "  " << r.seq << " " << r.attr << " " << r.cid << " " << r.at_entry << "\n";
        }
    }
    return o.str();
}

// CrossTargets pairs these by position with its list of target names, so a triple added or moved
// here needs the same change there.
const char *const triples[] = {"aarch64-linux-gnu", "arm-linux-gnueabihf", "powerpc64-linux-gnu",
                               "s390x-linux-gnu",   "i386-linux-gnu",      "x86_64-linux-gnu"};

TEST(CrossTargets, EachGivesTheImageOfTheNativeBuild)
{
    Loaded native(diff_library("base"));
    const std::string expected = image_text(native.view, native.complete);
    // Guards the comparisons below: if the native image came out empty, equally empty images from
    // the targets would pass.
    ASSERT_NE(expected.find("/configure/interface@/port/duplex/mode"), std::string::npos);
    const char *const targets[] = {"aarch64", "arm", "ppc64", "s390x", "i386", "x86-64"};
    for (std::size_t i = 0; i < std::size(triples); ++i) {
        CatalogueFile file = CatalogueFile::read(cross_library(triples[i], "base"));
        EXPECT_EQ(file.target(), targets[i]);
        EXPECT_EQ(cmdpaths::check::check_catalogue(file.view()).count(cmdpaths::check::Severity::invariant), 0u)
            << triples[i];
        // The targets differ in pointer width and byte order (arm and i386 have 32-bit pointers,
        // powerpc64 and s390x put the high byte first). Equal text shows that the reader brought
        // both to the host's form.
        EXPECT_EQ(image_text(file.view(), native.complete), expected) << triples[i];
    }
}

TEST(CrossTargets, PairsDiffWithTheirOneEdit)
{
    // The edit's line, whatever the widths of the report's columns.
    const std::regex line("\n  port_mgr 3  cid 2  0x02030002  cli-path +/configure/interface@/port/duplex/mode -> "
                          "/configure/interface@/port/duplex/setting\n");
    // The report of the build host's pair, which holds the edit's line.
    Outcome native = cmdpaths({"diff", diff_library("base"), diff_library("cli_path")});
    // A diff exits with 1 when it reports changes, 0 when it finds none and 2 when it refuses a
    // file; tests in this file expect each of the three.
    EXPECT_EQ(native.status, 1) << native.err;
    EXPECT_TRUE(std::regex_search(native.out, line)) << native.out;
    for (const char *triple : triples) {
        Outcome r = cmdpaths({"diff", cross_library(triple, "base"), cross_library(triple, "cli_path")});
        EXPECT_EQ(r.status, 1) << triple << r.err;
        // The whole report is compared, although the paths given to the tool differ. It can
        // therefore carry neither a file's path nor anything peculiar to the target.
        EXPECT_EQ(r.out, native.out) << triple;
    }
    // The build host's library against a target's.
    Outcome r = cmdpaths({"diff", diff_library("base"), cross_library("s390x-linux-gnu", "cli_path")});
    // Here the two sides differ in target as well as in the edit. Only the edit's line is looked
    // for, not the whole report.
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(std::regex_search(r.out, line)) << r.out;
}

TEST(CrossTargets, LibraryFilesAnswerAsTheNativeBuild)
{
    // In both attrs asked for, bits 16 to 23 hold 3, the number of port_mgr: 0x02030002 >> 16 is
    // 0x0203, whose low byte is 0x03.
    const std::vector<std::vector<std::string>> commands = {
        {"components"}, {"show", "port_mgr", "--mode", "xml"}, {"path", "2", "0x02030002"},
        {"path", "9", "0x30030007", "--json"}, {"enum", "2", "0x02030002", "1"}, {"find", "duplex"}, {"check"}};
    for (const auto &command : commands) {
        std::vector<std::string> native{"--library", diff_library("base")};
        native.insert(native.end(), command.begin(), command.end());
        Outcome expected = cmdpaths(native);
        // The native run has to succeed first; otherwise two equal failures would count as
        // agreement.
        EXPECT_EQ(expected.status, 0) << command[0] << expected.err;
        for (const char *triple : triples) {
            std::vector<std::string> cross{"--library", cross_library(triple, "base")};
            cross.insert(cross.end(), command.begin(), command.end());
            Outcome r = cmdpaths(cross);
            EXPECT_EQ(r.status, expected.status) << triple << " " << command[0];
            EXPECT_EQ(r.out, expected.out) << triple << " " << command[0];
            EXPECT_EQ(r.err, expected.err) << triple << " " << command[0];
        }
    }
}

TEST(NothingRuns, AConstructorLeavesNoMark)
{
    // Removes a mark left by an earlier run, so that the check at the end speaks of this run
    // alone.
    unlink(CONSTRUCTOR_MARK);
    // Loaded, the library would create the file, print and never return.
    Outcome r = cmdpaths({"diff", diff_library("base"), MARKED_LIBRARY});
    // Status 0 with "no changes" shows that the library was read and compared. Had it been
    // refused, the absence of the mark would prove little.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "no changes\nsummary\n  total  0 breaking, 0 compatible\n");
    EXPECT_EQ(r.err, "");
    EXPECT_NE(access(CONSTRUCTOR_MARK, F_OK), 0) << "the constructor ran";
}

// The file offset of the bytes at `addr`.
uint64_t file_offset(const ElfFile &elf, uint64_t addr)
{
    const ElfFile::Section *s = elf.section_at(addr);
    if (!s)
        throw std::runtime_error("no section holds the address");
    // The distance into the section is the same in memory and in the file. With a section at
    // address 0x4000 and offset 0x3000, address 0x4010 gives 0x3010. This holds only for sections
    // whose bytes are stored in the file.
    return s->offset + (addr - s->addr);
}

// Overwrites four bytes in the target's order: 0x01000000 becomes 01 00 00 00 with the high byte
// first, and 00 00 00 01 otherwise. The string is not grown, so at + 4 must not pass its end.
void put_word(std::string &bytes, uint64_t at, uint32_t v, bool big_endian)
{
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(at) + static_cast<std::size_t>(i)] = static_cast<char>(v >> (big_endian ? 8 * (3 - i) : 8 * i));
}

TEST(HostileFiles, GetOneLineAndExitTwo)
{
    const std::string good = slurp(diff_library("base"));
    const auto *data = reinterpret_cast<const unsigned char *>(good.data());
    // The reader is given a span over the bytes of good itself, so good is left unchanged from
    // here on; the cases below edit copies.
    ElfFile elf(std::span(data, good.size()));
    const bool be = elf.big_endian(), is64 = elf.is64();
    const unsigned ptr = elf.pointer_size();
    // A descriptor is comp_num, padded to the size of a pointer, and six pointers: 8 + 6 * 8 = 56
    // bytes, or 4 + 6 * 4 = 28.
    const uint64_t record = ptr == 8 ? 56 : 28;
    auto patched = [&](uint64_t at, uint32_t v) {
        std::string bytes = good;
        put_word(bytes, at, v, be);
        return bytes;
    };
    auto object = [&](const char *name) { return elf.symbol(name).value(); };
    const auto descriptors = object("comp_info_table_def");
    // The count includes the terminator, which is why the case without one overwrites the comp_num
    // of record held - 1.
    const uint64_t held = descriptors.size / record;
    // port_mgr, component 3: its entry table and its command info table.
    const uint64_t port_mgr = descriptors.value + 2 * record;
    // The pointer to the entries follows comp_num, one pointer size into the descriptor. It yields
    // an address, which still has to be turned into a file offset before it can be patched.
    const uint64_t entries = file_offset(elf, elf.pointer_at(port_mgr + ptr));
    const uint64_t info = file_offset(elf, object("port_mgr_command_info_table").value);
    // Where the ELF header keeps the offset of the section header table, and the size of one
    // section header, for 64-bit and 32-bit files. One header past the table's start is section 1,
    // the one that a case below moves outside the file.
    const uint64_t shoff = is64 ? 40 : 32, shentsize = is64 ? 64 : 40;
    uint64_t sections = 0;
    for (int i = 0; i < (is64 ? 8 : 4); ++i)
        sections |= uint64_t(data[shoff + i]) << (8 * i);

    // The pointer word of port_mgr's path pool, pointed past every section:
    // the addend of its relocation record (RELA), or the word (REL).
    const uint64_t pool_word = port_mgr + (ptr == 8 ? 24 : 12);
    std::string pool_outside = good;
    for (const ElfFile::Section &sec : elf.sections()) {
        // Section type 4 is RELA and 9 is REL. A record is an offset and an info word, and RELA
        // adds an addend, so it takes three words (24 or 12 bytes) against two (16 or 8).
        const unsigned size = sec.type == 4 ? (is64 ? 24 : 12) : is64 ? 16 : 8;
        if (sec.type != 4 && sec.type != 9)
            continue;
        for (uint64_t at = sec.offset; at + size <= sec.offset + sec.size; at += size) {
            uint64_t where = 0;
            for (unsigned i = 0; i < ptr; ++i)
                where |= uint64_t(data[at + i]) << (8 * i);
            if (where != pool_word)
                continue;
            // In a RELA record the addend is the third word, hence 2 * ptr. Only four bytes are
            // written, enough for an address below 4 GiB.
            put_word(pool_outside, sec.type == 4 ? at + 2 * ptr : file_offset(elf, pool_word), 0x7fffff00, be);
        }
    }
    // Fails when no relocation record for the pool's word was found, since the case would then
    // feed the tool an intact library.
    ASSERT_NE(pool_outside, good);

    struct Case {
        const char *what;
        std::string bytes;
        std::string message; // the whole reason, or its start when it ends in "..."
    };
    // Bytes 16 and 18 of the header start the type and the machine: 0x34, 0x12 is read as 0x1234,
    // or 4660, and type 1 is an object file. In an entry, byte 12 starts cli_off and byte 24
    // enum_idx; in an info item, byte 4 starts first_seq. Descriptors are counted from 0 in the
    // messages and components from 1, so descriptor 2 is component 3.
    const Case cases[] = {
        {"empty", "", "not an ELF file"},
        {"not ELF", "registry:\n  - [1, idle_agent, empty]\n", "not an ELF file"},
        {"cut in the header", good.substr(0, 20),
         "truncated: the ELF header takes " + std::to_string(is64 ? 64 : 52) + " bytes, the file holds 20"},
        {"cut in half", good.substr(0, good.size() / 2), "the ..."},
        {"another machine", [&] { std::string b = good; b[18] = 0x34; b[19] = 0x12; return b; }(),
         std::string("ELF machine 4660 (") + (is64 ? "64" : "32") + "-bit) is not a target this reader knows ..."},
        {"an object file", [&] { std::string b = good; b[16] = 1; return b; }(), "not a shared library (ELF type 1)"},
        {"a section outside the file", patched(sections + shentsize + (is64 ? 24 : 16), 0x7fff0000),
         "section 1 lies outside the file ..."},
        {"a count out of range", patched(file_offset(elf, object("last_component_idx").value), 1000000),
         "last_component_idx is 1000000, but component_idx_2_name holds " +
             std::to_string(object("component_idx_2_name").size / ptr) + " names"},
        {"no terminator descriptor", patched(file_offset(elf, descriptors.value + (held - 1) * record), 99),
         "comp_info_table_def holds " + std::to_string(held) + " descriptors and no terminator among them"},
        {"a pointer outside the file's data", pool_outside,
         "descriptor 2's path_pool leads outside the file's data (address 0x7fffff00)"},
        {"a tail offset out of its pool", patched(entries + 12, 0x7fffffff),
         "component 3 (port_mgr), entry 1: its cli tail at offset 2147483647 lies outside its object ..."},
        {"an enumeration index out of its table", patched(entries + 24, 0x10000000),
         "component 3 (port_mgr), entry 1: its enum_idx 268435456 lies outside the enumeration table ..."},
        {"an index block out of the index", patched(info + 4, 0x01000000),
         "component 3 (port_mgr): command info item 0 names index record 16777216, outside the index ..."},
    };
    const std::string file = scratch("hostile.so");
    for (const Case &c : cases) {
        write_file(file, c.bytes);
        const std::vector<std::string> argv{CMDPATHS_TOOL, "diff", diff_library("base"), file};
        const std::string line = "cmdpaths diff: NEW '" + file + "': " + c.message;
        EXPECT_TRUE(cmdpaths_test::refused(argv, cmdpaths_test::run_program(argv),
                                           line.ends_with("...") ? line : line + "\n"))
            << c.what;
    }
    // A file too large to be a catalogue library is not read at all (a
    // sparse one here: no byte of it is written).
    ASSERT_EQ(truncate(file.c_str(), (off_t(1) << 30) + 1), 0);
    // The size is 2^30 + 1 = 1073741825 bytes, a single byte over the limit of 1024 MiB, so the
    // test holds the limit itself and not just some huge size.
    Outcome r = cmdpaths({"diff", diff_library("base"), file});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "cmdpaths diff: NEW '" + file + "': holds 1073741825 bytes, more than the 1024 MiB that the "
                     "reader takes\n");
    unlink(file.c_str());
}

TEST(Agreement, TablesAndPathsEqualThoseOfTheLoadedLibrary)
{
    for (const char *path : {BUNDLED_LIBRARY, SHIPPED_LIBRARY, SHIPPED_RELR_LIBRARY}) {
        Loaded loaded(path);
        CatalogueFile file = CatalogueFile::read(path);
        const std::string tables = tables_text(loaded.view);
        // Two empty texts would also be equal; the floor shows that the tables were really walked.
        EXPECT_GT(tables.size(), 10000u) << path;
        EXPECT_EQ(tables_text(file.view()), tables) << path;
        EXPECT_EQ(image_text(file.view(), loaded.complete), image_text(loaded.view, loaded.complete)) << path;

        // Each path of the file's image as the loaded library's own lookups
        // give it: by position for cli paths, and for every kind through
        // the search wherever the search finds that entry.
        index_test::LookupLibrary lib = index_test::load_library(path);
        PathExpander expander(loaded.complete);
        CatalogueImage image = image_of(file.view(), [&](const comp_info_def &d, int32_t k, int kind) {
            return expander.expand(d, k, kind);
        });
        std::size_t searched = 0;
        for (const ImageComponent &c : image.components) {
            // Lookups by position take the descriptor's index, one below the component's number.
            // The xmlpath_get calls further down have no argument for a component, so the
            // library's current one is set before them.
            const int32_t idx = c.number - 1;
            *lib.comp_index = c.number;
            for (std::size_t k = 0; k < c.entries.size(); ++k) {
                const ImageEntry &e = c.entries[k];
                EXPECT_EQ(text_of(lib.path_get_from_entry(idx, static_cast<int32_t>(k))),
                          e.paths[0].value_or("(null)")) << path << " " << c.name << " " << k;
                // The search may settle on another entry for the same cid and attr. Its path says
                // nothing of entry k, so such an entry is compared by position only.
                if (lib.find_attr(idx, e.cid, e.attr, nullptr) != &lib.descriptors[idx].entries[k])
                    continue;
                ++searched;
                for (uint32_t kind : {3u, 0u, 1u, 2u}) { // cli, yes, no, readonly
                    // The image keeps the cli path first and then yes, no and readonly, while the
                    // lookups number cli last: kind 3 maps to 0, and kinds 0, 1 and 2 map to 1, 2
                    // and 3.
                    const std::size_t at = kind == 3 ? 0 : kind + 1;
                    EXPECT_EQ(text_of(lib.xmlpath_get(e.cid, e.attr, nullptr, kind)), e.paths[at].value_or("(null)"))
                        << path << " " << c.name << " " << k;
                }
            }
        }
        // Keeps the skip above from quietly emptying the comparison by search.
        EXPECT_GT(searched, 500u) << path;
    }
}

// Standard output of the calls in `run`, which both the loaded library and
// the file's lookups print to.
template <typename Run>
std::string printed(Run run)
{
    // Text still buffered from before would otherwise be written into the capture file once
    // descriptor 1 points there.
    std::fflush(stdout);
    const std::string file = scratch("stdout");
    int saved = dup(1);
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    close(fd);
    std::string answers = run();
    // Flushed before descriptor 1 is restored, or the end of the captured text would go to the
    // real standard output.
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::string text = slurp(file);
    unlink(file.c_str());
    return text + "--\n" + answers;
}

// Every answer of the lookups to the inputs that the catalogue gives
// meaning to: per entry, its (cid, attr), another cid, cid 0, another type
// code; every kind; every value of its list and one that is not; every
// component's dump in every mode; every name and two that are not.
struct Answers {
    index_test::LookupLibrary &lib;
    using Show = void (*)(int32_t, int32_t);
    Show show;

    // Puts one fixed sequence of questions to l and returns the answers as text; what the calls
    // print themselves goes to standard output, where printed collects it. The current component
    // carries over from call to call, so both sides must be asked in the same order.
    template <typename L>
    std::string all(L &&l, const CatalogueView &view)
    {
        std::ostringstream o;
        for (int32_t p = 0; p < view.name_count; ++p) {
            // A start value that makes it visible whether a failed lookup wrote to n or left it
            // alone. The number is streamed after the call because operands of << are evaluated
            // from left to right since C++17.
            int32_t n = -7;
            o << l.name(view.names[p], &n) << " " << n << "\n";
        }
        for (const char *name : {"", "no_such_component"}) {
            int32_t n = -7;
            o << l.name(name, &n) << " " << n << "\n";
        }
        for (int32_t i = 0; view.descriptors[i].comp_num != 0; ++i) {
            for (int32_t mode = 0; mode <= 5; ++mode) {
                l.show(i + 1, mode);
                // Marks the end of a dump, so that a line which slips from one dump into the next
                // changes the text, and a dump that prints nothing still leaves a trace.
                std::printf("|\n");
            }
            const comp_info_def &d = view.descriptors[i];
            // Every kind of component, searched: absent, empty, populated;
            // with no current component, then with this one.
            for (int32_t current : {-1, i + 1}) {
                l.comp_index() = current;
                // For descriptor 2 these are 0x00030001, 0x00FF0001 and 0x00000001: the
                // component's own number in bits 16 to 23, then 0xFF, then 0.
                for (uint32_t attr : {uint32_t(i + 1) << 16 | 1u, 0x00FF0001u, 0x00000001u})
                    ask(l, 0, attr, nullptr, o);
            }
            if (!d.entries)
                continue;
            for (int32_t k = 0; d.entries[k].entry_num != 0; ++k) {
                const cmd_path_entry &e = d.entries[k];
                // From cid 2 and attr 0x02030002 come cids 2, 3 and 0 and attrs 0x02030002,
                // 0x07030002 and 0x02037FFE, nine questions in all. The last attr keeps the upper
                // half and replaces the lower.
                for (int32_t cid : {e.cid, e.cid + 1, 0})
                    for (uint32_t attr : {e.attr, e.attr ^ 0x05000000u, (e.attr & 0xFFFF0000u) | 0x7FFEu})
                        ask(l, cid, attr, e.enum_idx ? d.enum_table + e.enum_idx : nullptr, o);
                // The reverse lookup of the paths found, for about a hundred
                // entries of the catalogue.
                if (++asked_ % stride_ != 0)
                    continue;
                l.comp_index() = i + 1;
                for (uint32_t kind : {0u, 1u, 2u, 3u}) {
                    const char *found = l.xmlpath_get(e.cid, e.attr, nullptr, kind);
                    if (!found)
                        continue;
                    // Held as a copy, so the path stays the same whatever the reverse lookup does
                    // to the storage behind found.
                    const std::string path = found;
                    reverse(l, int32_t(kind), path, o);
                }
            }
        }
        reverse(l, 3, "/no/such/path", o);
        // Kind 4 lies outside the four path kinds, so this compares how the two sides turn down a
        // kind.
        reverse(l, 4, "/", o);
        return o.str();
    }

    // asked_ counts the entries seen, and one in stride_ gets the reverse lookup. It has to be
    // back at 0 before a second run, or the two sides would sample different entries.
    std::size_t asked_ = 0, stride_ = 1;

    template <typename L>
    void reverse(L &l, int32_t kind, const std::string &path, std::ostringstream &o)
    {
        o << "reverse " << kind << " " << path << ":";
        uint32_t cursor = 0;
        int32_t c = -1, e = -1;
        // The cursor starts at 0 and is handed back on each call, so the loop gathers every match
        // and not just the first. A path shared by two entries gives two pairs, written as
        // descriptor index/entry index.
        while (l.find_path(kind, path.c_str(), &cursor, &c, &e) == 1)
            o << " " << c << "/" << e;
        o << "\n";
    }

    template <typename L>
    void ask(L &l, int32_t cid, uint32_t attr, const cmd_enum_item *list, std::ostringstream &o)
    {
                        // 9 here and 99 below are start values that show in the text when a lookup
                        // leaves the key flag unwritten.
                        uint8_t is_key = 9;
                        o << text_of(l.path_get(cid, attr, &is_key)) << " " << int(is_key) << " "
                          << l.exact() << "\n";
                        // Kind 7 is none of the four path kinds, so the answer to an unknown kind
                        // is compared as well.
                        for (uint32_t kind : {0u, 1u, 2u, 3u, 7u}) {
                            uint32_t key = 99;
                            o << text_of(l.xmlpath_get(cid, attr, &key, kind)) << " " << key << " "
                              << l.exact() << "\n";
                        }
                        // A set asks about a value once, even if the list repeats it or holds one
                        // of these three, and in ascending order, which keeps the two texts in
                        // step.
                        std::set<int32_t> values{0, -1, 1000001};
                        for (const cmd_enum_item *it = list; it && it->name_off; ++it)
                            values.insert(it->value);
                        for (int32_t v : values)
                            o << text_of(l.enum_get(cid, attr, v)) << " " << l.enum_map_get(cid, attr, v) << "\n";
    }
};

// The loaded library's functions, and the file's lookups, as one shape.
struct LoadedCalls {
    index_test::LookupLibrary &lib;
    Answers::Show show_fn;
    int32_t name(const char *n, int32_t *num) { return lib.find_comp_index_from_name(n, 0, num); }
    void show(int32_t c, int32_t m) { show_fn(c, m); }
    // Returns a reference because Answers assigns the current component through it; FileCalls does
    // the same for the lookups' own state.
    int32_t &comp_index() { return *lib.comp_index; }
    int32_t exact() { return *lib.exact; }
    const char *path_get(int32_t c, uint32_t a, uint8_t *k) { return lib.path_get(c, a, k); }
    const char *xmlpath_get(int32_t c, uint32_t a, uint32_t *k, uint32_t kind) { return lib.xmlpath_get(c, a, k, kind); }
    const char *enum_get(int32_t c, uint32_t a, int32_t v) { return lib.enum_get(c, a, v); }
    int32_t enum_map_get(int32_t c, uint32_t a, int32_t v) { return lib.enum_map_get(c, a, v); }
    using FindPath = int32_t (*)(int32_t, const char *, uint32_t *, int32_t *, int32_t *);
    FindPath find_path_fn;
    int32_t find_path(int32_t k, const char *p, uint32_t *cur, int32_t *c, int32_t *e) { return find_path_fn(k, p, cur, c, e); }
};
struct FileCalls {
    Lookups &l;
    int32_t name(const char *n, int32_t *num) { return l.find_comp_index_from_name(n, num); }
    void show(int32_t c, int32_t m) { l.path_show(c, m); }
    int32_t &comp_index() { return l.comp_index(); }
    int32_t exact() { return l.exact_path_found(); }
    const char *path_get(int32_t c, uint32_t a, uint8_t *k) { return l.path_get(c, a, k); }
    const char *xmlpath_get(int32_t c, uint32_t a, uint32_t *k, uint32_t kind) { return l.xmlpath_get(c, a, k, kind); }
    const char *enum_get(int32_t c, uint32_t a, int32_t v) { return l.enum_get(c, a, v); }
    int32_t enum_map_get(int32_t c, uint32_t a, int32_t v) { return l.enum_map_get(c, a, v); }
    int32_t find_path(int32_t k, const char *p, uint32_t *cur, int32_t *c, int32_t *e) { return l.find_path(k, p, cur, c, e); }
};

TEST(Agreement, LookupsOverTheFileAnswerAsTheLoadedLibrary)
{
    for (const char *path : {BUNDLED_LIBRARY, SHIPPED_LIBRARY, TOOL_FIXTURE_LIBRARY}) {
        index_test::LookupLibrary lib = index_test::load_library(path);
        auto show = reinterpret_cast<Answers::Show>(dlsym(lib.handle, "cmd_path_show"));
        auto complete = reinterpret_cast<PathCompletion>(dlsym(lib.handle, "cmd_path_complete"));
        ASSERT_TRUE(show && complete);
        // The last member, the search for exported info tables, stays empty: Answers does not call
        // it, and calling an empty std::function would throw.
        CatalogueView loaded_view{lib.descriptors, lib.names, *lib.name_count, {}};
        CatalogueFile file = CatalogueFile::read(path);
        // Paths are expanded by the loaded library's own function on this side too, so a
        // difference points to the tables read or to the lookups over them, not to the expansion.
        std::unique_ptr<Lookups> lookups = file_lookups(file.view(), complete);
        auto find_path = reinterpret_cast<LoadedCalls::FindPath>(dlsym(lib.handle, "cmdpaths_find_path"));
        ASSERT_TRUE(find_path);
        std::size_t entries = 0;
        for (int32_t i = 0; lib.descriptors[i].comp_num != 0; ++i)
            for (const cmd_path_entry *e = lib.descriptors[i].entries; e && e->entry_num != 0; ++e)
                ++entries;
        Answers answers{lib, show};
        // With 250 entries the stride is 2 and 125 of them are looked up in reverse. The floor of
        // 1 keeps the modulo from dividing by zero when there are fewer than 100.
        answers.stride_ = std::max<std::size_t>(1, entries / 100);
        LoadedCalls loaded{lib, show, find_path};
        FileCalls from_file{*lookups};
        const std::string expected = printed([&] { return answers.all(loaded, loaded_view); });
        answers.asked_ = 0;
        // These checks look at the loaded library's answers alone. They show that the questions
        // reached the failing branches, so that agreement covers more than successful lookups.
        EXPECT_NE(expected.find("path-not-found"), std::string::npos) << path;
        EXPECT_NE(expected.find("enum_get failed"), std::string::npos) << path;
        EXPECT_NE(expected.find("component does not support xml"), std::string::npos) << path;
        EXPECT_NE(expected.find("bad-comp-idx"), std::string::npos) << path;
        EXPECT_EQ(expected.find("reverse 3 /no/such/path: \n"), std::string::npos) << path;
        // The colon directly followed by the line's end means no match for the unknown path; the
        // next check wants at least one cli path that was found back.
        EXPECT_NE(expected.find("reverse 3 /no/such/path:\n"), std::string::npos) << path;
        EXPECT_TRUE(std::regex_search(expected, std::regex("\nreverse 3 [^:]+: [0-9]+/[0-9]+"))) << path;
        const std::string got = printed([&] { return answers.all(from_file, file.view()); });
        EXPECT_EQ(got.size(), expected.size()) << path;
        // Compared as a bool because EXPECT_EQ would print both texts in full on failure; the
        // block below shows only a window around the first difference.
        EXPECT_TRUE(got == expected) << path;
        if (got != expected) {
            auto at = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
            // The window starts 200 characters before the first difference, or at 0 when it comes
            // earlier than that. If one text is a prefix of the other, the difference lies at the
            // shorter one's end and the start is still within both.
            std::size_t from = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, at.first - got.begin() - 200));
            ADD_FAILURE() << "file:\n" << got.substr(from, 400) << "\nloaded:\n" << expected.substr(from, 400);
        }
    }
}

} // namespace
