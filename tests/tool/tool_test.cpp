// SPDX-License-Identifier: Apache-2.0
// Tests of the cmdpaths tool: each subcommand run as a program, its whole
// standard output, standard error and exit status compared.
#include <gtest/gtest.h>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "catalogue_check.h"
#include "cmd_paths.h"
#include "run_program.h"
#include "sha256.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

// Runs the cmdpaths program as a child process and checks what it prints and how it exits, with
// run() as the common path: it builds the environment, spawns the child, feeds it input and drains
// both outputs. The helpers tool() and shipped() choose between two catalogues. The small fixture
// catalogue is compared with fixed texts; the shipped one is compared largely with figures read
// from the library linked into this test process. Other programs, python3 and bash, go through the
// same run() to parse JSON or to drive the shell completion. Setting TOOL_TEST_FROM_LIBRARY_FILES
// makes run() name a library file to the tool instead of relying on the loader.
extern char **environ;

namespace {

using cmdpaths_test::Outcome;

// Whether the tool is to answer from library files (CMDPATHS_LIBRARY), in
// the second run of these tests, rather than from the library it links.
bool from_library_files() { return std::getenv("TOOL_TEST_FROM_LIBRARY_FILES") != nullptr; }

// Runs `argv` with `input` on its standard input; `library_dir`, when
// given, is put first in LD_LIBRARY_PATH, or in the second run names the
// library file that CMDPATHS_LIBRARY gives the tool.
Outcome run(const std::vector<std::string> &argv, const char *library_dir, std::string_view input = {})
{
    // Owns the text of the child's environment. Nothing may be added once envp holds pointers into
    // it, since growth would move the strings.
    std::vector<std::string> env_text;
    if (from_library_files() && argv[0] == CMDPATHS_TOOL) {
        // Only the tool itself gets this variable. The python3 and bash children go on to the
        // LD_LIBRARY_PATH handling below, also in the second run.
        env_text.push_back(std::string("CMDPATHS_LIBRARY=") +
                           (library_dir ? std::string(library_dir) + "/libcmdpaths.so.0" : BUNDLED_LIBRARY));
        // From here on a null library_dir means that LD_LIBRARY_PATH is passed on untouched, so
        // the file named above is the only thing that selects the catalogue.
        library_dir = nullptr;
    }
    std::string library_path = library_dir ? std::string("LD_LIBRARY_PATH=") + library_dir : "";
    // Copies the caller's environment but drops any CMDPATHS_LIBRARY found there (17 characters
    // with the '='), so a setting in the developer's shell can't change which catalogue a test
    // sees or stand beside the one set above.
    for (char **e = environ; *e; ++e) {
        if (std::strncmp(*e, "CMDPATHS_LIBRARY=", 17) == 0)
            continue;
        // The caller's own search path is kept behind the test's folder: "/fix" and an inherited
        // "/a:/b" become "LD_LIBRARY_PATH=/fix:/a:/b". The inherited variable is not copied as
        // well, since two settings of one name would leave it open which one counts.
        if (library_dir && std::strncmp(*e, "LD_LIBRARY_PATH=", 16) == 0)
            library_path += std::string(":") + (*e + 16);
        else
            env_text.emplace_back(*e);
    }
    if (library_dir)
        env_text.push_back(library_path);
    // posix_spawn takes null-terminated arrays of char pointers. These point into env_text and
    // argv_text, which both live until the function returns.
    std::vector<char *> envp, args;
    for (auto &e : env_text)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // A copy, because the strings of argv are const and the spawn call wants char pointers that
    // are not.
    std::vector<std::string> argv_text = argv;
    for (auto &a : argv_text)
        args.push_back(a.data());
    args.push_back(nullptr);

    // The input comes from a file, so that an input of any size is read
    // while the outputs are drained.
    char input_name[] = "/tmp/cmdpaths-tool-test-XXXXXX";
    // mkstemp fills in the X's in place, hence the writable array for the name. The file is
    // unlinked at once: the open descriptor keeps it readable, and no early return can leave it on
    // disk.
    int in = mkstemp(input_name);
    EXPECT_GE(in, 0);
    unlink(input_name);
    EXPECT_EQ(write(in, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    // The child inherits the descriptor together with its file offset. Without going back to the
    // start it would begin at the end of the input and read nothing.
    EXPECT_EQ(lseek(in, 0, SEEK_SET), 0);
    int out[2], err[2];
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    // The actions run in the child in the order added: first the three descriptors are put in
    // place as 0, 1 and 2, then the originals are closed. Closing first would leave nothing to
    // duplicate.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    for (int fd : {in, out[0], out[1], err[0], err[1]})
        posix_spawn_file_actions_addclose(&actions, fd);
    pid_t pid;
    // The p variant looks up a name without a slash in PATH, which is how "python3" and "bash" are
    // found. It returns an error number and leaves pid without meaning when it fails.
    int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(in);
    // The parent has to give up its copies of the write ends. While it held one, read() would
    // never report the end of that pipe and the loop below would wait for ever.
    close(out[1]);
    close(err[1]);
    Outcome result;
    // No child was started, so there is nothing to drain or to wait for. The read ends are closed,
    // and the caller gets an Outcome as constructed beside the recorded failure.
    if (spawned != 0) {
        ADD_FAILURE() << "cannot run " << argv[0];
        close(out[0]);
        close(err[0]);
        return result;
    }
    // Both pipes are watched together. Reading one to its end before the other could deadlock: the
    // child would block on the full second pipe and so never close the first.
    pollfd fds[] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string *texts[] = {&result.out, &result.err};
    int open_fds = 2;
    while (open_fds > 0) {
        poll(fds, 2, -1);
        for (int i = 0; i < 2; ++i) {
            // Tests for any event and not just POLLIN, because a pipe whose writer is gone may
            // report only a hang-up. The read below then returns 0 and closes it. A descriptor
            // already set to -1 is skipped.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                texts[i]->append(buf, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                // poll() ignores entries with a negative descriptor, so the finished pipe stays in
                // the array without waking the loop again.
                fds[i].fd = -1;
                --open_fds;
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal is reported as a shell would do it, as 128 plus the signal
    // number: a segmentation fault, signal 11, gives 139 and so can't be taken for the tool's own
    // 0, 1 or 2.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::vector<std::string> tool_args(std::initializer_list<std::string> args)
{
    // Puts the program in front, so that the tests write just what follows "cmdpaths" on a command
    // line.
    std::vector<std::string> argv{CMDPATHS_TOOL};
    argv.insert(argv.end(), args);
    return argv;
}

// The tool over the fixture catalogue.
Outcome tool(std::initializer_list<std::string> args)
{
    return run(tool_args(args), FIXTURE_LIBRARY_DIR);
}

// The tool over the catalogue of the built library.
Outcome shipped(std::initializer_list<std::string> args)
{
    // A null folder adds nothing to the loader's search path, so the tool finds the library it was
    // built with, or in the second run is given BUNDLED_LIBRARY by run().
    return run(tool_args(args), nullptr);
}

// Lets Python's own parser judge the text. json.tool exits with a status other than 0 on a syntax
// error and explains it on standard error, so the first check puts the reason into the test's
// report.
bool valid_json(const std::string &text)
{
    Outcome parsed = run({"python3", "-m", "json.tool"}, nullptr, text);
    EXPECT_EQ(parsed.err, "");
    return parsed.status == 0;
}

// One command line with all that it must produce. The arguments leave out the program name, and
// both texts are compared whole, so an unexpected warning on standard error fails a case just as a
// wrong answer does.
struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;
};

// Runs each case over the fixture catalogue, or with `library_dir` null
// over the shipped one.
void expect_cases(const std::vector<Case> &cases, const char *library_dir = FIXTURE_LIBRARY_DIR)
{
    for (const Case &c : cases) {
        // Built by hand here, since tool_args() takes an initializer list and that can't be made
        // from a vector at run time.
        std::vector<std::string> argv{CMDPATHS_TOOL};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Outcome r = run(argv, library_dir);
        // The command line as one string. Without it a failure in a long table of cases would not
        // tell which case it came from.
        std::string shown;
        for (const std::string &a : c.args)
            shown += " " + a;
        EXPECT_EQ(r.status, c.status) << "cmdpaths" << shown;
        EXPECT_EQ(r.out, c.out) << "cmdpaths" << shown;
        EXPECT_EQ(r.err, c.err) << "cmdpaths" << shown;
    }
}

std::string line(const char *fmt, auto... values)
{
    // Holds at most 255 characters and a terminator; snprintf cuts anything longer without a word.
    // The arguments have to fit the conversions in fmt, as with printf itself.
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, values...);
    return buf;
}

} // namespace

// Numbers 5 to 255 of the fixture are fillers without a table. Components that have no entries end
// their row at the kind, with no counts and no trailing blanks.
TEST(Components, ListsEveryComponentWithItsKindOfTable)
{
    std::string expected = "number  name        kind       entries  commands\n"
                           "     1  alpha       absent\n"
                           "     2  beta        empty\n"
                           "     3  gamma       empty\n"
                           "     4  delta       populated        5         3\n";
    // For n = 5 this gives "     5  filler_005  absent". At 10 characters the filler names are the
    // longest, and they set the width of the name column in the rows written out by hand.
    for (int n = 5; n < 256; ++n)
        expected += line("%6d  filler_%03d  absent\n", n, n);
    expected += "   256  omega       populated        2         1\n";
    Outcome r = tool({"components"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");
}

// Unlike the text listing, the JSON gives both counts for every component, as 0 where there is no
// table or an empty one, so that all objects have the same members.
TEST(Components, Json)
{
    std::string expected = R"([{"number":1,"name":"alpha","kind":"absent","entries":0,"commands":0},)"
                           R"({"number":2,"name":"beta","kind":"empty","entries":0,"commands":0},)"
                           R"({"number":3,"name":"gamma","kind":"empty","entries":0,"commands":0},)"
                           R"({"number":4,"name":"delta","kind":"populated","entries":5,"commands":3},)";
    for (int n = 5; n < 256; ++n)
        expected += line(R"({"number":%d,"name":"filler_%03d","kind":"absent","entries":0,"commands":0},)", n, n);
    // The last object is written apart from the loop because it closes the array and takes no
    // comma after it.
    expected += R"({"number":256,"name":"omega","kind":"populated","entries":2,"commands":1}])" "\n";
    Outcome r = tool({"components", "--json"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expected);
    EXPECT_TRUE(valid_json(r.out));
}


// The column header over the dump of a component with entries.
std::string show_header(const std::string &mode)
{
    // A cli dump has one column less. The k column holds 0 for a yes or readonly path and 1 for a
    // no path, which is what tells the two kinds apart in an xml dump.
    return mode == "cli" ? " ent  num attr        cid path\n" : " ent  num attr        cid k path\n";
}

// The same component is asked for as "delta", "4" and "0x4", and the mode as one word or two, so
// the cases also show that these spellings are equal and that cli is the mode when none is given.
TEST(Show, PrintsTheLibraryDumpInEachMode)
{
    const std::string port_yes = "/show/delta/counters/__XML__OPT_Cmd_show_delta_counters___readonly__/"
                                 "__readonly__/TABLE_counter/ROW_counter/port";
    const std::string state_yes = "/show/delta/counters/__XML__OPT_Cmd_show_delta_counters___readonly__/"
                                  "__readonly__/TABLE_counter/ROW_counter/state";
    const std::string enable_yes = "/configure/interface/ethernet/__XML__MODE_if-ethernet/delta/enable";
    const std::string enable_no = "/configure/interface/ethernet/__XML__MODE_if-ethernet/no/delta/enable";
    // The text dump passes path bytes through unchanged: the tab, the two UTF-8 bytes of the
    // e-acute and the lone byte 0xFF all stand raw in the last line. The JSON tests expect the
    // same path escaped.
    const std::string cli = show_header("cli") +
                            "  -1    1 0x01048001    2 /@/show/delta/counters/verbose\n"
                            "   2    2 0x11040002    2 /@/show/delta/counters/__readonly__/TABLE_counter/port\n"
                            "   3    3 0x02040003    2 /@/show/delta/counters/__readonly__/TABLE_counter/state\n"
                            "   4    4 0x01040004    4 /configure/interface@/delta/enable\n"
                            "   5    5 0x30040005    6 /@/test/delta/echo/say\"hi\"\\x\t\303\251\377\n";
    // Entries 1 and 5 are missing here because their commands, verbose and test, have a cli path
    // alone. A mode lists just the entries that have a path of its kind.
    const std::string yes_lines = "   2    2 0x11040002    2 0 " + port_yes + "\n" +
                                  "   3    3 0x02040003    2 0 " + state_yes + "\n" +
                                  "   4    4 0x01040004    4 0 " + enable_yes + "\n";
    const std::string no_lines = "   4    4 0x01040004    4 1 " + enable_no + "\n";
    const std::string yes = show_header("yes") + yes_lines;
    const std::string no = show_header("no") + no_lines;
    expect_cases({
        {{"show", "delta"}, 0, cli, ""},
        {{"show", "4", "--mode", "cli"}, 0, cli, ""},
        {{"show", "0x4", "--mode=yes"}, 0, yes, ""},
        {{"show", "delta", "--mode", "no"}, 0, no, ""},
        // Entry 4, the last, is the only one with a no path.
        {{"show", "delta", "--mode", "xml"}, 0, show_header("xml") + yes_lines + no_lines, ""},
        {{"show", "delta", "--mode", "ro"}, 0,
         show_header("ro") +
         "   2    2 0x11040002    2 0 /__readonly__/TABLE_counter/ROW_counter/port\n"
         "   3    3 0x02040003    2 0 /__readonly__/TABLE_counter/ROW_counter/state\n", ""},
        {{"show", "omega"}, 0,
         show_header("cli") +
         "   1    1 0x11ff0001    2 /@/show/omega/summary\n"
         "   2    2 0x11ff0002    2 /@/show/omega/__readonly__/total\n", ""},
        // "no table" comes without a newline from the library; the tool ends
        // the line. An empty table has the bounds message first.
        {{"show", "alpha"}, 0, "no table\n", ""},
        {{"show", "beta"}, 0, "cmd_path_get: invalid attribute index 1 component 2\nno table\n", ""},
        {{"show", "3", "--mode", "ro"}, 0, "cmd_path_get: invalid attribute index 1 component 3\nno table\n", ""},
    });
}

namespace {

// The dump's lines rebuilt from the JSON of "show --mode MODE --json", in the
// library's format.
std::string dump_of_json(const std::string &json, const std::string &mode)
{
    // Formats each object as the library prints it, with the k digit derived from the kind. It
    // writes encoded bytes to the underlying buffer, so the result does not hang on the encoding
    // that Python picks for its standard output.
    static const char script[] = R"py(
import json, sys
digit = {"cli": "", "yes": "0 ", "no": "1 ", "ro": "0 "}
for o in json.load(sys.stdin):
    line = "%4d %4d %s %4d %s%s\n" % (o["entry"], o["attribute_number"], o["attr"], o["cid"],
                                      digit[o["kind"]], o["path"])
    sys.stdout.buffer.write(line.encode())
)py";
    Outcome r = run({"python3", "-c", script, mode}, nullptr, json);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

} // namespace

// Holds the JSON against the text of the same command by turning it back into dump lines, so a
// member with a wrong value, a lost entry or a changed order shows up without fixed texts for the
// shipped units.
TEST(Show, JsonHoldsTheLinesOfTheDump)
{
    expect_cases({
        {{"show", "delta", "--mode", "no", "--json"}, 0,
         R"([{"entry":4,"attribute_number":4,"attr":"0x01040004","cid":4,"kind":"no",)"
         R"("path":"/configure/interface/ethernet/__XML__MODE_if-ethernet/no/delta/enable"}])" "\n", ""},
        // No "no table" and no bounds message: nothing but the JSON.
        {{"show", "alpha", "--json"}, 0, "[]\n", ""},
        {{"show", "beta", "--mode", "xml", "--json"}, 0, "[]\n", ""},
    });
    // Every mode over the fixture and two shipped units: the same lines as
    // the library's dump, in the same order.
    struct Unit {
        // Null selects the shipped catalogue, as in run().
        const char *library_dir;
        std::string name;
    };
    // Four units in five modes. Omega has no path of the kind no, so in that mode the dump is its
    // header alone and the JSON must be an empty array: both sides compare as empty text.
    for (const Unit &unit : {Unit{FIXTURE_LIBRARY_DIR, "delta"}, Unit{FIXTURE_LIBRARY_DIR, "omega"},
                             Unit{nullptr, "event_logger"}, Unit{nullptr, "lacp_mgr"}})
        for (std::string mode : {"cli", "yes", "no", "xml", "ro"}) {
            Outcome text = run(tool_args({"show", unit.name, "--mode", mode}), unit.library_dir);
            Outcome json = run(tool_args({"show", unit.name, "--mode", mode, "--json"}), unit.library_dir);
            ASSERT_EQ(json.status, 0);
            // dump_of_json parses the JSON, which reads the stray byte 0xFF of
            // delta's test command as U+00FF.
            ASSERT_TRUE(text.out.starts_with(show_header(mode))) << unit.name << " --mode " << mode;
            // Safe only after the check above: substr() throws when it is asked to start beyond
            // the end of a shorter output.
            std::string expected = text.out.substr(show_header(mode).size());
            // Puts the two UTF-8 bytes of U+00FF in place of the raw byte, to match what the
            // script writes. 0xFF never occurs in valid UTF-8, so this can't hit part of another
            // letter, and one replacement is enough for delta's single stray byte.
            if (auto stray = expected.find('\377'); stray != std::string::npos)
                expected.replace(stray, 1, "\303\277");
            EXPECT_EQ(dump_of_json(json.out, mode), expected) << unit.name << " --mode " << mode;
        }
}

// The component is taken from the second byte of the attribute id: 0x11040002 holds 0x04 and so
// leads to delta. No component has to be named as long as that byte is not 0xFF.
TEST(Path, GivesThePathKeyMarkerAndExactness)
{
    expect_cases({
        {{"path", "2", "0x11040002"}, 0,
         "component  4 delta\n"
         "kind       cli\n"
         "path       /@/show/delta/counters/__readonly__/TABLE_counter/port\n"
         "key        1\n"
         "exact      yes\n", ""},
        // Another type code and a cid that the attribute has no entry in:
        // the attribute's first entry, not an exact match.
        {{"path", "9", "0x99040002", "--kind", "ro"}, 0,
         "component  4 delta\n"
         "kind       ro\n"
         "path       /__readonly__/TABLE_counter/ROW_counter/port\n"
         "key        1\n"
         "exact      no\n", ""},
        {{"path", "4", "0x01040004", "--kind=no"}, 0,
         "component  4 delta\n"
         "kind       no\n"
         "path       /configure/interface/ethernet/__XML__MODE_if-ethernet/no/delta/enable\n"
         "key        0\n"
         "exact      yes\n", ""},
        {{"path", "2", "0x01048001"}, 0,
         "component  4 delta\n"
         "kind       cli\n"
         "path       /@/show/delta/counters/verbose\n"
         "key        0\n"
         "exact      yes\n", ""},
    });
}

// One byte can't hold a number such as 256, so omega's ids carry 0xFF there and the caller has to
// say which component is meant.
TEST(Path, ComponentByteFFResolvesThroughComp)
{
    const std::string total = "component  256 omega\n"
                              "kind       ro\n"
                              "path       /__readonly__/total\n"
                              "key        0\n"
                              "exact      yes\n";
    // The name and 0x100, which is 256, pick the same component, and the options may come in
    // either order. Status 1 stands for a lookup that found nothing, status 2 for a command line
    // that could not be carried out.
    expect_cases({
        {{"path", "2", "0x11ff0002", "--comp", "omega", "--kind", "ro"}, 0, total, ""},
        {{"path", "2", "0x11ff0002", "--kind", "ro", "--comp", "0x100"}, 0, total, ""},
        // The entries of component 4 carry its own number, not 0xFF.
        {{"path", "2", "0x11ff0002", "--comp", "4"}, 1, "",
         "cmdpaths path: cid 2 attr 0x11ff0002: path-not-found\n"},
        {{"path", "2", "0x11ff0002"}, 2, "",
         "cmdpaths path: ATTR '0x11ff0002': component byte 0xFF needs --comp COMPONENT\n"},
    });
}

// Each case fails at another stage: component 4 has no attribute number 9; the entry of the
// verbose command exists but has no yes path; component 1 has no table at all; and component 2 has
// a table without entries.
TEST(Path, FailedLookupsReportTheLibraryText)
{
    expect_cases({
        {{"path", "2", "0x11040009"}, 1, "", "cmdpaths path: cid 2 attr 0x11040009: path-not-found\n"},
        {{"path", "2", "0x01048001", "--kind", "yes"}, 1, "",
         "cmdpaths path: cid 2 attr 0x01048001: no yes path\n"},
        {{"path", "2", "0x11010001", "--kind", "ro"}, 1, "",
         "cmdpaths path: cid 2 attr 0x11010001: component does not support xml\n"},
        // The library prints the bounds message of the empty table itself.
        {{"path", "2", "0x11020001"}, 1, "cmd_path_get: invalid attribute index 1 component 2\n",
         "cmdpaths path: cid 2 attr 0x11020001: component does not support xml\n"},
    });
}

// The object repeats the question as it was asked: cid 9 and type byte 0x99, though the entry
// found belongs to cid 2 and 0x11040002. Only "exact" being false tells the reader about the
// difference.
TEST(Path, Json)
{
    Outcome r = tool({"path", "9", "0x99040002", "--kind", "ro", "--json"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, R"({"component":4,"name":"delta","cid":9,"attr":"0x99040002","kind":"ro",)"
                     R"("path":"/__readonly__/TABLE_counter/ROW_counter/port","key":1,"exact":false})"
                     "\n");
    EXPECT_TRUE(valid_json(r.out));
    // A failure writes no JSON at all.
    r = tool({"path", "2", "0x11040009", "--json"});
    // The status is what a script has to go by here, since an empty output is not JSON that it
    // could parse.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
}

// A value that is not in the list is an answer to --check: it goes to standard output, though with
// status 1. A lookup that fails says so on standard error and leaves standard output empty.
TEST(Enum, NamesAndTestsValues)
{
    // The library's own message counts differently from the tool's. Its comp 3 is component 4
    // counted from 0, and 17039364 is 0x01040004 in decimal.
    const std::string no_list_line = "enum_get failed: comp 3 cid 2 attr 17039364 val 1\n";
    expect_cases({
        // Value 0 is a member like any other.
        {{"enum", "2", "0x02040003", "0"}, 0, "down\n", ""},
        // A cid without an entry of the attribute finds its first entry.
        {{"enum", "7", "0x02040003", "0x2"}, 0, "testing\n", ""},
        {{"enum", "2", "0x02040003", "-1"}, 1, "", "cmdpaths enum: cid 2 attr 0x02040003: unknown enum:<-1>\n"},
        {{"enum", "2", "0x02040003", "--check", "2"}, 0, "2 is in the list\n", ""},
        {{"enum", "2", "0x02040003", "--check=3"}, 1, "3 is not in the list\n", ""},
        {{"enum", "2", "0x01040004", "1"}, 1, no_list_line,
         "cmdpaths enum: cid 2 attr 0x01040004: (null:no-enum-table)\n"},
        {{"enum", "2", "0x01040004", "--check", "1"}, 1, no_list_line,
         "cmdpaths enum: cid 2 attr 0x01040004: (null:no-enum-table)\n"},
        {{"enum", "2", "0x02040009", "1"}, 1, "", "cmdpaths enum: cid 2 attr 0x02040009: path-not-found\n"},
        {{"enum", "2", "0x02040009", "--check", "1"}, 1, "",
         "cmdpaths enum: cid 2 attr 0x02040009: path-not-found\n"},
        {{"enum", "2", "0x02010003", "--check", "1"}, 1, "",
         "cmdpaths enum: cid 2 attr 0x02010003: component does not support xml\n"},
    });
}

// A negative --check answer still writes its object with status 1, so the status alone does not
// tell whether there is JSON to read; a failed lookup with the same status writes none.
TEST(Enum, Json)
{
    const std::string lookup = R"({"component":4,"name":"delta","cid":2,"attr":"0x02040003",)";
    expect_cases({
        {{"enum", "2", "0x02040003", "0", "--json"}, 0, lookup + R"("value":0,"enum":"down"})" "\n", ""},
        {{"enum", "2", "0x02040003", "--check", "2", "--json"}, 0,
         lookup + R"("value":2,"in_list":true})" "\n", ""},
        {{"enum", "2", "0x02040003", "--check=-3", "--json"}, 1,
         lookup + R"("value":-3,"in_list":false})" "\n", ""},
        // A failed lookup writes no JSON at all.
        {{"enum", "2", "0x02040003", "-1", "--json"}, 1, "",
         "cmdpaths enum: cid 2 attr 0x02040003: unknown enum:<-1>\n"},
    });
    EXPECT_TRUE(valid_json(tool({"enum", "2", "0x02040003", "0", "--json"}).out));
}

// One entry can give several rows, one for each kind of path that holds the text. ROW_ occurs in
// the yes and readonly paths but not in the cli path, which has TABLE_counter directly before the
// field. The name column fits the names found: 5 characters for delta here, 11 for console_svc in
// the shipped examples.
TEST(Find, ListsEveryPathOfAnyKindHoldingTheText)
{
    expect_cases({
        {{"find", "ROW_"}, 0,
         "comp  name   entry   cid  attr        kind  path\n"
         "   4  delta      2     2  0x11040002  yes   /show/delta/counters/__XML__OPT_Cmd_show_delta_counters___readonly__/__readonly__/TABLE_counter/ROW_counter/port\n"
         "   4  delta      2     2  0x11040002  ro    /__readonly__/TABLE_counter/ROW_counter/port\n"
         "   4  delta      3     2  0x02040003  yes   /show/delta/counters/__XML__OPT_Cmd_show_delta_counters___readonly__/__readonly__/TABLE_counter/ROW_counter/state\n"
         "   4  delta      3     2  0x02040003  ro    /__readonly__/TABLE_counter/ROW_counter/state\n", ""},
        // A foreign attribute's entry number is negative, as in the dump.
        {{"find", "verbose"}, 0,
         "comp  name   entry   cid  attr        kind  path\n"
         "   4  delta     -1     2  0x01048001  cli   /@/show/delta/counters/verbose\n", ""},
        {{"find", "-ethernet"}, 0,
         "comp  name   entry   cid  attr        kind  path\n"
         "   4  delta      4     4  0x01040004  yes   /configure/interface/ethernet/__XML__MODE_if-ethernet/delta/enable\n"
         "   4  delta      4     4  0x01040004  no    /configure/interface/ethernet/__XML__MODE_if-ethernet/no/delta/enable\n", ""},
        {{"find", "total"}, 0,
         "comp  name   entry   cid  attr        kind  path\n"
         " 256  omega      2     2  0x11ff0002  cli   /@/show/omega/__readonly__/total\n"
         " 256  omega      2     2  0x11ff0002  yes   /show/omega/__XML__OPT_Cmd_show_omega___readonly__/__readonly__/total\n"
         " 256  omega      2     2  0x11ff0002  ro    /__readonly__/total\n", ""},
        // After "--" a text that begins like an option is a text.
        {{"find", "--", "--json"}, 1, "", "cmdpaths find: no path contains '--json'\n"},
        // No match is said so, on standard error, as every failed lookup.
        {{"find", "no such text"}, 1, "", "cmdpaths find: no path contains 'no such text'\n"},
    });
}

// The whole path has to be equal: neither the start "/__readonly__/tota" nor the tail "total"
// counts, though a substring search would find both. The option works before and after the text.
TEST(Find, ExactGivesTheEntriesOfThatPathOnly)
{
    expect_cases({
        {{"find", "--exact", "/__readonly__/total"}, 0,
         "comp  name   entry   cid  attr        kind  path\n"
         " 256  omega      2     2  0x11ff0002  ro    /__readonly__/total\n", ""},
        {{"find", "/__readonly__/TABLE_counter/ROW_counter/port", "--exact"}, 0,
         "comp  name   entry   cid  attr        kind  path\n"
         "   4  delta      2     2  0x11040002  ro    /__readonly__/TABLE_counter/ROW_counter/port\n", ""},
        {{"find", "--exact", "/__readonly__/tota"}, 1, "", "cmdpaths find: no entry has the path '/__readonly__/tota'\n"},
        {{"find", "--exact", "total"}, 1, "", "cmdpaths find: no entry has the path 'total'\n"},
        {{"find", "--exact", ""}, 2, "", "cmdpaths find: TEXT is empty\n"},
    });
}

// Over the shipped catalogue and its path index: a sample of the paths
// that a substring search lists is found back whole, with the same objects.
// The sample is every 7th path, in four parts that run in parallel (each a
// tool run a path, slow under an emulator or a sanitizer).
class FindBack : public testing::TestWithParam<int> {};

// Each part takes its sample from the sorted distinct paths. With a step of 28, the parts start at
// 0, 7, 14 and 21, so together they cover positions 0, 7, 14, 21, 28 and so on without asking for
// one twice.
TEST_P(FindBack, ExactFindsBackWhatTheSubstringSearchLists)
{
    const Outcome all = shipped({"find", "/__readonly__/", "--json"});
    ASSERT_EQ(all.status, 0);
    // "path<TAB>the objects of that path", for every 28th path listed from
    // this part's own start.
    const Outcome lines = run({"python3", "-c",
                               "import json, sys\n"
                               "found = json.load(sys.stdin)\n"
                               "for p in sorted({m['path'] for m in found})[" + std::to_string(7 * GetParam()) + "::28]:\n"
                               "    want = [m for m in found if m['path'] == p]\n"
                               "    print(p + '\\t' + json.dumps(want, separators=(',', ':')))\n"},
                              nullptr, all.out);
    ASSERT_EQ(lines.status, 0) << lines.err;
    // Counts the lookups made, for the check after the loop: with an empty list the loop would not
    // run and the test would pass without having tested anything.
    std::size_t asked = 0;
    // Walks the script's lines. Each is a path, a tab and the JSON of the objects with that path,
    // so the first tab ends the path.
    for (std::size_t at = 0, end; (end = lines.out.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = lines.out.substr(at, end - at);
        const std::string path = line.substr(0, line.find('\t'));
        const Outcome one = shipped({"find", "--exact", path, "--json"});
        EXPECT_EQ(one.status, 0) << path;
        // The script writes the objects without blanks after commas and colons and keeps the order
        // of their members, so its text can be compared byte for byte with the tool's own array,
        // which ends in a newline.
        EXPECT_EQ(one.out, line.substr(path.size() + 1) + "\n");
        ++asked;
    }
    // More than ten in the last part, which starts at 21, takes at least 302 distinct paths: 21 +
    // 10 * 28 is position 301.
    EXPECT_GT(asked, 10u);
}

// The range leaves out its end and gives 0 to 3. The number of parts belongs to the step in the
// script, as 4 parts times 7 is 28; changing just one of them leaves gaps or asks for paths twice.
INSTANTIATE_TEST_SUITE_P(Find, FindBack, testing::Range(0, 4));

// The path is the one that the text dump prints raw, so the two expectations together show which
// bytes the JSON output changes.
TEST(Find, JsonEscapesWhatThePathsHold)
{
    Outcome r = tool({"find", "echo", "--json"});
    EXPECT_EQ(r.status, 0);
    // Quote, backslash and tab escaped, the UTF-8 letter kept, the stray
    // byte 0xFF read as Latin-1.
    EXPECT_EQ(r.out, "[{\"component\":4,\"name\":\"delta\",\"entry\":5,\"cid\":6,\"attr\":\"0x30040005\","
                     "\"kind\":\"cli\",\"path\":\"/@/test/delta/echo/say\\\"hi\\\"\\\\x\\u0009\303\251\\u00ff\"}]\n");
    EXPECT_TRUE(valid_json(r.out));
    // In JSON the empty array is the answer.
    r = tool({"find", "no such text", "--json"});
    EXPECT_EQ(r.status, 1);
    // Status 1 still says that nothing was found, but standard error stays empty, unlike in the
    // text form of the same search.
    EXPECT_EQ(r.out, "[]\n");
    EXPECT_EQ(r.err, "");
}

// The figures can be checked against the fixture's dumps. Delta's cid 2 has three entries and its
// cids 4 and 6 one each; omega's cid 2 has two. That makes 7 entries in 4 commands, two of them
// with their head alone. Cid 2 occurs in both units, which is why pairs of unit and id are
// counted. The longest no path, 69 characters, is delta's enable line.
TEST(Stats, FiguresOfTheCatalogue)
{
    Outcome r = tool({"stats"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "Component numbers                1 to 256; component_idx_2_name holds 257 names, the placeholder \"zero\" at position 0\n"
              "Descriptors                      256, then the all-zero terminator\n"
              "Components without tables        252\n"
              "Units                            4\n"
              "Units with an empty entry table  2\n"
              "Units with entries               2, holding up to 5 entries, 7 in all\n"
              "Commands (head entries)          4; 4 distinct pairs of unit and command id\n"
              "Entries per command              up to 3; 2 commands consist of their head entry alone\n"
              "Paths                            15: cli 7, yes 4, no 1, readonly 3\n"
              "Paths stored whole (depth 0)     cli 3, yes 3, no 1, readonly 2\n"
              "Empty tails                      cli 0, yes 0, no 0, readonly 0\n"
              "Longest expanded path            cli 55, yes 113, no 69, readonly 45 characters\n"
              "Compression                      greatest depth 7, longest chain of parents 2 links\n"
              "Output fields                    3 entries (cli path holding \"__readonly__\"), in 2 commands\n"
              "Marker nibbles set               key 1, mark 3, mode 0\n"
              "Enumerations                     1 lists with 3 items in 1 units\n"
              "Foreign attributes               1 entries; 1 units have command info tables with items, 1 items in all; 1 attribute records, 0 reference records\n"
              "Path storage                     the populated path pools hold 580 bytes (optimum 580, largest pool 447); the same paths written out in full would take 810 bytes\n"
              "Read-only data                   1571 bytes: entry tables 748, path pools 590, enumeration tables 64, enumeration pools 33, foreign-attribute indexes 96, command info tables 40\n"
              "Empty units                      1 with the \"dummy\" placeholders, 1 with bare markers\n"
              "Units numbered above 254         1, 1 of them with entries\n"
              "Commands by mode                 top level \"/\" 3, global configuration \"/configure\" 0, sub-modes \"/configure/...\" 1 in 1 modes, empty mode part 0, other 0\n"
              "Commands by first word           show 2, clear 0, debug 0, test 1, other 1\n"
              "Mode-entering commands           0\n"
              "Output fields by nesting         depth 0 1, 1 2, 2 0, 3 0, 4 0, deeper 0 (TABLE_/ROW_ pairs of the readonly path)\n"
              "Output fields of other shapes    per-module (TABLE_module) 0, digit-initial (__DIGIT__) 0, of \"TABLE-\" tables 0, in plain containers 0\n"
              "Keywords typed twice             0 cli paths holding \"__echodummy_\"\n"
              "Enumeration lists                1 starting with value 0, 0 bit-flag lists with their union, 0 with values above 65535\n"
              "Second mentions                  0 attribute records whose at_entry is not their own entry\n"
              "Command ids                      0 label several commands, 0 have references only\n");
}

// The same counts as in the text rows, under fixed member names. The byte sizes add up to the
// total: 748 + 590 + 64 + 33 + 96 + 40 is 1571. The nesting array starts at depth 0: omega's total
// has no TABLE_/ROW_ pair, while delta's port and state have one, hence 1 and 2.
TEST(Stats, Json)
{
    Outcome r = tool({"stats", "--json"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              R"({"names":257,"components":256,"absent":252,"empty":2,"populated":2,"entries":7,)"
              R"("largest_table":5,"commands":4,"command_ids":4,"single_entry_commands":2,"largest_command":3,)"
              R"("paths":{"cli":{"paths":7,"depth0":3,"empty_tails":0,"longest":55},)"
              R"("yes":{"paths":4,"depth0":3,"empty_tails":0,"longest":113},)"
              R"("no":{"paths":1,"depth0":1,"empty_tails":0,"longest":69},)"
              R"("ro":{"paths":3,"depth0":2,"empty_tails":0,"longest":45}},)"
              R"("greatest_depth":7,"longest_chain":2,"output_fields":3,"output_commands":2,)"
              R"("key_entries":1,"mark_entries":3,"mode_entries":0,"enum_units":1,"enum_lists":1,"enum_items":3,)"
              R"("foreign_entries":1,"info_units":1,"info_items":1,"attribute_records":1,"reference_records":0,)"
              R"("pool_bytes":580,"pool_optimum":580,"largest_pool":447,"full_bytes":810,)"
              R"("readonly_bytes":{"entry_tables":748,"path_pools":590,"enum_tables":64,"enum_pools":33,)"
              R"("foreign_indexes":96,"info_tables":40,"total":1571},)"
              R"("shapes":{"empty_dummy":1,"empty_bare":1,"units_above_254":1,"populated_above_254":1,)"
              R"("modes":{"top_level":3,"global_config":0,"sub_modes":1,"empty":0,"other":0},"sub_mode_paths":1,)"
              R"("words":{"show":2,"clear":0,"debug":0,"test":1,"other":1},"mode_commands":0,)"
              R"("nesting":[1,2,0,0,0],"deeper_nesting":0,"per_module":0,"digit_initial":0,"mib_tables":0,)"
              R"("plain_containers":0,"echo_keywords":0,"enum_from_zero":1,"bit_flag_unions":0,"enum_above_65535":0,)"
              R"("second_mentions":0,"shared_cids":0,"reference_only_cids":0}})"
              "\n");
    EXPECT_TRUE(valid_json(r.out));
}

// The exit status is part of the result: 0 for a catalogue without findings and 1 when an
// invariant is broken, so that a build can stop on it.
TEST(Check, PassesAGoodCatalogueAndFailsABrokenOne)
{
    Outcome r = tool({"check"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "256 components, 7 entries: 0 invariant, 0 compression, 0 convention findings\n");
    EXPECT_EQ(r.err, "");

    // The broken catalogue has two flaws of different scope. The first concerns the registry of
    // names and so names no component, the second a single entry. Both are reported in one run,
    // before the line with the totals.
    r = run(tool_args({"check"}), BROKEN_LIBRARY_DIR);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "invariant: registry: placeholder name \"ze ro\" holds a character other than "
                     "letters, digits and '_'\n"
                     "invariant: component 4 (delta), entry 3: entry_num is 4, expected 3\n"
                     "256 components, 7 entries: 2 invariant, 0 compression, 0 convention findings\n");
    // Figures of a broken catalogue are not given.
    r = run(tool_args({"stats"}), BROKEN_LIBRARY_DIR);
    // Status 1 with nothing on standard output, so figures counted over inconsistent tables can't
    // be mistaken for real ones.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "cmdpaths stats: the catalogue breaks an invariant or has a path pool above its "
                     "optimum; 'cmdpaths check' lists them\n");
}

TEST(BadArguments, OneLineNamingTheArgumentAndExit2)
{
    // Holds what all these cases share: status 2, nothing on standard output, and one line ending
    // in a newline on standard error.
    auto bad = [](std::vector<std::string> args, std::string message) {
        return Case{std::move(args), 2, "", message + "\n"};
    };
    // The numbers sit right at the limits: 2147483648 is one above the largest signed 32-bit
    // value, 0x100000000 one above the largest unsigned one, and 0x101 is 257, one past the last
    // component. 4294967295 is refused for --check and not taken as -1. "zero" is the placeholder
    // name at position 0, so it is known and yet belongs to no component.
    expect_cases({
        bad({}, "cmdpaths: missing SUBCOMMAND; try 'cmdpaths --help'"),
        bad({"nope"}, "cmdpaths: unknown subcommand 'nope'; try 'cmdpaths --help'"),
        bad({"components", "extra"}, "cmdpaths components: unexpected argument 'extra'"),
        bad({"components", "--kind", "cli"}, "cmdpaths components: unknown option '--kind'"),
        bad({"components", "--json", "--json"}, "cmdpaths components: option --json given twice"),
        bad({"components", "--json=yes"}, "cmdpaths components: option --json takes no value"),
        bad({"show"}, "cmdpaths show: missing COMPONENT"),
        bad({"show", "nosuch"}, "cmdpaths show: COMPONENT 'nosuch': neither a component name nor a number"),
        // Names are case-sensitive; a slip of one gets it named.
        bad({"show", "Delta"},
            "cmdpaths show: COMPONENT 'Delta': neither a component name nor a number; did you mean 'delta'?"),
        bad({"show", "delat"},
            "cmdpaths show: COMPONENT 'delat': neither a component name nor a number; did you mean 'delta'?"),
        bad({"path", "2", "0x11ff0001", "--comp", "omgea"},
            "cmdpaths path: --comp 'omgea': neither a component name nor a number; did you mean 'omega'?"),
        bad({"componets"}, "cmdpaths: unknown subcommand 'componets'; did you mean 'components'?"),
        bad({"hlep"}, "cmdpaths: unknown subcommand 'hlep'; did you mean 'help'?"),
        bad({"--verison"}, "cmdpaths: unknown subcommand '--verison'; did you mean '--version'?"),
        bad({"help", "chekc"}, "cmdpaths help: unknown subcommand 'chekc'; did you mean 'check'?"),
        bad({"show", "4", "--mod", "cli"}, "cmdpaths show: unknown option '--mod'; did you mean '--mode'?"),
        bad({"show", "4", "--jsno"}, "cmdpaths show: unknown option '--jsno'; did you mean '--json'?"),
        bad({"check", "--hepl"}, "cmdpaths check: unknown option '--hepl'; did you mean '--help'?"),
        bad({"show", "4", "--mode", "xm"}, "cmdpaths show: --mode 'xm': expected cli, yes, no, xml or ro; did you mean 'xml'?"),
        bad({"show", "zero"}, "cmdpaths show: COMPONENT 'zero': the name belongs to no component"),
        bad({"show", "0"}, "cmdpaths show: COMPONENT '0': no component has this number (1 to 256)"),
        bad({"show", "0x101"}, "cmdpaths show: COMPONENT '0x101': no component has this number (1 to 256)"),
        bad({"show", "-4"}, "cmdpaths show: COMPONENT '-4': no component has this number (1 to 256)"),
        bad({"show", "4", "--mode"}, "cmdpaths show: option --mode needs a value (MODE)"),
        bad({"path", "2"}, "cmdpaths path: missing ATTR"),
        bad({"path", "2", "0x11040002", "3"}, "cmdpaths path: unexpected argument '3'"),
        bad({"path", "x2", "0x11040002"}, "cmdpaths path: CID 'x2': not a decimal or 0x-hexadecimal number"),
        bad({"path", "2147483648", "1"}, "cmdpaths path: CID '2147483648': out of range (-2147483648 to 2147483647)"),
        bad({"path", "2", "0x100000000"}, "cmdpaths path: ATTR '0x100000000': out of range (0 to 0xffffffff)"),
        bad({"path", "2", "99999999999999999999999"},
            "cmdpaths path: ATTR '99999999999999999999999': out of range (0 to 0xffffffff)"),
        bad({"path", "2", "-1"}, "cmdpaths path: ATTR '-1': out of range (0 to 0xffffffff)"),
        bad({"path", "2", "0x"}, "cmdpaths path: ATTR '0x': not a decimal or 0x-hexadecimal number"),
        bad({"path", "2", "0x11040002", "--kind", "xml"}, "cmdpaths path: --kind 'xml': expected cli, yes, no or ro"),
        bad({"path", "2", "0x11ff0001", "--comp", "nosuch"},
            "cmdpaths path: --comp 'nosuch': neither a component name nor a number"),
        bad({"enum", "2", "0x02040003"}, "cmdpaths enum: missing VALUE"),
        bad({"enum", "2", "0x02040003", "1", "--check", "1"}, "cmdpaths enum: give VALUE or --check VALUE, not both"),
        bad({"enum", "2", "0x02040003", "one"}, "cmdpaths enum: VALUE 'one': not a decimal or 0x-hexadecimal number"),
        bad({"enum", "2", "0x02040003", "--check", "4294967295"},
            "cmdpaths enum: --check '4294967295': out of range (-2147483648 to 2147483647)"),
        bad({"enum", "2", "0x02ff0003", "1"}, "cmdpaths enum: ATTR '0x02ff0003': component byte 0xFF needs --comp COMPONENT"),
        bad({"find"}, "cmdpaths find: missing TEXT"),
        bad({"find", "a", "b"}, "cmdpaths find: unexpected argument 'b'"),
        bad({"find", ""}, "cmdpaths find: TEXT is empty"),
        bad({"stats", "--comp", "4"}, "cmdpaths stats: unknown option '--comp'"),
        bad({"check", "--mode", "cli"}, "cmdpaths check: unknown option '--mode'"),
        bad({"show", "4", "--json=1"}, "cmdpaths show: option --json takes no value"),
        bad({"check", "x"}, "cmdpaths check: unexpected argument 'x'"),
    });
}

// Help has three spellings, "help SUB", "SUB --help" and "SUB -h", and they are compared with each
// other, so the text itself may change freely as long as its usage line, exit status section and
// options stay.
TEST(Help, EverySubcommandHasIt)
{
    Outcome overview = tool({"--help"});
    EXPECT_EQ(overview.status, 0);
    EXPECT_TRUE(overview.out.starts_with("usage: cmdpaths [--library FILE] SUBCOMMAND [ARGUMENTS]\n"));
    // The newline and the two blanks in front tie the match to the start of a line in the listing,
    // so the word in running text would not satisfy it.
    EXPECT_NE(overview.out.find("\n  help "), std::string::npos);
    for (std::string flag : {"--help", "-h"})
        EXPECT_EQ(tool({"help", flag}).out, overview.out) << flag;
    // The html subcommand is left out of this list because the check for --json below would fail
    // for it; it has checks of its own further down.
    for (std::string sub : {"components", "show", "path", "enum", "find", "stats", "check", "diff"}) {
        EXPECT_NE(overview.out.find("\n  " + sub + " "), std::string::npos) << sub;
        // Every subcommand that answers can answer in JSON.
        Outcome own = tool({sub, "--help"});
        EXPECT_NE(own.out.find("\n  --json "), std::string::npos) << sub;
        Outcome asked = tool({"help", sub});
        EXPECT_EQ(asked.status, 0) << sub;
        EXPECT_EQ(asked.out, own.out) << sub;
        for (std::string flag : {"--help", "-h"}) {
            // Help wins over arguments and options that would be refused,
            // before it or after it.
            for (Outcome r : {tool({sub, "bad argument", flag}), tool({sub, "--bogus", flag}),
                              tool({sub, flag, "--mode"})}) {
                // Status 0 and an empty standard error show that the bad argument was not reported
                // besides the help.
                EXPECT_EQ(r.status, 0) << sub;
                EXPECT_TRUE(r.out.starts_with("usage: cmdpaths " + sub)) << r.out;
                EXPECT_NE(r.out.find("Exit status:"), std::string::npos) << sub;
                EXPECT_EQ(r.err, "") << sub;
            }
        }
    }
    // Every subcommand that the overview lists, help included, has its help.
    const std::size_t listed = overview.out.find("Subcommands:\n");
    // The walk below starts from this position, so the test has to end here when the heading is
    // not found.
    ASSERT_NE(listed, std::string::npos);
    std::size_t subcommands = 0;
    // Goes from line to line after the heading, while lines are indented by two blanks. The
    // subcommand is the word from the third column up to the next blank, so a subcommand added to
    // the overview is tested without a change here.
    for (std::size_t at = overview.out.find('\n', listed) + 1; overview.out.compare(at, 2, "  ") == 0;
         at = overview.out.find('\n', at) + 1, ++subcommands) {
        const std::string sub = overview.out.substr(at + 2, overview.out.find(' ', at + 2) - at - 2);
        Outcome asked = tool({"help", sub});
        EXPECT_EQ(asked.status, 0) << sub << ": " << asked.err;
        EXPECT_TRUE(asked.out.starts_with("usage: cmdpaths " + sub + " ")) << asked.out;
        EXPECT_NE(asked.out.find("Exit status:"), std::string::npos) << sub;
    }
    // Guards against a walk that ends at once: the eight subcommands of the list above and help
    // itself make nine.
    EXPECT_GE(subcommands, 9u);
    // html writes a site, not an answer: it has no --json.
    EXPECT_NE(overview.out.find("\n  html "), std::string::npos);
    EXPECT_TRUE(tool({"html", "--help"}).out.starts_with("usage: cmdpaths html OUTDIR\n"));
    EXPECT_EQ(tool({"help", "html"}).out, tool({"html", "--help"}).out);
    // After "--" they are arguments.
    expect_cases({
        {{"find", "--", "-h"}, 1, "", "cmdpaths find: no path contains '-h'\n"},
        {{"check", "--", "--help"}, 2, "", "cmdpaths check: unexpected argument '--help'\n"},
        {{"help", "nosuch"}, 2, "", "cmdpaths help: unknown subcommand 'nosuch'; try 'cmdpaths --help'\n"},
        {{"help", "show", "x"}, 2, "", "cmdpaths help: unexpected argument 'x'\n"},
    });
}

// The digest identifies the catalogue and not the file, so it is pinned for the fixture, while for
// the shipped library only its form is checked, as that catalogue changes with its contents.
TEST(Version, NamesTheToolTheLibraryAndTheCataloguesDigest)
{
    // The fixture library's file name carries no release; its catalogue's
    // digest is pinned, so that one catalogue keeps one identity across
    // releases of the tool and on every architecture.
    char dir[PATH_MAX];
    // The tool prints the library's path with links resolved, so the expected text needs the
    // resolved folder too. realpath() wants a buffer of PATH_MAX bytes when the caller supplies
    // one.
    ASSERT_NE(realpath(FIXTURE_LIBRARY_DIR, dir), nullptr);
    Outcome r = tool({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "cmdpaths " CMDPATHS_VERSION "\n"
                     "library unknown " + std::string(dir) + "/libcmdpaths.so.0\n"
                     "catalogue sha256:0315251c71b50c2dddfd6b098b811df09a3b47a154a91aee48546aa7d77db288\n");
    EXPECT_EQ(r.err, "");

    Outcome s = shipped({"--version"});
    EXPECT_EQ(s.status, 0);
    // Here the release is known: it stands in the name of the file that the library path resolves
    // to. The folder is left open, since it depends on where the build is.
    std::regex shipped_lines("cmdpaths " CMDPATHS_VERSION "\n"
                             "library " CMDPATHS_VERSION " /.*/libcmdpaths\\.so\\." CMDPATHS_VERSION "\n"
                             "catalogue sha256:[0-9a-f]{64}\n");
    EXPECT_TRUE(std::regex_match(s.out, shipped_lines)) << s.out;
    // The last 65 characters are the 64 hex digits and the newline. Comparing just these shows
    // that two catalogues get two digests, whatever the lines above them say.
    EXPECT_NE(s.out.substr(s.out.size() - 65), r.out.substr(r.out.size() - 65)) << "one digest of two catalogues";

    expect_cases({
        {{"--version", "extra"}, 2, "",
         "cmdpaths: unexpected argument 'extra' after --version; try 'cmdpaths --help'\n"},
        {{"--help", "extra"}, 2, "",
         "cmdpaths: unexpected argument 'extra' after --help; try 'cmdpaths --help'\n"},
        {{"-h", "extra"}, 2, "", "cmdpaths: unexpected argument 'extra' after -h; try 'cmdpaths --help'\n"},
        {{"help", "--help", "extra"}, 2, "",
         "cmdpaths: unexpected argument 'extra' after help; try 'cmdpaths --help'\n"},
    });
    // Refused for the same two findings that the check subcommand lists for this library. A digest
    // would give tables that can't be relied on the standing of a known catalogue.
    Outcome broken = run(tool_args({"--version"}), BROKEN_LIBRARY_DIR);
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.out, "");
    EXPECT_EQ(broken.err, "cmdpaths --version: the catalogue breaks 2 invariants, so it has no "
                          "identity; 'cmdpaths check' lists them\n");
}

// Compares the tool's own SHA-256 with published digests, so a mistake in it is found here and not
// just as a changed identity of the fixture.
TEST(Version, Sha256GivesTheStandardDigests)
{
    using cmdpaths_tool::Sha256;
    // Feeds the text in pieces to test the buffering between calls. The last piece may be shorter,
    // as substr() stops at the end, and an empty text leads to no update at all before the digest
    // is taken.
    auto digest = [](std::string_view text, std::size_t piece) {
        Sha256 sha;
        for (std::size_t i = 0; i < text.size(); i += piece)
            sha.update(text.substr(i, piece));
        return sha.hex_digest();
    };
    // A variable of its own, because the table below holds views: a temporary string would be gone
    // before the digests are computed.
    const std::string million(1000000, 'a');
    const struct {
        std::string_view text;
        const char *digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits the first block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // SHA-256 works in blocks of 64 bytes. Single bytes fill a block slowly, pieces of 63 make the
    // second one cross its end, and pieces of 1000 hold 15 whole blocks and 40 bytes more.
    for (const auto &c : cases)
        for (std::size_t piece : {std::size_t{1}, std::size_t{63}, std::size_t{1000}})
            EXPECT_EQ(digest(c.text, piece), c.digest) << c.text.size() << " bytes in pieces of " << piece;
}

// The member "passed" says the same as the exit status, so a reader of the JSON alone can tell the
// result without adding up the counts.
TEST(Check, Json)
{
    Outcome r = tool({"check", "--json"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, R"({"components":256,"entries":7,"findings":[],)"
                     R"("counts":{"invariant":0,"compression":0,"convention":0},"passed":true})"
                     "\n");
    // The registry's finding has neither component nor entry; the same exit
    // status as the text.
    r = run(tool_args({"check", "--json"}), BROKEN_LIBRARY_DIR);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, R"({"components":256,"entries":7,"findings":[)"
                     R"({"severity":"invariant","component":null,"name":null,"entry":null,)"
                     R"("message":"placeholder name \"ze ro\" holds a character other than letters, digits and '_'"},)"
                     R"({"severity":"invariant","component":4,"name":"delta","entry":3,)"
                     R"("message":"entry_num is 4, expected 3"}],)"
                     R"("counts":{"invariant":2,"compression":0,"convention":0},"passed":false})"
                     "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(valid_json(r.out));
}

namespace {

// What the bash completion offers for `words` after "cmdpaths", the last
// word being the one completed, as bash calls it: the function with the
// command, the current word and the one before it.
std::vector<std::string> completions(std::vector<std::string> words)
{
    // Bash takes the word after the script as $0, here the completion file to load; the rest
    // become the positional parameters, starting with the command. The statuses 3 and 4 tell a
    // file that does not load from one that registers no completion. COMP_CWORD points to the last
    // word, since the array counts from 0.
    static const char script[] = R"sh(
source "$0" || exit 3
complete -p cmdpaths >/dev/null || exit 4
COMP_WORDS=("$@")
COMP_CWORD=$(($# - 1))
_cmdpaths "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}"
)sh";
    // The program run is bash, so run() passes the fixture through LD_LIBRARY_PATH in both runs.
    // The tool that the completion starts to ask for component names inherits it and answers from
    // the fixture.
    std::vector<std::string> argv{"bash", "-c", script, CMDPATHS_COMPLETION, CMDPATHS_TOOL};
    argv.insert(argv.end(), words.begin(), words.end());
    Outcome r = run(argv, FIXTURE_LIBRARY_DIR);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> offered;
    // Skips empty lines: printf prints one blank line for an empty COMPREPLY, which would
    // otherwise count as an offer of the empty word.
    for (std::size_t i = 0, end; i < r.out.size(); i = end + 1) {
        end = r.out.find('\n', i);
        if (end > i)
            offered.push_back(r.out.substr(i, end - i));
    }
    return offered;
}

} // namespace

// The completion is tested from outside, through its offers alone, so its shell code may be
// rewritten as long as these lists stay the same.
TEST(Completion, OffersSubcommandsOptionsValuesAndComponents)
{
    using List = std::vector<std::string>;
    struct CompletionCase {
        List words;
        List offered;
    };
    // The offers are compared in order as well. Options already on the line are no longer offered,
    // such as --json after "components --json", and once the arguments are complete an empty word
    // gets the options that remain.
    const CompletionCase cases[] = {
        {{""}, {"components", "show", "path", "enum", "find", "stats", "check", "diff", "html", "help", "--help", "--version",
                "--library"}},
        {{"--v"}, {"--version"}},
        {{"--library", "/nonexistent-dir/x"}, {}}, // files, of which there are none
        // Files after --library, --library= (split at '=' by bash, or whole).
        {{"--library", CMDPATHS_COMPLETION}, {CMDPATHS_COMPLETION}},
        {{"--library", "=", CMDPATHS_COMPLETION}, {CMDPATHS_COMPLETION}},
        {{"--library=" CMDPATHS_COMPLETION}, {"--library=" CMDPATHS_COMPLETION}},
        {{"--library", "=", "lib.so", "ch"}, {"check"}},
        {{"--library=lib.so", "ch"}, {"check"}},
        {{"--library", "lib.so", "-"}, {"--help", "--version"}},
        {{"help", "s"}, {"show", "stats"}},
        {{"help", "show", ""}, {}},
        {{"--library", "lib.so", "ch"}, {"check"}},
        {{"--library", "lib.so", "show", "delta", "--mode", ""}, {"cli", "yes", "no", "xml", "ro"}},
        // The names of the library file's catalogue: the bundled one here.
        {{"--library", BUNDLED_LIBRARY, "show", "lacp_"}, {"lacp_mgr"}},
        {{"--library", BUNDLED_LIBRARY, "path", "2", "1", "--comp", "lacp_"}, {"lacp_mgr"}},
        {{"s"}, {"show", "stats"}},
        {{"show", "de"}, {"delta"}},
        {{"show", "delta", ""}, {"--mode", "--json", "--help"}},
        {{"show", "delta", "--mode", ""}, {"cli", "yes", "no", "xml", "ro"}},
        // bash splits "--mode=x" at '=' into three words.
        {{"show", "delta", "--mode", "=", "x"}, {"xml"}},
        {{"path", "2", "0x11ff0001", "--kind=r"}, {"--kind=ro"}},
        {{"path", "2", "0x11ff0001", "--comp", "om"}, {"omega"}},
        {{"enum", "2", "0x02ff0003", "--comp", "=", "g"}, {"gamma"}},
        {{"path", "2", "1", "--kind", "ro", "-"}, {"--comp", "--json", "--help"}},
        {{"enum", "2", "1", "0", "-"}, {"--check", "--comp", "--json", "--help"}},
        {{"show", "--mode", "=", "ro", "--json", "de"}, {"delta"}},
        {{"components", "--json", ""}, {"--help"}},
        {{"check", "-"}, {"--json", "--help"}},
        {{"diff", "/nonexistent-dir/x"}, {}}, // files, of which there are none
        {{"diff", "old.so", "new.so", ""}, {"--json", "--html", "--help"}},
        {{"diff", "--html", "/nonexistent-dir/x"}, {}}, // files, of which there are none
        {{"diff", "--html", "page.html", "old.so", "new.so", "-"}, {"--json", "--help"}},
        {{"html", "/nonexistent-dir/x"}, {}}, // folders, of which there are none
        {{"html", "site", "-"}, {"--help"}},
        // A value that is a number, after "--" and after help: nothing.
        {{"enum", "2", "1", "--check", ""}, {}},
        {{"find", "--", "-"}, {}},
        {{"find", "-"}, {"--exact", "--json", "--help"}},
        {{"stats", "-h", ""}, {}},
        {{"nosuch", ""}, {}},
    };
    // Each case starts a new bash, so no case sees variables or completions left behind by an
    // earlier one.
    for (const CompletionCase &c : cases) {
        std::string shown;
        for (const std::string &w : c.words)
            shown += " '" + w + "'";
        EXPECT_EQ(completions(c.words), c.offered) << "cmdpaths" << shown;
    }
    // Every name of the catalogue that the completed cmdpaths loads, in
    // number order.
    List names = completions({"show", ""});
    // Has to hold before the elements are read. A component's number is its index plus 1, so
    // names[4] is filler_005, and the count of 256 shows that the placeholder at position 0 is not
    // offered.
    ASSERT_EQ(names.size(), 256u);
    EXPECT_EQ(names[0], "alpha");
    EXPECT_EQ(names[4], "filler_005");
    EXPECT_EQ(names[255], "omega");
}

// The shipped catalogue: checks that hold for any catalogue the build
// accepts.
TEST(ShippedCatalogue, PassesTheCheckAndGivesValidJson)
{
    Outcome r = shipped({"check"});
    EXPECT_EQ(r.status, 0) << r.out;
    // The text ends before the count of convention findings, so this test leaves that count open
    // while the other two have to be 0.
    EXPECT_NE(r.out.find(": 0 invariant, 0 compression, "), std::string::npos) << r.out;
    // The first element spells out its type so that the compiler can tell that the outer braces
    // hold lists of strings.
    for (std::initializer_list<std::string> args :
         {std::initializer_list<std::string>{"components", "--json"}, {"stats", "--json"}, {"find", "/", "--json"},
          {"check", "--json"}}) {
        r = shipped(args);
        EXPECT_EQ(r.status, 0) << *args.begin();
        EXPECT_TRUE(valid_json(r.out)) << *args.begin();
    }
}

namespace {

// Splits at runs of blanks and newlines, so the padding of a column does not matter: "   4  delta"
// gives "4" and "delta". An empty text gives no fields. A path that held a blank would come apart,
// so callers check the number of fields first.
std::vector<std::string> fields(const std::string &text)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while ((i = text.find_first_not_of(" \n", i)) != std::string::npos) {
        std::size_t end = text.find_first_of(" \n", i);
        out.push_back(text.substr(i, end - i));
        i = end;
    }
    return out;
}

// Drops the newlines but keeps empty lines, so "a\n\nb\n" gives "a", "" and "b". The text is
// expected to end in a newline, as the tool's output does.
std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> out;
    for (std::size_t i = 0, end; i < text.size(); i = end + 1) {
        end = text.find('\n', i);
        out.push_back(text.substr(i, end - i));
    }
    return out;
}

} // namespace

// The entry-number column of a dump line: the entry's number as its table
// stores it (negative for a foreign attribute), which moves as commands
// come and go before it.
std::string entry_column(int32_t comp_num, int32_t cid, uint32_t attr)
{
    // Asks the library linked into this process, not the tool. Component numbers start at 1 and
    // this call counts from 0, hence the subtraction.
    const cmd_path_entry *e = cmd_find_attr(comp_num - 1, cid, attr, nullptr);
    if (!e) {
        ADD_FAILURE() << "no entry of cid " << cid << " attr " << attr;
        // Any text that can't occur in a dump will do: the caller's comparison then fails as well,
        // and no null entry is read.
        return "?";
    }
    return line("%4d", e->entry_num);
}

// The component is in the id again: 0x68 is 104 and 0x09 is 9. The low half 0x83ec is 0x8000 plus
// 1004, the number that the dump prints; delta's foreign 0x01048001 with number 1 is built the
// same way.
TEST(ShippedCatalogue, DumpLinesOfTheForeignLoggingLevelAndTheModuleType)
{
    const std::string level = entry_column(104, 54, 0x016883ec);
    // The column is padded to four characters, so the sign is looked for at the first character
    // that is not a blank.
    EXPECT_EQ(level[level.find_first_not_of(' ')], '-') << "a foreign attribute's entry number is negative";
    Outcome r = shipped({"show", "104", "--mode", "xml"});
    EXPECT_EQ(r.status, 0);
    // One search text for both lines, so they have to follow each other directly, the yes path
    // before the no path, with the same entry number.
    EXPECT_NE(r.out.find(level + " 1004 0x016883ec   54 0 /logging/level\n" +
                         level + " 1004 0x016883ec   54 1 /no/logging/level\n"),
              std::string::npos) << r.out;
    r = shipped({"show", "104"});
    EXPECT_NE(r.out.find(level + " 1004 0x016883ec   54 /configure@/logging/level\n"), std::string::npos) << r.out;
    r = shipped({"show", "9", "--mode", "ro"});
    EXPECT_NE(r.out.find(entry_column(9, 2, 0x11090002) +
                         "    2 0x11090002    2 0 /__readonly__/TABLE_module/ROW_module/type\n"),
              std::string::npos) << r.out;
}

// Takes an attribute id from the search and gives it back to the path subcommand, so the id itself
// is not fixed here. Component 3 differs from the fixture's delta, where a cid without an entry of
// the attribute is answered with "exact no".
TEST(ShippedCatalogue, SharedUnitCountsEveryMatchAsExact)
{
    Outcome r = shipped({"find", "@show/vlan/id/vlan-id"});
    ASSERT_EQ(r.status, 0);
    std::vector<std::string> found = lines(r.out);
    ASSERT_EQ(found.size(), 2u) << r.out; // header and one path
    std::vector<std::string> f = fields(found[1]);
    // The columns are component, name, entry, cid, attribute id, kind and path; the indexes below
    // rely on this count.
    ASSERT_EQ(f.size(), 7u);
    EXPECT_EQ(f[0], "3");
    EXPECT_EQ(f[3], "100");
    EXPECT_EQ(f[5], "cli");
    EXPECT_EQ(f[6], "@show/vlan/id/vlan-id");
    // A cid that the attribute has no entry in still counts as exact here.
    r = shipped({"path", "12345", f[4]});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\npath       @show/vlan/id/vlan-id\n"), std::string::npos) << r.out;
    EXPECT_TRUE(r.out.ends_with("\nexact      yes\n")) << r.out;
}

// The search text is the whole path. Two lines are the header and one hit, so no other entry and
// no other kind of path holds the same text.
TEST(ShippedCatalogue, LacpPathExpandsFromItsCompressedParts)
{
    Outcome r = shipped({"find", "/@/show/lacp/system-identifier/__readonly__/system-mac"});
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> found = lines(r.out);
    ASSERT_EQ(found.size(), 2u) << r.out;
    EXPECT_TRUE(found[1].ends_with("  cli   /@/show/lacp/system-identifier/__readonly__/system-mac")) << r.out;
}

// A unit numbered above 254: its ids carry 0xFF and answer only with --comp.
TEST(ShippedCatalogue, UnitAbove254AnswersThroughComp)
{
    // Picks the unit from the listing instead of naming it, so the test goes on working when
    // components are added or renumbered.
    Outcome r = shipped({"components"});
    std::string unit;
    for (const std::string &row : lines(r.out)) {
        std::vector<std::string> f = fields(row);
        // The order of the conditions matters: the header row has five fields too, and std::stoi
        // would throw on its word "number". The test for "populated" stops it before that.
        if (f.size() == 5 && f[2] == "populated" && std::stoi(f[0]) > 254) {
            unit = f[0];
            break;
        }
    }
    ASSERT_NE(unit, "") << "no populated unit above 254";
    // The first line of its dump, under the header: entry, number,
    // attribute id, cid, path.
    std::vector<std::string> first = fields(lines(shipped({"show", unit}).out)[1]);
    ASSERT_EQ(first.size(), 5u);
    // Positions 4 and 5 of "0x11ff0001" are the component byte, after "0x" and the type byte.
    EXPECT_EQ(first[2].substr(4, 2), "ff");
    r = shipped({"path", first[3], first[2], "--comp", unit});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\npath       " + first[4] + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nexact      yes\n"), std::string::npos) << r.out;
    // The same question without --comp has to be refused and not answered from some other
    // component.
    r = shipped({"path", first[3], first[2]});
    EXPECT_EQ(r.status, 2);
}

namespace {

// Some line of `text` matches `pattern` whole.
void expect_line_matching(const std::string &text, const std::string &pattern)
{
    // regex_match() wants the entire line, so a pattern has to cover its padding as well.
    // Characters such as '+' and '.' have their regex meaning in it.
    const std::regex re(pattern);
    std::vector<std::string> have = lines(text);
    EXPECT_TRUE(std::ranges::any_of(have, [&](const std::string &l) { return std::regex_match(l, re); }))
        << pattern << "\nin:\n" << text;
}

// The counts that the components listing gives a unit, read from the
// library's tables as a host reads them: entries before the all-zero one,
// and head entries.
struct UnitCounts {
    // True until a table is found, so a component without one keeps the defaults: absent and both
    // counts 0.
    bool absent = true;
    int entries = 0, commands = 0;
};

UnitCounts unit_counts(int32_t comp_num)
{
    // The table of components starts with number 1 at index 0, while the table of names has its
    // placeholder there and is indexed by the number itself.
    const comp_info_def &d = comp_info_table_def[comp_num - 1];
    UnitCounts c;
    // A null table makes a component absent. One whose first entry is already the terminator is
    // empty instead: not absent, but with 0 entries.
    if (!d.entries)
        return c;
    c.absent = false;
    // Only the entry number 0 ends the table. A foreign attribute has a negative number and is
    // counted like the others: delta's five entries include its entry -1.
    for (const cmd_path_entry *e = d.entries; e->entry_num != 0; ++e) {
        ++c.entries;
        c.commands += (e->flags & CMD_ENTRY_HEAD) != 0;
    }
    return c;
}

// The checker's report on the shipped library, loaded in this process too.
const cmdpaths::check::Report &shipped_report()
{
    // Built on the first call and shared by the tests that follow, since checking the whole
    // catalogue again for each would only repeat the work.
    static const cmdpaths::check::Report report = cmdpaths::check::check_catalogue(
        {comp_info_table_def, component_idx_2_name, last_component_idx,
         cmdpaths::check::exported_info_table_by_dlsym});
    return report;
}

// The integers of a stats row's value, in order.
std::vector<int64_t> numbers_of(const std::string &value)
{
    std::vector<int64_t> out;
    // Takes runs of digits and no signs, so "2, holding up to 5 entries, 7 in all" gives 2, 5 and
    // 7. The regex is a named object because the iterators keep a pointer to it.
    const std::regex number("[0-9]+");
    for (std::sregex_iterator i(value.begin(), value.end(), number), end; i != end; ++i)
        out.push_back(std::stoll(i->str()));
    return out;
}

// The rows of `cmdpaths stats`: label, value.
std::vector<std::pair<std::string, std::string>> stats_rows(const std::string &out)
{
    std::vector<std::pair<std::string, std::string>> rows;
    // Values start at column 33. The label is what stands before it without its padding: the
    // search backwards from column 32 finds the last character that is not a blank. Lines too
    // short to hold a value are left out.
    for (const std::string &l : lines(out))
        if (l.size() > 33)
            rows.emplace_back(l.substr(0, l.find_last_not_of(' ', 32) + 1), l.substr(33));
    return rows;
}

} // namespace

// The commands of docs/cmdpaths.md's examples over the shipped catalogue,
// with figures and entry numbers from the library's own tables (tests/docs
// runs the examples as the page writes them).
TEST(ShippedCatalogue, DocumentedExamples)
{
    // The counts in the expected check line come from here, so a catalogue that grows does not
    // need a new text.
    const cmdpaths::check::Stats &st = shipped_report().stats;
    expect_cases(
        {
            {{"enum", "2", "0x02160003", "-1"}, 1, "", "cmdpaths enum: cid 2 attr 0x02160003: unknown enum:<-1>\n"},
            {{"find", "--", "--x"}, 1, "", "cmdpaths find: no path contains '--x'\n"},
            {{"show", "nosuch"}, 2, "", "cmdpaths show: COMPONENT 'nosuch': neither a component name nor a number\n"},
            {{"path", "2", "0x1g"}, 2, "", "cmdpaths path: ATTR '0x1g': not a decimal or 0x-hexadecimal number\n"},
            {{"path", "2", "0x11ff0001"}, 2, "",
             "cmdpaths path: ATTR '0x11ff0001': component byte 0xFF needs --comp COMPONENT\n"},
            {{"show", "69", "--mode", "xm"}, 2, "",
             "cmdpaths show: --mode 'xm': expected cli, yes, no, xml or ro; did you mean 'xml'?\n"},
            {{"show", "lacp_mrg"}, 2, "",
             "cmdpaths show: COMPONENT 'lacp_mrg': neither a component name nor a number; did you mean 'lacp_mgr'?\n"},
            {{"path", "2", "0x11450063"}, 1, "", "cmdpaths path: cid 2 attr 0x11450063: path-not-found\n"},
            {{"path", "14", "0x0f450008"}, 0,
             "component  69 lacp_mgr\n"
             "kind       cli\n"
             "path       /@/show/lacp/system-identifier/__readonly__/system-mac\n"
             "key        0\n"
             "exact      yes\n", ""},
            {{"enum", "6", "0x02160003", "2"}, 0, "odd\n", ""},
            {{"enum", "6", "0x02160003", "--check", "7"}, 1, "7 is not in the list\n", ""},
            {{"check"}, 0,
             line("%u components, %u entries: 0 invariant, 0 compression, 0 convention findings\n", st.components,
                  st.entries), ""},
        },
        nullptr);

    // The rows of the attributes shown; entry numbers move as commands come
    // and go, so they are not compared.
    Outcome r = shipped({"find", "parity"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.starts_with("comp  name         entry   cid  attr        kind  path\n")) << r.out;
    // Patterns instead of texts: only the entry number is left open, as a run of digits, while the
    // ids, cids and the spacing of the other columns are fixed. The component byte 0x16 is 22.
    for (const char *row : {
             "  22  console_svc +[0-9]+     6  0x02160003  cli   /configure/console@/parity/parity",
             "  22  console_svc +[0-9]+     6  0x02160003  yes   /configure/__XML__MODE__exec_configure/line/console/__XML__MODE_console/parity/parity/__XML__PARAM_value",
             "  22  console_svc +[0-9]+    20  0x3016000c  cli   /@/show/line/__readonly__/TABLE_line/parity",
             "  22  console_svc +[0-9]+    20  0x3016000c  ro    /__readonly__/TABLE_line/ROW_line/parity",
         })
        expect_line_matching(r.out, row);

    r = shipped({"components"});
    // Counted from the linked library's table, as the number of entries in the shipped unit may
    // change. The names and kinds of the first three components are fixed.
    const UnitCounts shared = unit_counts(3);
    EXPECT_TRUE(r.out.starts_with("number  name               kind       entries  commands\n"
                                  "     1  acl_daemon         absent\n"
                                  "     2  aaa_agent          empty\n" +
                                  line("     3  shared_modes       populated %8d  %8d\n", shared.entries,
                                       shared.commands)))
        << r.out;
    r = shipped({"show", "event_logger", "--mode", "xml"});
    // The same entry number is expected in both lines, since the yes and the no path belong to one
    // entry.
    const std::string level = entry_column(104, 54, 0x016883ec);
    EXPECT_NE(r.out.find("\n" + level + " 1004 0x016883ec   54 0 /logging/level\n" + level +
                         " 1004 0x016883ec   54 1 /no/logging/level\n"),
              std::string::npos) << r.out;
    r = shipped({"show", "event_logger", "--mode", "xml", "--json"});
    // Starts after the entry's number, which may change, and runs on to the opening of the next
    // object, so the yes object has to be followed directly by another one.
    EXPECT_NE(r.out.find(R"(,"attribute_number":1004,"attr":"0x016883ec","cid":54,"kind":"yes",)"
                         R"("path":"/logging/level"},{"entry":)"),
              std::string::npos) << r.out;
    // The second object of the pair: the same attribute and cid with the kind no, and no further
    // member after its path.
    EXPECT_NE(r.out.find(R"(,"attribute_number":1004,"attr":"0x016883ec",)"
                         R"("cid":54,"kind":"no","path":"/no/logging/level"})"),
              std::string::npos) << r.out;
}

// The component byte 0x16 leads to component 22. A value may be written in hexadecimal, a negative
// one may follow "--check=", and the messages give values in decimal.
TEST(ShippedCatalogue, EnumNamesAndTests)
{
    expect_cases(
        {
            {{"enum", "6", "0x02160003", "0x2"}, 0, "odd\n", ""},
            {{"enum", "6", "0x02160003", "--check", "2"}, 0, "2 is in the list\n", ""},
            {{"enum", "6", "0x02160003", "--check=-1"}, 1, "-1 is not in the list\n", ""},
            {{"enum", "6", "0x02160003", "9"}, 1, "", "cmdpaths enum: cid 6 attr 0x02160003: unknown enum:<9>\n"},
        },
        nullptr);
}

// Every row of the listing against the library's own tables.
TEST(ShippedCatalogue, ComponentRows)
{
    Outcome r = shipped({"components"});
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> rows = lines(r.out);
    // The loop below reads one row for each number from 1, so the row count is settled first. The
    // index last_component_idx is one above the highest component number, and the header takes up
    // that one row.
    ASSERT_EQ(rows.size(), size_t(last_component_idx)) << r.out; // header and one row a component
    for (int32_t n = 1; n < last_component_idx; ++n) {
        // unit_counts() takes the number and subtracts 1 itself, while the names are indexed by
        // the number directly, because of the placeholder at position 0.
        const UnitCounts c = unit_counts(n);
        // The column is 17 characters wide in the shipped catalogue, against 10 in the fixture. A
        // component without entries, absent or empty, ends its row at the kind.
        std::string want = line("%6d  %-17s  %s", n, component_idx_2_name[n],
                                c.absent ? "absent" : c.entries ? "populated" : "empty");
        if (c.entries)
            want += line(" %8d  %8d", c.entries, c.commands);
        EXPECT_EQ(rows[size_t(n)], want);
    }
}

// The figures of the shipped catalogue are the checker's, and add up;
// exact texts belong to the fixture (Stats.FiguresOfTheCatalogue).
TEST(ShippedCatalogue, StatsRows)
{
    // Only the labels of this run are used, as the list that the shipped catalogue's rows have to
    // repeat.
    Outcome fixture = tool({"stats"});
    Outcome r = shipped({"stats"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const auto rows = stats_rows(r.out);
    // The same rows as for any catalogue, in the same order.
    std::vector<std::string> labels, fixture_labels;
    for (const auto &[label, value] : rows)
        labels.push_back(label);
    for (const auto &[label, value] : stats_rows(fixture.out))
        fixture_labels.push_back(label);
    EXPECT_EQ(labels, fixture_labels);

    const cmdpaths::check::Stats &st = shipped_report().stats;
    const cmdpaths::check::Shapes &sh = st.shapes;
    // Rows by label with their numbers taken out of the text. A label that is missing yields an
    // empty list below, which fails the comparison but does not stop the test.
    std::map<std::string, std::vector<int64_t>> figures;
    for (const auto &[label, value] : rows)
        figures[label] = numbers_of(value);
    using V = std::vector<int64_t>;
    // Compared as text, because this value holds names as well as figures: the identifier
    // component_idx_2_name contains a digit that numbers_of() would pick up.
    EXPECT_EQ(rows.at(0).second, line("1 to %u; component_idx_2_name holds %u names, the placeholder \"%s\" at "
                                      "position 0", st.components, st.names, component_idx_2_name[0]));
    EXPECT_EQ(figures["Units with entries"], (V{st.populated, st.largest_table, st.entries}));
    // Six figures for five groups, as the sub-modes give two: the commands in them and the number
    // of different modes. The fixture's row reads 3, 0, 1, 1, 0, 0.
    EXPECT_EQ(figures["Commands by mode"],
              (V{sh.top_level, sh.global_config, sh.sub_modes, sh.sub_mode_paths, sh.empty_mode, sh.other_mode}));
    EXPECT_EQ(figures["Commands by first word"], (V{sh.show, sh.clear, sh.debug, sh.test, sh.other_word}));
    EXPECT_EQ(figures["Command ids"], (V{sh.shared_cids, sh.reference_only_cids}));

    // What holds for every catalogue.
    EXPECT_EQ(st.absent + st.empty + st.populated, st.components);
    EXPECT_EQ(st.names, st.components + 1);
    EXPECT_EQ(sh.empty_dummy + sh.empty_bare, st.empty);
    EXPECT_EQ(sh.top_level + sh.global_config + sh.sub_modes + sh.empty_mode + sh.other_mode, st.commands);
    EXPECT_EQ(sh.show + sh.clear + sh.debug + sh.test + sh.other_word, st.commands);
    EXPECT_LE(sh.populated_above_254, sh.units_above_254);
    EXPECT_LE(st.largest_table, st.entries);
    // The stats subcommand refuses a catalogue with a pool above its optimum, so printed figures
    // imply that the two are equal.
    EXPECT_EQ(st.pool_bytes, st.pool_optimum);
}

// --library FILE answers as the library FILE answers its hosts: over the
// fixture's library without LD_LIBRARY_PATH, and over the bundled library
// byte for byte as the tool's own linked copy.
TEST(Library, AFileAnswersAsTheLinkedLibrary)
{
    const std::string fixture = std::string(FIXTURE_LIBRARY_DIR) + "/libcmdpaths.so.0";
    // A catalogue reached in two ways, by the loader through library_dir and by its file name,
    // with the commands to compare over it.
    struct Source {
        const char *library_dir;
        std::string file;
        std::vector<std::vector<std::string>> commands;
    };
    const Source sources[] = {
        {FIXTURE_LIBRARY_DIR, fixture,
         {{"components"}, {"show", "delta", "--mode", "xml"}, {"show", "2"}, {"path", "9", "0x99040002", "--kind", "ro"},
          {"path", "2", "0x11020001"}, {"path", "2", "0x11ff0002", "--comp", "omega", "--kind", "ro", "--json"},
          {"enum", "2", "0x11040002", "1"}, {"find", "counter"}, {"stats", "--json"}, {"check"}}},
        {nullptr, BUNDLED_LIBRARY,
         {{"components", "--json"}, {"show", "lacp_mgr", "--mode", "xml"}, {"show", "event_logger", "--mode", "ro"},
          {"path", "14", "0x0f450008"}, {"path", "2", "0x11450063"}, {"enum", "6", "0x02160003", "2"},
          {"enum", "6", "0x02160003", "--check", "7"}, {"find", "parity"},
          {"find", "--exact", "/configure/console@/parity/parity"}, {"stats"}, {"check", "--json"},
          {"--version"}}},
    };
    for (const Source &source : sources)
        for (const auto &command : source.commands) {
            std::vector<std::string> linked{CMDPATHS_TOOL}, from_file{CMDPATHS_TOOL, "--library", source.file};
            linked.insert(linked.end(), command.begin(), command.end());
            from_file.insert(from_file.end(), command.begin(), command.end());
            // The run with the file gets no library folder. In the second run CMDPATHS_LIBRARY
            // then names the bundled library, so the fixture's answers also show that --library
            // takes precedence over the variable.
            Outcome expected = run(linked, source.library_dir), got = run(from_file, nullptr);
            EXPECT_EQ(got.status, expected.status) << from_file[3];
            EXPECT_EQ(got.out, expected.out) << from_file[3];
            EXPECT_EQ(got.err, expected.err) << from_file[3];
            // Two empty results would be equal as well, so every command has to print something
            // for the comparison to count. Index 3 is the subcommand, after the program, --library
            // and the file.
            EXPECT_FALSE(expected.out.empty() && expected.err.empty()) << from_file[3];
        }
}

TEST(Library, AFileThatIsNoCatalogueIsRefused)
{
    const std::string broken = std::string(BROKEN_LIBRARY_DIR) + "/libcmdpaths.so.0";
    const std::string tool_file = CMDPATHS_TOOL_FILE; // the program itself, not how it is started
    struct Refusal {
        std::vector<std::string> args;
        std::string err; // the whole line, or its start when it ends in "..."
    };
    // The files get further one by one: the first does not exist, the completion script is no ELF
    // file, the tool is one but lacks the exported tables, and the broken library has tables that
    // fail the check. For diff the option itself is refused, whatever file it names.
    const Refusal cases[] = {
        {{"--library", "/nonexistent.so", "components"},
         "cmdpaths components: --library '/nonexistent.so': No such file or directory\n"},
        {{"--library", CMDPATHS_COMPLETION, "check"},
         "cmdpaths check: --library '" CMDPATHS_COMPLETION "': not an ELF file\n"},
        {{"--library=" + tool_file, "stats"},
         "cmdpaths stats: --library '" + tool_file + "': the library exports no comp_info_table_def: not a "
         "libcmdpaths library\n"},
        // Lookups over tables that break an invariant have no defined answer.
        {{"--library", broken, "show", "4"}, "cmdpaths show: --library '" + broken + "': the tables break ..."},
        {{"--library", broken, "diff", broken, broken},
         "cmdpaths diff: --library does not apply: give the libraries as OLD and NEW\n"},
        {{"--library"}, "cmdpaths: --library needs FILE\n"},
    };
    // No library folder is given, so each refusal comes from the file named on the command line.
    for (const Refusal &c : cases) {
        std::vector<std::string> argv{CMDPATHS_TOOL};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        EXPECT_TRUE(cmdpaths_test::refused(argv, run(argv, nullptr), c.err));
    }
    // The checker still reports on such tables.
    Outcome r = run({CMDPATHS_TOOL, "--library", broken, "check"}, nullptr);
    // Status 1 for the findings and not 2: for the checker, broken tables are a result and no
    // reason to refuse the file.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("invariant: "), std::string::npos) << r.out;
}
