// SPDX-License-Identifier: Apache-2.0
// Hostile library files of exact shapes (written byte by byte, shapes.h)
// against the tool: each is refused in one line with exit status 2, or
// answered as a loading host would be answered, within 256 MiB of address
// space (prlimit --as; not under the sanitizers, whose shadow memory alone
// is larger). Cases that a slip in the reader once let through stand beside
// them: each fails when the slip comes back.
#include "run_program.h"
#include "shapes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using cmdpaths_test::Outcome;
using namespace elf_writer;

std::string scratch(const std::string &name)
{
    return testing::TempDir() + "hostile_" + std::to_string(getpid()) + "_" + name;
}

std::string written(const std::string &name, const std::string &bytes)
{
    const std::string file = scratch(name);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    return file;
}

// The tool on `args`, its address space bounded to 256 MiB.
Outcome bounded(const std::vector<std::string> &args)
{
    std::vector<std::string> argv;
#ifndef CMDPATHS_SANITIZED
    argv = {PRLIMIT, "--as=268435456", "--"};
#endif
    argv.push_back(CMDPATHS_TOOL);
    argv.insert(argv.end(), args.begin(), args.end());
    return cmdpaths_test::run_program(argv);
}

std::string last_lines(const std::string &text, int n)
{
    std::size_t at = text.size();
    for (int i = 0; i <= n && at != std::string::npos && at > 0; ++i)
        at = text.rfind('\n', at - 1);
    return at == std::string::npos ? text : text.substr(at + 1);
}

const std::string small_components = "number  name   kind       entries  commands\n"
                                     "     1  alpha  populated        2         1\n"
                                     "     2  beta   absent\n";

TEST(HostileShapes, AreRefusedOrAnsweredWithinBoundedMemory)
{
    struct Case {
        const char *what;
        std::string bytes;
        std::vector<std::string> args; // after --library FILE
        int status;
        std::string err;  // the whole standard error, or its start when it ends in "..."
        std::string out;  // the end of standard output
    };
    const std::string small = catalogue_file(shapes::small());
    const Case cases[] = {
        {"the small catalogue", small, {"components"}, 0, "", small_components},
        // Every finding a name of a 16 MB file: the first 1000 listed.
        {"two million null names", shapes::null_names(2000000), {"check"}, 1, "",
         "... 1999001 more findings, not listed (the first 1000 of each severity are)\n"
         "0 components, 0 entries: 2000001 invariant, 0 compression, 0 convention findings\n"},
        {"1000 descriptors sharing 1600 entries", shapes::shared_tables(1000, 1600), {"show", "1"}, 2,
         "cmdpaths show: --library 'FILE': component ...", ""},
        {"1800 sections over the same bytes", shapes::aliased_sections(1800, 571 * 1024), {"components"}, 2,
         "cmdpaths components: --library 'FILE': sections 1 and 5 overlap in the file\n", ""},
        {"all-ones RELR bitmaps over padding", shapes::relr_over_padding(1 << 20, 90000), {"components"}, 0, "",
         small_components},
        {"all-ones RELR bitmaps over the tables", shapes::relr_over_tables(1000), {"components"}, 2,
         "cmdpaths components: --library 'FILE': descriptor 0's comp_num is changed by the loader: a "
         "relocation writes at address 0x1...",
         ""},
        {"9999 descriptors sharing 800 items over a run of 40000 zero records", shapes::zero_run(9999, 800, 40000),
         {"check"}, 2, "cmdpaths check: --library 'FILE': component ...", ""},
        {"100000 items over a run of 40000 zero records", shapes::zero_run(1, 100000, 40000), {"components"}, 0, "",
         "     1  u1    populated        2         1\n"},
        {"300000 relocations that differ above bit 32", shapes::far_relocations(300000), {"components"}, 0, "",
         small_components},
    };
    for (const Case &c : cases) {
        const std::string file = written("shape.so", c.bytes);
        std::vector<std::string> args{"--library", file};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Outcome r = bounded(args);
        std::string err = c.err;
        if (auto at = err.find("FILE"); at != std::string::npos)
            err.replace(at, 4, file);
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err.substr(0, 500);
        if (err.ends_with("...")) {
            EXPECT_TRUE(r.err.starts_with(err.substr(0, err.size() - 3))) << c.what << "\n" << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << "\n" << r.err;
        } else {
            EXPECT_EQ(r.err, err) << c.what;
        }
        EXPECT_TRUE(r.out.ends_with(c.out)) << c.what << "\n" << last_lines(r.out, 3);
        unlink(file.c_str());
    }
}

