// SPDX-License-Identifier: Apache-2.0
// cmdpaths html and diff --html as files on disk: what is written, how the
// texts of the tables are escaped, the folders refused, and a run that
// fails half way (a file size limit) leaving nothing behind. The pages in a
// browser are tests/browser's.
#include <gtest/gtest.h>

#include "run_program.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using cmdpaths_test::Outcome;
using cmdpaths_test::refused;
using cmdpaths_test::run_program;
using cmdpaths_test::slurp;

const std::string fixture = std::string(FIXTURE_LIBRARY_DIR) + "/libcmdpaths.so.0";

// A new, empty scratch folder of the test's own: the process's id in its
// name, since the flavours' tests run at once.
std::string scratch(const std::string &name)
{
    std::string dir = testing::TempDir() + "cmdpaths_html_" + std::to_string(getpid()) + "_" + name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::set<std::string> files_in(const std::string &dir)
{
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

std::vector<std::string> html(const std::string &outdir)
{
    return {CMDPATHS_TOOL, "--library", fixture, "html", outdir};
}

TEST(HtmlSite, IsWrittenWholeAndReplacedWhole)
{
    const std::string dir = scratch("site"), site = dir + "/site";
    Outcome r = run_program(html(site + "/"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, site + "/index.html: 256 components, 2 component pages\n");
    EXPECT_EQ(r.err, "");
    const std::set<std::string> written{".cmdpaths-html",  "component-256.html", "component-4.html", "index.html",
                                        "search-index.js", "search.js",          "site.css"};
    EXPECT_EQ(files_in(site), written);
    EXPECT_EQ(files_in(dir), std::set<std::string>{"site"}); // no staging folder left
    EXPECT_EQ(fs::status(site).permissions() & fs::perms::others_read, fs::perms::others_read);

    // Texts of the tables, escaped for HTML and for the script: delta's
    // test command holds say"hi"\x, a tab, an e-acute and the byte 0xFF.
    const std::string page = slurp(site + "/component-4.html"), data = slurp(site + "/search-index.js");
    EXPECT_NE(page.find("<code>/@/test/delta/echo/say&quot;hi&quot;\\x\\x09\xc3\xa9\\xff</code>"), std::string::npos);
    // The path after the 1 character that it shares with the entry before.
    EXPECT_NE(data.find("1,\"@/test/delta/echo/say\\\"hi\\\"\\\\x\\\\x09\xc3\xa9\\\\xff\""), std::string::npos);
    EXPECT_TRUE(data.starts_with("window.CMDPATHS_INDEX = {\"components\":[[1,\"alpha\",\"absent\",0,0],"));
    EXPECT_NE(page.find("<tr id=\"e-1\">"), std::string::npos); // delta's foreign head entry
    EXPECT_NE(page.find("key_ref <code>0x00040002</code> (entry 2)"), std::string::npos);

    // A second run replaces the site, files it did not write included.
    std::ofstream(site + "/stale.html") << "old";
    r = run_program(html(site));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(files_in(site), written);
    EXPECT_EQ(files_in(dir), std::set<std::string>{"site"});
}

TEST(HtmlSite, RefusesFoldersItMayNotReplace)
{
    const std::string dir = scratch("refused");
    fs::create_directories(dir + "/mine");
    fs::create_directories(dir + "/empty");
    std::ofstream(dir + "/mine/notes.txt") << "keep";
    std::ofstream(dir + "/file") << "keep";
    fs::create_directory_symlink("empty", dir + "/link");
    struct Case {
        std::vector<std::string> argv;
        std::string err;
    };
    const Case cases[] = {
        {{CMDPATHS_TOOL, "html"}, "cmdpaths html: missing OUTDIR\n"},
        {{CMDPATHS_TOOL, "html", "a", "b"}, "cmdpaths html: unexpected argument 'b'\n"},
        {{CMDPATHS_TOOL, "html", "a", "--json"}, "cmdpaths html: unknown option '--json'\n"},
        {html(""), "cmdpaths html: OUTDIR '': the folder name is empty\n"},
        {html(dir + "/mine/.."), "cmdpaths html: OUTDIR '" + dir + "/mine/..': give the folder by its own name, not '..'\n"},
        {html(dir + "/empty/./"), "cmdpaths html: OUTDIR '" + dir + "/empty/./': give the folder by its own name, not '.'\n"},
        {html(dir + "/mine"), "cmdpaths html: OUTDIR '" + dir +
                                  "/mine': holds files that 'cmdpaths html' did not write (no .cmdpaths-html); "
                                  "give a new or an empty folder\n"},
        {html(dir + "/file"), "cmdpaths html: OUTDIR '" + dir + "/file': is not a folder\n"},
        {html(dir + "/link"),
         "cmdpaths html: OUTDIR '" + dir + "/link': is a symbolic link; give the folder that it names\n"},
        {html(dir + "/none/site"),
         "cmdpaths html: OUTDIR '" + dir + "/none/site': cannot create a folder in " + dir +
             "/none: No such file or directory\n"},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(refused(c.argv, run_program(c.argv), c.err));
    EXPECT_EQ(files_in(dir), (std::set<std::string>{"empty", "file", "link", "mine"}));
    EXPECT_TRUE(files_in(dir + "/empty").empty());
    EXPECT_EQ(files_in(dir + "/mine"), std::set<std::string>{"notes.txt"});
}

// The tool under a file size limit of 8 KiB, so that the site's larger
// files cannot be written: SIGXFSZ ignored, each write fails with EFBIG.
std::vector<std::string> limited(const std::vector<std::string> &argv)
{
    std::vector<std::string> shell{"/bin/bash", "-c", "trap '' XFSZ; ulimit -f 8; exec \"$@\"", "bash"};
    shell.insert(shell.end(), argv.begin(), argv.end());
    return shell;
}

TEST(HtmlSite, AFailedWriteLeavesNothingBehind)
{
    const std::string dir = scratch("failed"), site = dir + "/site";
    const std::vector<std::string> argv = limited(html(site));
    EXPECT_TRUE(refused(argv, run_program(argv), "cmdpaths html: OUTDIR '" + site + "': cannot write " + dir + "/.site.cmdpaths-..."));
    EXPECT_TRUE(files_in(dir).empty());

    // An earlier site stays as it was.
    ASSERT_EQ(run_program(html(site)).status, 0);
    const std::string index = slurp(site + "/index.html");
    EXPECT_TRUE(refused(argv, run_program(argv), "cmdpaths html: OUTDIR '" + site + "': cannot write ..."));
    EXPECT_EQ(files_in(dir), std::set<std::string>{"site"});
    EXPECT_EQ(slurp(site + "/index.html"), index);
}

TEST(DiffHtml, WritesThePageBesideTheReport)
{
    const std::string dir = scratch("diff"), page = dir + "/diff.html";
    Outcome text = run_program({CMDPATHS_TOOL, "diff", fixture, BUNDLED_LIBRARY});
    ASSERT_EQ(text.status, 1) << text.err; // two different catalogues
    Outcome r = run_program({CMDPATHS_TOOL, "diff", "--html", page, fixture, BUNDLED_LIBRARY});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, text.out);
    const std::string html = slurp(page);
    EXPECT_TRUE(html.starts_with("<!DOCTYPE html>\n")) << html.substr(0, 80);
    EXPECT_NE(html.find("<p class=\"verdict breaking\">Breaking: "), std::string::npos);
    EXPECT_NE(html.find("<h2 id=\"summary\">summary</h2>"), std::string::npos);
    EXPECT_EQ(files_in(dir), std::set<std::string>{"diff.html"});

    const std::vector<std::string> argvs[] = {
        {CMDPATHS_TOOL, "diff", "--html", dir + "/none/diff.html", fixture, fixture},
        {CMDPATHS_TOOL, "diff", "--html", dir, fixture, fixture},
        {CMDPATHS_TOOL, "diff", "--html", "", fixture, fixture},
        {CMDPATHS_TOOL, "diff", fixture, fixture, "--html"},
        limited({CMDPATHS_TOOL, "diff", "--html", page, fixture, BUNDLED_LIBRARY}),
    };
    const std::string errs[] = {
        "cmdpaths diff: --html '" + dir + "/none/diff.html': cannot create a folder in " + dir +
            "/none: No such file or directory\n",
        "cmdpaths diff: --html '" + dir + "': is a folder\n",
        "cmdpaths diff: --html '': the file name is empty\n",
        "cmdpaths diff: option --html needs a value (FILE)\n",
        "cmdpaths diff: --html '" + page + "': cannot write " + dir + "/.diff.html.cmdpaths-...",
    };
    for (std::size_t i = 0; i < std::size(argvs); ++i)
        EXPECT_TRUE(refused(argvs[i], run_program(argvs[i]), errs[i]));
    // The page of the first run stays as it was.
    EXPECT_EQ(files_in(dir), std::set<std::string>{"diff.html"});
    EXPECT_EQ(slurp(page), html);
}

} // namespace
