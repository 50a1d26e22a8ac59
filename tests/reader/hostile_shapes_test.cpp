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