TEST(HostileShapes, TheFindingsOfTheZeroRunAreCountedAndCapped)
{
    const std::string file = written("zero_run.so", shapes::zero_run(1, 100000, 40000));
    Outcome r = bounded({"--library", file, "check"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1002) << last_lines(r.out, 3);
    EXPECT_NE(r.out.find("\n... "), std::string::npos);
    // --json lists as many, and says how many it left out.
    const std::string more = r.out.substr(r.out.find("\n... ") + 5, r.out.find(" more") - r.out.find("\n... ") - 5);
    r = bounded({"--library", file, "check", "--json"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find(R"(],"not_listed":)" + more + R"(,"counts":{)"), std::string::npos) << r.out.substr(0, 300);
    unlink(file.c_str());
}

TEST(HostileShapes, NoFileIsWaitedOnOrReadWholeBeforeItsHeader)
{
    const std::string fifo = scratch("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string good = written("good.so", catalogue_file(shapes::small()));
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--library", fifo, "components"}, {"diff", fifo, good}, {"diff", good, fifo}}) {
        Outcome r = bounded(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.ends_with("'" + fifo + "': not a file\n")) << r.err;
    }
    unlink(fifo.c_str());
    // A GiB of zeros (a sparse file) is no ELF file, told from its first block.
    const std::string zeros = scratch("zeros");
    std::ofstream(zeros).close();
    ASSERT_EQ(truncate(zeros.c_str(), off_t(1) << 30), 0);
    Outcome r = bounded({"--library", zeros, "components"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "cmdpaths components: --library '" + zeros + "': not an ELF file\n");
    unlink(zeros.c_str());
    unlink(good.c_str());
}

} // namespace

namespace {

// The tool over one file written from `image`.
Outcome over(const Image &image, const std::vector<std::string> &args)
{
    const std::string file = written("slip.so", image.file());
    std::vector<std::string> argv{"--library", file};
    argv.insert(argv.end(), args.begin(), args.end());
    Outcome r = bounded(argv);
    unlink(file.c_str());
    return r;
}

std::string hex(uint64_t v)
{
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
    return buf;
}

const std::string sound = "2 components, 2 entries: 0 invariant, 0 compression, 0 convention findings\n";

TEST(ReaderSlips, AnObjectEndingAtItsSectionsEndIsRead)
{
    for (const char *last : {"count", "names", "entries", "info", "pool", "enum_table", "enum_pool", "index"}) {
        Catalogue c = shapes::small();
        c.last = last;
        Image image(x86_64);
        write_catalogue(image, c);
        Outcome r = over(image, {"check"});
        EXPECT_EQ(r.status, 0) << last << ": " << r.err;
        EXPECT_EQ(r.out, sound) << last;
    }
}

TEST(ReaderSlips, APointerToItsSectionsEndLeadsOutside)
{
    Image image(x86_64);
    const Placed at = write_catalogue(image, shapes::small());
    image.repoint(at.descriptors + 8 + 2 * 8, image.data_end()); // descriptor 0's path_pool
    Outcome r = over(image, {"components"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.ends_with(": descriptor 0's path_pool leads outside the file's data (address " +
                                hex(image.data_end()) + ")\n"))
        << r.err;
}

TEST(ReaderSlips, AnEnumerationListWithoutItsTerminatorIsRefused)
{
    Catalogue c = shapes::small();
    c.units[0].entries[0].enum_idx = 1;
    c.units[0].enum_items = {{0, 0}, {1, 1}, {2, 5}}; // and the section ends
    c.units[0].enum_pool = std::string("^one\0two\0", 9);
    c.last = "enum_table";
    Image image(x86_64);
    write_catalogue(image, c);
    Outcome r = over(image, {"components"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.ends_with(": component 1 (alpha), entry 1: its enum_idx 1: the list runs past the end of its "
                                "section without a terminator item\n"))
        << r.err;
}

// The relocations that add a symbol's address to a data word, on every
// target: a descriptor's info_table bound to its unit's exported table
// through one of them reads as the relative one.
TEST(ReaderSlips, EverySymbolicRelocationOfATargetBindsATablePointer)
{
    const std::pair<const Target *, std::vector<uint32_t>> kinds[] = {
        {&x86_64, {1, 6}},       // R_X86_64_64, R_X86_64_GLOB_DAT
        {&i386, {1, 6}},         // R_386_32, R_386_GLOB_DAT
        {&aarch64, {257, 1025}}, // R_AARCH64_ABS64, R_AARCH64_GLOB_DAT
        {&arm, {2, 21}},         // R_ARM_ABS32, R_ARM_GLOB_DAT
        {&ppc64, {38, 43, 20}},  // R_PPC64_ADDR64, R_PPC64_UADDR64, R_PPC64_GLOB_DAT
        {&s390x, {22, 10}},      // R_390_64, R_390_GLOB_DAT
    };
    for (const auto &[target, types] : kinds)
        for (uint32_t type : types) {
            Image image(*target);
            const Placed at = write_catalogue(image, shapes::small());
            const uint64_t word = at.descriptors + (target->is64 ? 16 : 8);
            image.repoint(word, 0);
            image.extra.push_back({word, type, "alpha_command_info_table", static_cast<int64_t>(at.info), true});
            Outcome r = over(image, {"check"});
            EXPECT_EQ(r.status, 0) << target->name << " type " << type << ": " << r.err;
            EXPECT_EQ(r.out, sound) << target->name << " type " << type;
        }
}

TEST(ReaderSlips, RelocationsOntoDataOrPointersWithoutOneAreRefused)
{
    {
        // The loader would add its load address to descriptor 0's comp_num.
        Image image(x86_64);
        const Placed at = write_catalogue(image, shapes::small());
        image.extra.push_back({at.descriptors, x86_64.relative, "", 1, false});
        Outcome r = over(image, {"components"});
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.ends_with(": descriptor 0's comp_num is changed by the loader: a relocation writes at "
                                    "address " + hex(at.descriptors) + "\n"))
            << r.err;
    }
    {
        // ... or to a word of the entry table.
        Image image(x86_64);
        const Placed at = write_catalogue(image, shapes::small());
        image.extra.push_back({at.entries + 68 + 8, x86_64.relative, "", 1, false});
        Outcome r = over(image, {"components"});
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.ends_with(": component 1 (alpha): its entry table is changed by the loader: a relocation "
                                    "writes at address " + hex(at.entries + 76) + "\n"))
            << r.err;
    }
    {
        // A pointer word that holds an address and has no relocation points,
        // loaded, wherever the library is not.
        Image image(x86_64);
        image.style = Image::Style::rel;
        const Placed at = write_catalogue(image, shapes::small());
        image.repoint(at.names + 8, 0);
        image.word(at.names + 8, static_cast<uint32_t>(at.names));
        Outcome r = over(image, {"components"});
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.ends_with(": the pointer word at address " + hex(at.names + 8) + " holds " + hex(at.names) +
                                    " without a relocation: loaded, it would point outside the library\n"))
            << r.err;
    }
}

// RELR packs a run of relocated words into bitmaps of 63 (31) words each:
// the 300 pointers of a long name array read as their RELA records do.
TEST(ReaderSlips, PackedRelocationsReadAsTheirRecords)
{
    Catalogue c = shapes::small();
    for (int i = 3; i < 300; ++i) {
        c.names.push_back("n" + std::to_string(i));
        c.descriptors.insert(c.descriptors.end() - 1, {i, -1});
    }
    for (const Target *target : {&x86_64, &i386}) {
        std::string expected;
        for (Image::Style style : {Image::Style::rela, Image::Style::relr}) {
            Image image(*target);
            image.style = style;
            write_catalogue(image, c);
            Outcome r = over(image, {"components"});
            EXPECT_EQ(r.status, 0) << target->name << ": " << r.err;
            EXPECT_NE(r.out.find("   299  n299   absent\n"), std::string::npos) << target->name;
            if (expected.empty())
                expected = r.out;
            EXPECT_EQ(r.out, expected) << target->name;
        }
    }
}

TEST(ReaderSlips, TheDefaultVersionOfANameBinds)
{
    for (bool hidden : {true, false}) {
        Image image(x86_64);
        image.versions = true;
        // An older name array, first in the symbol table.
        const uint64_t old1 = image.put(std::string("old1\0", 5), 1), old2 = image.put(std::string("old2\0", 5), 1),
                       zero = image.put(std::string("zero\0", 5), 1);
        const uint64_t old = image.put(std::string(24, '\0'));
        image.pointer(old, zero);
        image.pointer(old + 8, old1);
        image.pointer(old + 16, old2);
        image.symbol("component_idx_2_name", old, 24, hidden ? 0x8002 : 2);
        write_catalogue(image, shapes::small());
        Outcome r = over(image, {"components"});
        if (hidden) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, small_components);
        } else {
            EXPECT_EQ(r.status, 2);
            EXPECT_TRUE(r.err.ends_with(": the library defines component_idx_2_name twice, in two versions that both "
                                        "bind\n"))
                << r.err;
        }
    }
}

TEST(ReaderSlips, TextFromTheFileOrTheCommandLineReachesNoTerminatorRaw)
{
    {
        // A symbol's name in a refusal.
        Image image(x86_64);
        const Placed at = write_catalogue(image, shapes::small());
        image.repoint(at.descriptors + 8, 0);
        image.extra.push_back({at.descriptors + 8, 1, "x\\y\x1b[2J", 0, false});
        Outcome r = over(image, {"components"});
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.ends_with(": the pointer word at address " + hex(at.descriptors + 8) +
                                    " points at x\\x5cy\\x1b[2J, which the library does not define\n"))
            << r.err;
    }
    {
        // A component's name in the listing and in the checker's findings.
        Catalogue c = shapes::small();
        c.names[1] = "al\x1b[2J\\pha";
        c.export_info_tables = false;
        Image image(x86_64);
        write_catalogue(image, c);
        Outcome r = over(image, {"components"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("     1  al\\x1b[2J\\x5cpha  populated"), std::string::npos) << r.out;
        r = over(image, {"check"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("invariant: component 1: the library exports no al\\x1b[2J\\x5cpha_command_info_table\n"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
    }
    {
        // A file's name.
        const std::string file = scratch("no\x1b[2Jfile");
        Outcome r = bounded({"--library", file, "components"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
        EXPECT_NE(r.err.find("no\\x1b[2Jfile': No such file or directory\n"), std::string::npos) << r.err;
    }
}

} // namespace
