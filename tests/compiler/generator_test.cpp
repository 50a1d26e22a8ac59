// SPDX-License-Identifier: Apache-2.0
// cmdpaths-gen run as the build runs it, on definition folders that each
// test writes: its messages with their places, its exit status, what it
// writes and what it leaves alone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What one run of the generator left behind. Scratch::run derives err from full through
// message_lines, so a test of wording compares err, and a test of layout, carets or colour
// compares full.
struct Outcome {
    // The exit code, or -1 when the run did not exit by itself (a signal ended it) or its
    // pseudo-terminal could not be set up. The codes 126 and 127 come from the child's own set-up
    // in Scratch::run and exec_timed, before the generator has started.
    int status = -1;
    std::string out;
    std::string err;  // the message lines and the summary
    std::string full; // all of stderr: also the source line and caret under each message
};

// Whether `line` is a source line or caret line under a message: it
// begins with the gutter, a line number or nothing right-aligned, then " | ".
bool excerpt_line(const std::string &line)
{
    const auto bar = line.find(" | ");
    if (bar == std::string::npos || bar < 4 || line[0] != ' ')
        return false;
    // The first character that is no space decides. On a caret line it is the '|' itself, one past
    // bar. On a source line it is a digit, and the run of digits has to reach exactly to bar: in "
    // 3 | x" the number begins at 4 and the first non-digit is at 5, which is bar.
    const auto number = line.find_first_not_of(' ');
    return number == bar + 1 || line.find_first_not_of("0123456789", number) == bar;
}

// The lines of stderr that are not a message's source excerpt.
std::string message_lines(const std::string &text)
{
    // Every kept line gets a '\n' here, even a last one that came without it. A missing final
    // newline therefore shows in Outcome::full and not in Outcome::err.
    std::string kept;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!excerpt_line(line))
            kept += line + '\n';
    // Dropping the excerpts lets the many tests of wording state their messages without drawing
    // source lines; the tests named Rendering compare the excerpts through Outcome::full.
    return kept;
}

// How a run's stderr is connected, and what its environment sets.
struct RunOptions {
    // A terminal run goes through a different capture path in Scratch::run: the parent reads the
    // pseudo-terminal while the child runs, instead of reading a file once it has ended.
    bool terminal = false; // stderr a pseudo-terminal rather than a file
    // Set in the child before the program starts; a null value removes the variable. The defaults
    // pin both variables that the colour tests vary, so the environment of whoever runs the tests
    // does not change a result. A test that gives its own list replaces this one whole and has to
    // name both again.
    std::vector<std::pair<std::string, const char *>> env = {{"NO_COLOR", nullptr}, {"TERM", "xterm"}};
    // Called after the folder, the environment and the output streams are in place, before
    // privileges are dropped and before exec. As exec keeps the process, ::getpid() in here is the
    // generator's own pid, and a resource limit set in here applies to the generator and not to
    // the tests.
    std::function<void()> before = {}; // runs in the child first
    // As nobody when the tests run as root, so that permissions hold.
    bool unprivileged = false;
};

// A file that cannot be opened reads as the empty string, with no error. wait_until_written relies
// on this, since it may poll before the child has created its error file.
std::string read_file(const fs::path &p)
{
    // Binary mode, so that the bytes compared are the bytes on disk.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// In a child: runs `program` with `args`, killed once the test's own time
// (ctest's TIMEOUT) has run out.
[[noreturn]] void exec_timed(std::string program, std::vector<std::string> &args)
{
    ::alarm(CMDPATHS_TEST_TIMEOUT);
    // The alarm has to be set in the child, because fork does not hand a pending alarm on, while
    // exec keeps it; a hung generator is then ended by SIGALRM. The array points into program and
    // args, which stay alive because execv either replaces the process or returns into this
    // function.
    std::vector<char *> argv = {program.data()};
    for (auto &a : args)
        argv.push_back(a.data());
    // execv finds the end of the arguments by this null pointer. It returns only on failure, and
    // _exit then ends the child without running the test process's exit handlers or flushing its
    // copied stdio buffers a second time.
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
}

// A scratch folder holding a catalogue folder "cat"; the generator runs in
// it, so messages name "cat/<file>".
class Scratch {
public:
    // mkdtemp fills in the XXXXXX in place and creates the folder for its owner alone, so the
    // template has to be a writable string. Only "cat" is made here: the output folder is left to
    // the generator, which lets tests check that a refused run does not even create it.
    Scratch()
    {
        std::string tmpl = ::testing::TempDir() + "cmdpaths-gen-XXXXXX";
        root_ = ::mkdtemp(tmpl.data());
        fs::create_directory(root_ / "cat");
    }
    // The object owns its folder and removes it with everything inside. Links are removed and not
    // followed, which matters for tests that plant a link to a device or to a file elsewhere. A
    // test that takes permissions away from a folder with files in it has to give them back first,
    // or an ordinary user could not empty it.
    ~Scratch() { fs::remove_all(root_); }
    // A copy would name the same folder, and the first of the two to be destroyed would remove it
    // under the other.
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;

    const fs::path &root() const { return root_; }

    // Puts one file into the catalogue, replacing an earlier one of that name, so a test edits a
    // definition by writing it again. Binary mode keeps CR, NUL and invalid UTF-8 as given. The
    // temporary stream closes at the end of the statement, so the file is complete before the next
    // run starts.
    void write(const std::string &name, const std::string &text) const
    {
        std::ofstream(root_ / "cat" / name, std::ios::binary) << text;
    }

    // Why nobody, as whom the unprivileged runs go when the tests run as
    // root, cannot reach the scratch folder (a folder on its way that
    // others may not enter); empty when it can or the tests do not run as
    // root. The generator itself is copied into the scratch folder for
    // those runs, wherever the build tree lies.
    std::string why_nobody_cannot_run() const
    {
        // Without root, Scratch::run does not change the user, and the permissions already hold
        // for the user running the tests; there is nothing to find out.
        if (::geteuid() != 0)
            return {};
        // Climbs from the folder that holds the scratch folder to the root, asking each for its
        // execute bit for others, which is what entering a folder takes. For /tmp/cmdpaths-gen-x
        // it looks at /tmp and then at /. The scratch folder itself is left out because run opens
        // it for everyone. The path is made absolute first, since a relative one would not lead up
        // to the root.
        for (fs::path p = fs::absolute(root_).parent_path();; p = p.parent_path()) {
            struct stat st {};
            if (::stat(p.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0)
                return "the unprivileged user cannot enter " + p.string() +
                       ", which holds the scratch folder; set TEST_TMPDIR to a folder that "
                       "every user can reach";
            // Tested after the permission check, so that the root folder is examined too before
            // the climb ends.
            if (p == p.root_path())
                return {};
        }
    }

    // Runs the generator in the scratch folder. A run that hangs is killed
    // once the test's own time (ctest's TIMEOUT) has run out.
    Outcome run(std::vector<std::string> args, const RunOptions &options = {}) const
    {
        // Both capture files lie beside "cat" and "out", so outputs() does not list them. Their
        // names are the same for every call, which is fine as run waits for its child; runs that
        // overlap go through start_faulty, where each has its own tag.
        const fs::path out = root_ / ".stdout", err = root_ / ".stderr";
        std::string program = CMDPATHS_GEN_PATH;
        // mkdtemp gives the folder to its owner alone, so the other user could not even enter it.
        // The option add keeps the bits that are there. The copied program gets read and execute
        // for everyone, since it is started after the change of user.
        if (options.unprivileged) {
            fs::permissions(root_, fs::perms::all, fs::perm_options::add);
            program = (root_ / ".cmdpaths-gen").string();
            fs::copy_file(CMDPATHS_GEN_PATH, program, fs::copy_options::overwrite_existing);
            fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
        }
        // The terminal's child side is opened here, before the fork, so
        // that reading never finds it closed before the child has run.
        int terminal = -1, child_side = -1;
        // The order is fixed by the interface: the controlling side is opened, granted and
        // unlocked before the child side can be opened by name. O_NOCTTY keeps the terminal from
        // becoming the controlling terminal of the tests. When a step fails the default Outcome
        // comes back, whose status of -1 matches no exit code a test expects.
        if (options.terminal) {
            terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
            if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0 ||
                (child_side = ::open(::ptsname(terminal), O_RDWR | O_NOCTTY)) < 0)
                return {};
        }
        // From here the child connects its streams and becomes the generator, while the parent
        // collects what it writes. Each failure in the child ends in _exit, so that the copied
        // test program does not go on running tests.
        const pid_t pid = ::fork();
        // The child moves into the scratch folder first, which makes "cat" and "out" relative
        // names and keeps the random folder name out of the expected messages.
        if (pid == 0) {
            if (::chdir(root_.c_str()) != 0)
                ::_exit(127);
            // The empty string and null are different here: null unsets the variable, while ""
            // sets it to nothing, a difference that the NO_COLOR cases test.
            for (const auto &[name, value] : options.env)
                value ? ::setenv(name.c_str(), value, 1) : ::unsetenv(name.c_str());
            // Opened before any change of user, so the files can be created and written whatever
            // rights the generator has later. O_TRUNC drops what is left of an earlier capture.
            const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            const int e = options.terminal ? child_side : ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            ::dup2(o, 1);
            ::dup2(e, 2);
            // Standard output and error are connected by now, so whatever the hook prints, a
            // failed expectation included, lands in the captured text.
            if (options.before)
                options.before();
            // The order matters: once setuid has given up root, the process may no longer change
            // its groups, so the group list and the group id go first. The code 126 tells this
            // failure apart from the 127 of a failed chdir or exec. When the tests do not run as
            // root the condition is false and the run goes on as the same user.
            if (options.unprivileged && ::geteuid() == 0 &&
                (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(126);
            exec_timed(program, args);
        }
        Outcome r;
        // The parent closes its copy of the child side before it reads. While any process holds
        // that side open the terminal does not report its end, and the loop would wait for ever
        // after the child is gone.
        if (options.terminal) {
            ::close(child_side);
            // Read until the child's side closes (EIO), so that it never
            // blocks on a full terminal; the terminal turns "\n" into "\r\n".
            char buf[4096];
            // Goes on after data and after an interrupted call, and ends on 0 or any other error,
            // which is how the end of the terminal shows. Only a positive count is appended, since
            // an interrupted read returns -1.
            for (ssize_t n; (n = ::read(terminal, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR);)
                if (n > 0)
                    r.full.append(buf, static_cast<std::size_t>(n));
            ::close(terminal);
            // Erases the CR of each "\r\n" and goes on from the '\n' that moved into its place, so
            // that a terminal run and a file run compare equal. A CR that stands alone stays in
            // the text.
            for (std::size_t at = 0; (at = r.full.find("\r\n", at)) != std::string::npos;)
                r.full.erase(at, 1);
        }
        // Waits only after the terminal has been drained. The other order could block both sides:
        // the child on a full terminal, the parent on the child.
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Exit codes lie between 0 and 255, so -1 cannot be mistaken for one; it marks a run that
        // a signal ended, the alarm of exec_timed among them.
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = read_file(out);
        if (!options.terminal)
            r.full = read_file(err);
        // Derived for both kinds of capture, after the line ends of a terminal have been turned
        // back.
        r.err = message_lines(r.full);
        // Removed on every normal return, so the scratch folder holds only what the test and the
        // generator put there when the next run starts.
        fs::remove(out);
        fs::remove(err);
        if (options.unprivileged)
            fs::remove(program);
        return r;
    }

    // The usual run: definitions from "cat", sources into "out", with or without warnings counting
    // as failure. Both names are relative to the scratch folder, as run changes into it.
    Outcome generate(bool fatal = false) const
    {
        return fatal ? run({"--fatal-warnings", "cat", "out"}) : run({"cat", "out"});
    }

    // Every file of the output folder by name.
    std::map<std::string, std::string> outputs(const std::string &dir = "out") const
    {
        // A missing folder gives the empty map, the same as an empty one, so a test that needs to
        // know whether the folder was created asks fs::exists. Names that begin with a dot are
        // included: comparing this map also shows staging files, backups or a lock left behind,
        // which sources() filters out. Subfolders are listed by name and not entered.
        std::map<std::string, std::string> files;
        if (fs::exists(root_ / dir))
            for (const auto &e : fs::directory_iterator(root_ / dir))
                files[e.path().filename().string()] = read_file(e.path());
        return files;
    }

private:
    fs::path root_;
};

// The smallest registry with definitions: component 1 is "aa" and of kind unit, so a test using it
// also writes cat/aa.yaml, unless the missing or odd file is what it tests.
const std::string one_unit = "placeholder: zero\ncomponents:\n  - [1, aa, unit]\n";

std::string unit_aa(const std::string &commands) { return "unit: aa\ncommands:\n" + commands; }

// ---- Errors: each kind with its exact message and place --------------------

struct ErrorCase {
    // Becomes the last part of the test's name through the lambda at the end of each
    // instantiation, so it has to be unique within that instantiation and made of letters, digits
    // and '_'.
    const char *name;
    std::string registry;
    std::string unit; // aa.yaml; none when empty
    // The complete expected Outcome::err, the closing summary included. As it is compared whole, a
    // message too many fails a case just like a wrong one.
    std::string messages;
};

// googletest finds this by argument-dependent lookup, so it has to stand in the namespace of
// ErrorCase. Without it a failing case would be printed through the default printer and not by its
// name.
void PrintTo(const ErrorCase &c, std::ostream *os) { *os << c.name; }

// The last line of a run that failed on errors alone. The count of warnings is fixed at 0, so a
// test whose run also warns writes its closing line out. Runs with --list-outputs print no such
// line on an error.
std::string summary(int errors)
{
    return "cmdpaths-gen: " + std::to_string(errors) + (errors == 1 ? " error" : " errors") +
           ", 0 warnings; nothing written\n";
}

// Fixture of the table-driven cases. googletest puts the instantiation's name in front, as in
// Registry/DefinitionErrors, so the plain tests below that use the same suite name do not collide
// with it.
class DefinitionErrors : public testing::TestWithParam<ErrorCase> {};

// One run per case in a fresh folder. Besides the text it pins that an error in the definitions
// ends with status 1, that standard output stays empty, and that the output folder is not even
// created: the definitions are judged before anything is prepared for writing.
TEST_P(DefinitionErrors, AreReportedWithTheirPlaceAndNothingIsWritten)
{
    const ErrorCase &c = GetParam();
    Scratch s;
    s.write("registry.yaml", c.registry);
    // An empty text means no file at all, which the cases about a missing definitions file need. A
    // case for a file without content therefore has to hold at least a comment, as EmptyFile does.
    if (!c.unit.empty())
        s.write("aa.yaml", c.unit);
    const Outcome r = s.generate();
    EXPECT_EQ(r.err, c.messages);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // Asks for the folder and not for its files, since outputs() could not tell a missing folder
    // from an empty one.
    EXPECT_FALSE(fs::exists(s.root() / "out"));
}

const std::string entry = "  - cid: 2\n    entries:\n      - ";

// Cases decided by the registry. With the usual two lines in front, row n stands on line n + 2,
// its '[' in column 5, its number in column 6 and its name in column 9; after a one-digit number
// and a two-letter name the kind is in column 13. A kind misspelt in the first row is thus
// reported at 3:13, and a wrong number in the second row at 4:6.
INSTANTIATE_TEST_SUITE_P(
    Registry, DefinitionErrors,
    testing::Values(
        ErrorCase{"Numbering",
                  "placeholder: zero\ncomponents:\n  - [1, aa, empty]\n  - [3, bb, empty]\n", "",
                  "cat/registry.yaml:4:6: error: component number 3 is out of order; this is row 2 and "
                  "rows are numbered from 1 without gaps\n" + summary(1)},
        ErrorCase{"NameLeavingTheFolder",
                  "placeholder: zero\ncomponents:\n  - [1, ../x, unit]\n", "",
                  "cat/registry.yaml:3:9: error: component name \"../x\" is not valid: it does not begin "
                  "with a letter; a name is 2 to 22 letters, digits and '_', beginning with a letter\n" +
                      summary(1)},
        ErrorCase{"NameCharacters",
                  "placeholder: zero\ncomponents:\n  - [1, a-b, empty]\n  - [2, abcdefghijklmnopqrstuvw, empty]\n", "",
                  "cat/registry.yaml:3:9: error: component name \"a-b\" is not valid: it holds the "
                  "character \"-\"; a name is 2 to 22 letters, digits and '_', beginning with a letter\n"
                  "cat/registry.yaml:4:9: error: component name \"abcdefghijklmnopqrstuvw\" is not valid: "
                  "it has 23 characters; a name is 2 to 22 letters, digits and '_', beginning with a letter\n" +
                      summary(2)},
        ErrorCase{"DuplicateName",
                  "placeholder: zero\ncomponents:\n  - [1, aa, empty]\n  - [2, aa, absent]\n", "",
                  "cat/registry.yaml:4:9: error: component name \"aa\" is given twice; component 1 (line "
                  "3) has it already\n" + summary(1)},
        ErrorCase{"PlaceholderNamesAComponent",
                  "placeholder: aa\ncomponents:\n  - [1, aa, empty]\n", "",
                  "cat/registry.yaml:1:14: error: placeholder \"aa\" is also the name of component 1; it "
                  "must name no component\n" + summary(1)},
        ErrorCase{"ReservedName",
                  "placeholder: zero\ncomponents:\n  - [1, registry, absent]\n", "",
                  "cat/registry.yaml:3:9: error: \"registry\" cannot name a component: its files would be "
                  "registry.yaml and registry.cpp\n" + summary(1)},
        // A unit's namespace spelt like another's command info table, in
        // either order of rows, with the two names apart or overlapping in
        // their '_'; an absent component declares neither.
        ErrorCase{"NamesSpeltLikeAnotherUnitsTables",
                  "placeholder: zero\ncomponents:\n  - [1, cmdpaths_unit_a, empty]\n"
                  "  - [2, a_command_info_table, empty]\n  - [3, command_info_table, empty-bare]\n"
                  "  - [4, cmdpaths_unit, empty]\n  - [5, abc_command_info_table, empty]\n"
                  "  - [6, cmdpaths_unit_abc, empty]\n  - [7, cmdpaths_unit_bb, absent]\n"
                  "  - [8, bb_command_info_table, empty]\n",
                  "",
                  "cat/registry.yaml:4:9: error: component name \"a_command_info_table\" gives the namespace of its "
                  "tables the C++ name cmdpaths_unit_a_command_info_table, which the command info table of "
                  "component 1 \"cmdpaths_unit_a\" (cat/registry.yaml:3:9) has too; the generated sources would "
                  "not compile; rename one of the two\n"
                  "cat/registry.yaml:6:9: error: component name \"cmdpaths_unit\" gives its command info table the "
                  "C++ name cmdpaths_unit_command_info_table, which the namespace of the tables of component 3 "
                  "\"command_info_table\" (cat/registry.yaml:5:9) has too; the generated sources would not "
                  "compile; rename one of the two\n"
                  "cat/registry.yaml:8:9: error: component name \"cmdpaths_unit_abc\" gives its command info table "
                  "the C++ name cmdpaths_unit_abc_command_info_table, which the namespace of the tables of "
                  "component 5 \"abc_command_info_table\" (cat/registry.yaml:7:9) has too; the generated sources "
                  "would not compile; rename one of the two\n" +
                      summary(3)},
        ErrorCase{"KindAndRowShape",
                  "placeholder: zero\ncomponents:\n  - [1, aa, gone]\n  - [2, bb]\n  - cc\n", "",
                  "cat/registry.yaml:3:13: error: unknown component kind \"gone\"; expected absent, "
                  "empty, empty-bare or unit\n"
                  "cat/registry.yaml:4:5: error: a component row is [number, name, kind]; found a list of "
                  "2 items\n"
                  "cat/registry.yaml:5:5: error: a component row is [number, name, kind]; found a text\n" +
                      summary(3)},
        ErrorCase{"UnitWithoutFile", "placeholder: zero\ncomponents:\n  - [1, bb, unit]\n", "",
                  "cat/registry.yaml:3:9: error: unit \"bb\" has no definitions file bb.yaml; add it, or "
                  "mark the component empty\n" + summary(1)},
        ErrorCase{"FileOfNoUnit", "placeholder: zero\ncomponents:\n  - [1, aa, empty-bare]\n",
                  unit_aa("  []\n"),
                  "cat/registry.yaml:3:9: error: aa.yaml exists but component \"aa\" is marked empty-bare; "
                  "mark it unit, or remove the file\n" + summary(1)},
        ErrorCase{"FileOfNoComponent", "placeholder: zero\ncomponents:\n  - [1, bb, empty]\n",
                  unit_aa("  []\n"),
                  "cat/aa.yaml:1:1: error: no component \"aa\" in registry.yaml; a definitions file is "
                  "named after a unit of the registry\n" + summary(1)},
        ErrorCase{"NoComponents", "placeholder: zero\ncomponents: []\n", "",
                  "cat/registry.yaml:2:13: error: the registry lists no component; it needs at least one\n" +
                      summary(1)},
        // The slip "component" is the one message about components.
        ErrorCase{"UnknownKeyAndMissingPlaceholder", "component:\n  - [1, aa, empty]\n", "",
                  "cat/registry.yaml:1:1: error: unknown key \"component\" in the registry; expected "
                  "placeholder, components; did you mean \"components\"?\n"
                  "cat/registry.yaml:1:1: error: the registry needs its placeholder (the name at position 0)\n" +
                      summary(2)},
        ErrorCase{"MissingComponents", "placeholder: zero\n", "",
                  "cat/registry.yaml:1:1: error: the registry needs its components\n" + summary(1)},
        ErrorCase{"YamlSyntax", "placeholder: zero\ncomponents: [\n", unit_aa("  []\n"),
                  "cat/registry.yaml:3:1: error: YAML syntax: end of sequence flow not found\n" + summary(1)}),
    [](const auto &p) { return std::string(p.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Unit, DefinitionErrors,
    testing::Values(
        ErrorCase{"UnitName", one_unit, "unit: bb\ncommands: []\n",
                  "cat/aa.yaml:1:7: error: aa.yaml must define unit \"aa\", not \"bb\"\n" + summary(1)},
        ErrorCase{"UnknownAndRepeatedKeys", one_unit,
                  unit_aa(entry + "attr: 1\n        type: 1\n        cli: /a@\n        colour: red\n"
                                  "        type: 2\n"),
                  "cat/aa.yaml:8:9: error: unknown key \"colour\" in an entry; expected attr, foreign, "
                  "type, flags, cli, yes, no, ro, enum, allow\n"
                  "cat/aa.yaml:9:9: error: key \"type\" given twice in an entry; first at line 6\n" +
                      summary(2)},
        ErrorCase{"AttrAndForeign", one_unit,
                  unit_aa(entry + "{attr: 1, foreign: 1, type: 1, cli: /a@}\n" + "      - {type: 1, cli: /a@}\n"),
                  "cat/aa.yaml:5:19: error: an entry has either attr or foreign, not both\n"
                  "cat/aa.yaml:6:9: error: an entry needs exactly one of attr (an own attribute) and "
                  "foreign (a foreign attribute)\n" + summary(2)},
        ErrorCase{"Numbers", one_unit,
                  unit_aa(entry + "{attr: 0, type: 256, cli: /a@}\n      - {attr: 32768, type: x1, cli: /a@}\n"
                                  "      - {attr: 012, type: \"1\", cli: /a@}\n"
                                  "  - cid: -2147483649\n    entries: [ref: -1]\n"),
                  "cat/aa.yaml:5:16: error: the attribute number 0 is out of range; it must be from 1 to 32767\n"
                  "cat/aa.yaml:5:25: error: the type code 256 is out of range; it must be from 0 to 255\n"
                  "cat/aa.yaml:6:16: error: the attribute number 32768 is out of range; it must be from 1 "
                  "to 32767\n"
                  "cat/aa.yaml:6:29: error: the type code must be a number (decimal, or hexadecimal with "
                  "0x); found \"x1\"\n"
                  "cat/aa.yaml:7:16: error: the attribute number 012 has a leading zero, and leading zeros "
                  "are refused; write 12\n"
                  "cat/aa.yaml:7:27: error: the type code must be a number; found the quoted text \"1\"\n"
                  "cat/aa.yaml:8:10: error: the command id -2147483649 is out of range; it must be from "
                  "-2147483648 to 2147483647\n" + summary(7)},
        ErrorCase{"MissingTypeAndCli", one_unit, unit_aa(entry + "{attr: 1}\n"),
                  "cat/aa.yaml:5:9: error: an entry needs its type code (type: 0 to 255)\n"
                  "cat/aa.yaml:5:9: error: an entry needs its cli path\n" + summary(2)},
        ErrorCase{"ForeignTypeCode", one_unit, unit_aa(entry + "{foreign: 1, type: 0x80, cli: /a@}\n"),
                  "cat/aa.yaml:5:28: error: a foreign attribute's type code must be below 0x80: the index "
                  "stores its id as a positive number\n" + summary(1)},
        ErrorCase{"Paths", one_unit,
                  unit_aa(entry + "attr: 1\n        type: 1\n        cli: a@\n        yes: \"\"\n"
                                  "        no: \"/a\\0b\"\n        ro: x\n"),
                  "cat/aa.yaml:7:14: error: the cli path must begin with '/' or '@'; found \"a@\"\n"
                  "cat/aa.yaml:8:14: error: the yes path is empty; a path begins with '/'\n"
                  "cat/aa.yaml:9:13: error: the no path holds a NUL character, which would end it early\n"
                  "cat/aa.yaml:10:13: error: the ro path must begin with '/'; found \"x\"\n" + summary(4)},
        ErrorCase{"PathShapes", one_unit,
                  unit_aa(entry + "attr: 1\n        type: 1\n        cli: [a]\n        ro:\n"
                                  "        yes: /y@\n"),
                  "cat/aa.yaml:7:14: error: the cli path must be a text; found a list\n"
                  "cat/aa.yaml:9:9: error: the ro path must be a text; found nothing\n" + summary(2)},
        ErrorCase{"Flags", one_unit,
                  unit_aa(entry + "{attr: 1, type: 1, cli: /a@, flags: [key, head, key, star]}\n"),
                  "cat/aa.yaml:5:51: error: head is not written: the first entry of each command is its "
                  "head; remove it from flags\n"
                  "cat/aa.yaml:5:57: error: flag \"key\" given twice; give it once\n"
                  "cat/aa.yaml:5:62: error: unknown flag \"star\"; expected key, mark or mode\n" + summary(3)},
        ErrorCase{"Enumerations", one_unit,
                  unit_aa(entry + "attr: 1\n        type: 2\n        cli: /a@\n"
                                  "        enum: {0: none, 1: even, 0x1: odd, 2: \"\", 3: even, x: y}\n" +
                          entry + "{attr: 2, type: 2, cli: /a@, enum: {}}\n"),
                  "cat/aa.yaml:8:34: error: value 1 is given twice in this enumeration; first at line 8\n"
                  "cat/aa.yaml:8:47: error: an enumeration name must not be empty\n"
                  "cat/aa.yaml:8:54: error: name \"even\" is given twice in this enumeration; first at line 8\n"
                  "cat/aa.yaml:8:60: error: an enumeration value must be a number (decimal, or hexadecimal "
                  "with 0x); found \"x\"\n"
                  "cat/aa.yaml:11:44: error: an enumeration needs at least one value: name pair\n" +
                      summary(5)},
        ErrorCase{"Allow", one_unit,
                  unit_aa(entry + "{attr: 1, type: 1, cli: /a@, allow: [cli-at, cli-at, pretty]}\n"),
                  "cat/aa.yaml:5:54: error: convention \"cli-at\" is allowed twice; name it once\n"
                  "cat/aa.yaml:5:62: error: unknown convention \"pretty\"; expected cli-at, no-component, "
                  "ro-shape, yes-ends-ro, cli-ends-ro, empty-component, trailing-slash, space or "
                  "unreachable\n" + summary(2)},
        ErrorCase{"RefAndAgain", one_unit,
                  unit_aa(entry + "ref: 4\n      - {ref: -4, type: 1}\n      - {attr: 3, type: 1, cli: /a@}\n"
                                  "      - again: 3\n      - {ref: -1, again: 1}\n"),
                  "cat/aa.yaml:5:14: error: the reference number 4 is out of range; it must be from "
                  "-2147483648 to -1\n"
                  "cat/aa.yaml:6:19: error: unknown key \"type\" in a ref item (it carries nothing else); "
                  "expected ref\n"
                  "cat/aa.yaml:8:16: error: again 3 names no foreign attribute that has an entry earlier "
                  "in this command; give it an entry first (foreign: 3)\n"
                  "cat/aa.yaml:9:9: error: an item is a ref or an again, not both\n" + summary(4)},
        ErrorCase{"AgainInAnotherCommand", one_unit,
                  unit_aa(entry + "{foreign: 3, type: 1, cli: /a@}\n" + entry + "again: 3\n"),
                  "cat/aa.yaml:8:16: error: again 3 names no foreign attribute that has an entry earlier "
                  "in this command; give it an entry first (foreign: 3)\n" + summary(1)},
        ErrorCase{"CommandShape", one_unit,
                  unit_aa("  - cid: 2\n    entries: []\n  - entries: [ref: -1]\n  - [cid]\n"),
                  "cat/aa.yaml:4:14: error: a command needs at least one entry or ref\n"
                  "cat/aa.yaml:5:5: error: a command needs its command id (cid)\n"
                  "cat/aa.yaml:6:5: error: a command must be a mapping with the keys cid, entries; found "
                  "a list\n" + summary(3)},
        ErrorCase{"IndexOrder", one_unit,
                  unit_aa(entry + "{attr: 1, type: 1, cli: /a@}\n  - cid: 8\n    entries: [{attr: 2, type: 1, "
                                  "cli: /b@}]\n  - cid: 6\n    entries: [ref: -3]\n"),
                  "cat/aa.yaml:9:20: error: command id 6 has index records but follows entry 2 of command "
                  "id 8; around index records the commands of a unit stand in rising command-id order, as "
                  "readers of the foreign-attribute index expect\n" + summary(1)},
        ErrorCase{"IndexOrderAfter", one_unit,
                  unit_aa("  - cid: 8\n    entries: [ref: -3]\n  - cid: 6\n    entries: [{attr: 2, type: 1, "
                          "cli: /b@}]\n"),
                  "cat/aa.yaml:4:20: error: command id 8 has index records but entry 1 after them belongs "
                  "to command id 6; around index records the commands of a unit stand in rising command-id "
                  "order, as readers of the foreign-attribute index expect\n" + summary(1)},
        ErrorCase{"InfoItemsOfOneCommandIdApart", one_unit,
                  unit_aa("  - cid: 4\n    entries: [ref: -1]\n  - cid: 6\n    entries: [ref: -2]\n"
                          "  - cid: 4\n    entries: [ref: -3]\n"),
                  "cat/aa.yaml:7:5: error: command id 4 has index records here and at line 3, with index "
                  "records of command id 6 between them; the commands of one command id that have index "
                  "records stand together, so that its items of the command info table are consecutive\n" +
                      summary(1)},
        ErrorCase{"ReferencesOnlyUnderACommandIdOfEntries", one_unit,
                  unit_aa("  - cid: 4\n    entries: [{foreign: 1, type: 1, cli: /a@}]\n"
                          "  - cid: 4\n    entries: [ref: -1]\n"
                          "  - cid: 6\n    entries: [ref: -2]\n"
                          "  - cid: 6\n    entries: [{attr: 2, type: 1, cli: /b@}]\n"),
                  "cat/aa.yaml:5:5: error: command id 4 has references only, but the entry at line 4 "
                  "carries command id 4 too; references alone take a command id that no entry of the unit "
                  "carries, or go into a command with entries\n"
                  "cat/aa.yaml:7:5: error: command id 6 has references only, but the entry at line 10 "
                  "carries command id 6 too; references alone take a command id that no entry of the unit "
                  "carries, or go into a command with entries\n" + summary(2)},
        // Out of order, apart from its other block and with references only:
        // one message for the command.
        ErrorCase{"OneMessageACommand", one_unit,
                  unit_aa("  - cid: 4\n    entries: [{foreign: 1, type: 1, cli: /a@}]\n"
                          "  - cid: 6\n    entries: [{foreign: 2, type: 1, cli: /b@}]\n"
                          "  - cid: 4\n    entries: [ref: -1]\n"),
                  "cat/aa.yaml:8:20: error: command id 4 has index records but follows entry 2 of command "
                  "id 6; around index records the commands of a unit stand in rising command-id order, as "
                  "readers of the foreign-attribute index expect\n" + summary(1)},
        ErrorCase{"MostNegativeNumbers", one_unit,
                  "unit: aa\ncommands:\n  - cid: -9223372036854775808\n    entries: [ref: -9223372036854775809]\n",
                  "cat/aa.yaml:3:10: error: the command id -9223372036854775808 is out of range; it must be "
                  "from -2147483648 to 2147483647\n"
                  "cat/aa.yaml:4:20: error: the reference number -9223372036854775809 is out of range; it "
                  "must be from -2147483648 to -1\n" + summary(2)},
        // Each alias level repeats the one below eight times.
        ErrorCase{"AliasExpansion", one_unit,
                  "a: &a [x, x, x, x, x, x, x, x]\nb: &b [*a, *a, *a, *a, *a, *a, *a, *a]\n"
                  "c: &c [*b, *b, *b, *b, *b, *b, *b, *b]\nd: &d [*c, *c, *c, *c, *c, *c, *c, *c]\n"
                  "e: [*d, *d, *d, *d, *d, *d, *d, *d]\n",
                  "cat/aa.yaml:5:29: error: the aliases up to here repeat 71447 nodes and text bytes; aliases "
                  "may add at most 65720 to this file (its size plus 65536)\n" + summary(1)},
        ErrorCase{"AliasInItsOwnNode", one_unit, "unit: aa\ncommands: &c [*c]\n",
                  "cat/aa.yaml:2:15: error: an alias inside the node that its anchor names would repeat that "
                  "node without end\n" + summary(1)},
        ErrorCase{"DepthLimit", one_unit, "unit: aa\ncommands: " + std::string(70, '[') + std::string(70, ']') + "\n",
                  "cat/aa.yaml:2:75: error: the definitions nest deeper than 64 levels here; they need six\n" +
                      summary(1)},
        ErrorCase{"StrayComma", one_unit, "[unit, aa]\n,\n",
                  "cat/aa.yaml:2:1: error: YAML syntax: a ',' outside a list or mapping in brackets\n" +
                      summary(1)},
        // Library messages that quote the input show its bytes escaped, and
        // whole.
        ErrorCase{"LibraryMessageEscaped", one_unit, "unit: aa\ncommands: [\"\\\x1b\"]\n",
                  "cat/aa.yaml:2:15: error: YAML syntax: unknown escape character: \\x1b\n" + summary(1)},
        ErrorCase{"NulAfterAnEscape", one_unit, std::string("unit: aa\ncommands: [\"\\\0\"]\n", 24),
                  "cat/aa.yaml:2:14: error: a NUL byte; the definitions are text, which holds none\n" + summary(1)},
        ErrorCase{"SecondDocument", one_unit, unit_aa("  []\n---\nunit: aa\n"),
                  "cat/aa.yaml:5:1: error: a second YAML document; a definitions file holds one\n" + summary(1)},
        ErrorCase{"EmptyFile", one_unit, "# nothing\n",
                  "cat/aa.yaml:1:1: error: the file holds no definitions\n" + summary(1)}),
    [](const auto &p) { return std::string(p.param.name); });

// A slip gets a guess at what was meant when one known word is close, and
// is the one message about it: no second one for the key or kind it misses.
INSTANTIATE_TEST_SUITE_P(
    Slips, DefinitionErrors,
    testing::Values(
        ErrorCase{"RegistryKey", "Placeholdr: zero\ncomponents:\n  - [1, aa, empty]\n", "",
                  "cat/registry.yaml:1:1: error: unknown key \"Placeholdr\" in the registry; expected "
                  "placeholder, components; did you mean \"placeholder\"?\n" + summary(1)},
        ErrorCase{"KindOfARowWithItsFile", "placeholder: zero\ncomponents:\n  - [1, aa, unti]\n  - [2, bb, gone]\n",
                  unit_aa("  []\n"),
                  "cat/registry.yaml:3:13: error: unknown component kind \"unti\"; expected absent, empty, "
                  "empty-bare or unit; did you mean \"unit\"?\n"
                  "cat/registry.yaml:4:13: error: unknown component kind \"gone\"; expected absent, empty, "
                  "empty-bare or unit\n" + summary(2)},
        ErrorCase{"UnitFileKey", one_unit, "unit: aa\ncomands: []\n",
                  "cat/aa.yaml:2:1: error: unknown key \"comands\" in a unit file; expected unit, commands; "
                  "did you mean \"commands\"?\n" + summary(1)},
        ErrorCase{"EntryKeys", one_unit,
                  unit_aa(entry + "{attr: 1, tpye: 1, cli: /a@}\n      - {atr: 1, type: 1, CLI: /a@}\n"),
                  "cat/aa.yaml:5:19: error: unknown key \"tpye\" in an entry; expected attr, foreign, type, "
                  "flags, cli, yes, no, ro, enum, allow; did you mean \"type\"?\n"
                  "cat/aa.yaml:6:10: error: unknown key \"atr\" in an entry; expected attr, foreign, type, "
                  "flags, cli, yes, no, ro, enum, allow; did you mean \"attr\"?\n"
                  "cat/aa.yaml:6:27: error: unknown key \"CLI\" in an entry; expected attr, foreign, type, "
                  "flags, cli, yes, no, ro, enum, allow; did you mean \"cli\"?\n" + summary(3)},
        // No guess of a key the mapping has, nor between two equally close.
        ErrorCase{"NoGuess", one_unit,
                  unit_aa(entry + "{attr: 1, tpye: 2, type: 1, cli: /a@, yo: /x}\n"),
                  "cat/aa.yaml:5:19: error: unknown key \"tpye\" in an entry; expected attr, foreign, type, "
                  "flags, cli, yes, no, ro, enum, allow\n"
                  "cat/aa.yaml:5:47: error: unknown key \"yo\" in an entry; expected attr, foreign, type, "
                  "flags, cli, yes, no, ro, enum, allow\n" + summary(2)},
        ErrorCase{"RefAndAgain", one_unit,
                  unit_aa(entry + "{foreign: 1, type: 1, cli: /a@}\n      - {rfe: -4}\n      - agian: 1\n"),
                  "cat/aa.yaml:6:10: error: unknown key \"rfe\" in an item of entries; expected ref, again or "
                  "the keys of an entry; did you mean \"ref\"?\n"
                  "cat/aa.yaml:7:9: error: unknown key \"agian\" in an item of entries; expected ref, again or "
                  "the keys of an entry; did you mean \"again\"?\n" + summary(2)},
        ErrorCase{"FlagsAndConventions", one_unit,
                  unit_aa(entry + "{attr: 1, type: 1, cli: /a@, flags: [kye, mrak], allow: [cli_at, nothing]}\n"),
                  "cat/aa.yaml:5:46: error: unknown flag \"kye\"; expected key, mark or mode; did you mean "
                  "\"key\"?\n"
                  "cat/aa.yaml:5:51: error: unknown flag \"mrak\"; expected key, mark or mode; did you mean "
                  "\"mark\"?\n"
                  "cat/aa.yaml:5:66: error: unknown convention \"cli_at\"; expected cli-at, no-component, "
                  "ro-shape, yes-ends-ro, cli-ends-ro, empty-component, trailing-slash, space or "
                  "unreachable; did you mean \"cli-at\"?\n"
                  "cat/aa.yaml:5:74: error: unknown convention \"nothing\"; expected cli-at, no-component, "
                  "ro-shape, yes-ends-ro, cli-ends-ro, empty-component, trailing-slash, space or "
                  "unreachable\n" + summary(4)},
        // Hexadecimal digits may begin with zeros.
        ErrorCase{"LeadingZeros", one_unit,
                  unit_aa(entry + "{attr: 0x001, type: 00, cli: /a@}\n  - cid: -0012\n    entries: [ref: -01]\n"),
                  "cat/aa.yaml:5:29: error: the type code 00 has a leading zero, and leading zeros are "
                  "refused; write 0\n"
                  "cat/aa.yaml:6:10: error: the command id -0012 has a leading zero, and leading zeros are "
                  "refused; write -12\n"
                  "cat/aa.yaml:7:20: error: the reference number -01 has a leading zero, and leading zeros "
                  "are refused; write -1\n" + summary(3)}),
    [](const auto &p) { return std::string(p.param.name); });

// A tag would have a value read otherwise than it is written: every tag
// is refused, at the tag, wherever it stands and however it is spelt.
TEST(DefinitionErrors, YamlTagsAreRefusedAtTheTag)
{
    // Each row gives a unit file, the place of its tag and the tag as it is spelt there. The place
    // is that of the tag and not of the value or of an anchor before it: with "&x " in front, 5:33
    // becomes 5:36. A tag through a %TAG handle is quoted unexpanded, as "!e!x", and a byte order
    // mark takes up no column.
    const struct {
        std::string unit;
        const char *place, *tag;
    } cases[] = {
        {unit_aa(entry + "{attr: 1, type: 1, cli: !evil /a@/b}\n"), "5:33", "!evil"},
        {unit_aa("  - cid: 2\n    entries:\n      - !foo {attr: 1, type: 1, cli: /a@}\n"), "5:9", "!foo"},
        {unit_aa(entry + "{attr: 1, type: 1, cli: &x !!binary L2FAL2I=}\n"), "5:36", "!!binary"},
        {unit_aa("  - cid: !!int 2\n    entries: [{attr: 1, type: 1, cli: /a@}]\n"), "3:10", "!!int"},
        {unit_aa(entry + "{attr: 1, type: 1, cli: ! /a@}\n"), "5:33", "!"},
        {unit_aa(entry + "{attr: 1, type: 1, cli: !<tag:yaml.org,2002:str> /a@}\n"), "5:33",
         "!<tag:yaml.org,2002:str>"},
        {unit_aa(entry + "{attr: 1, type: 1, !!str cli: /a@}\n"), "5:28", "!!str"},
        {unit_aa(entry + "{attr: 1, type: 1, cli: !!str &p /a@}\n"), "5:33", "!!str"},
        {unit_aa(entry + "attr: 1\n        type: 1\n        cli: &p\n          !t /a@\n"), "8:11", "!t"},
        {unit_aa("  - cid: 2\n    entries: !!seq\n      - {attr: 1, type: 1, cli: /a@}\n"), "4:14", "!!seq"},
        {"%TAG !e! tag:example.com,2000:\n---\nunit: !e!x aa\ncommands: []\n", "3:7", "!e!x"},
        {"\xef\xbb\xbfunit: !t aa\ncommands: []\n", "1:7", "!t"},
        {"unit: aa\ncommands: !t", "2:11", "!t"},
    };
    // One folder serves all rows. That works because each row overwrites aa.yaml and a refused run
    // writes no output, so nothing carries over from one row to the next.
    Scratch s;
    s.write("registry.yaml", one_unit);
    for (const auto &c : cases) {
        s.write("aa.yaml", c.unit);
        const Outcome r = s.generate();
        // Exactly one message per row: the tag is the sole complaint, even where the value behind
        // it would draw another one.
        EXPECT_EQ(r.err, "cat/aa.yaml:" + std::string(c.place) + ": error: YAML tag \"" + c.tag +
                             "\": the definitions take no tags; write the value without it\n" + summary(1))
            << c.unit;
        EXPECT_EQ(r.status, 1);
    }
}

TEST(DefinitionErrors, AreAllReportedAcrossFiles)
{
    // A wrong row does not keep the units of the other rows from being read. The messages come
    // registry first and then unit by unit in the order of the rows, and the summary counts them
    // together: one for the registry, one for aa and two for bb.
    Scratch s;
    s.write("registry.yaml", "placeholder: zero\ncomponents:\n  - [1, aa, unit]\n  - [2, bb, unit]\n"
                             "  - [3, cc, wrong]\n");
    s.write("aa.yaml", unit_aa(entry + "{attr: 1, type: 1}\n"));
    s.write("bb.yaml", "unit: bb\ncommands: [{cid: x, entries: [ref: 1]}]\n");
    const Outcome r = s.generate();
    EXPECT_EQ(r.err, "cat/registry.yaml:5:13: error: unknown component kind \"wrong\"; expected absent, "
                     "empty, empty-bare or unit\n"
                     "cat/aa.yaml:5:9: error: an entry needs its cli path\n"
                     "cat/bb.yaml:2:18: error: the command id must be a number (decimal, or hexadecimal "
                     "with 0x); found \"x\"\n"
                     "cat/bb.yaml:2:36: error: the reference number 1 is out of range; it must be from "
                     "-2147483648 to -1\n" +
                         summary(4));
    EXPECT_EQ(r.status, 1);
}

TEST(DefinitionErrors, AMissingRegistryNamesTheFile)
{
    // The catalogue folder exists and is empty. The message carries no line and column, as there
    // is no text to point into, and still counts as one error in the summary.
    Scratch s;
    const Outcome r = s.generate();
    EXPECT_EQ(r.err, "cat/registry.yaml: error: cannot read the file: No such file or directory\n" + summary(1));
    EXPECT_EQ(r.status, 1);
}

// A definitions file is a stray only where every row's name is known:
// not when the registry cannot be read, and not the file of a refused name.
TEST(DefinitionErrors, StrayFilesOnlyAfterEveryRowIsRead)
{
    // Both files stay in place through all cases and only the registry changes. In the last one
    // the name "a-b" has been read, though refused, so a-b.yaml belongs to a known row and draws
    // no message, while aa.yaml belongs to none.
    Scratch s;
    s.write("aa.yaml", unit_aa("  []\n"));
    s.write("a-b.yaml", "unit: a-b\ncommands: []\n");
    const std::pair<std::string, std::string> cases[] = {
        {"placeholder: zero\ncomponents: [\n",
         "cat/registry.yaml:3:1: error: YAML syntax: end of sequence flow not found\n" + summary(1)},
        {"placeholder: zero\ncomponents:\n  - [1, [aa], unit]\n",
         "cat/registry.yaml:3:9: error: the component name must be a text; found a list\n" + summary(1)},
        {"placeholder: zero\ncomponents:\n  - [1, a-b, unit]\n",
         "cat/registry.yaml:3:9: error: component name \"a-b\" is not valid: it holds the character "
         "\"-\"; a name is 2 to 22 letters, digits and '_', beginning with a letter\n"
         "cat/aa.yaml:1:1: error: no component \"aa\" in registry.yaml; a definitions file is named "
         "after a unit of the registry\n" + summary(2)},
    };
    // The registry text is attached to a failure because the cases share one test and have no
    // names.
    for (const auto &[registry, messages] : cases) {
        s.write("registry.yaml", registry);
        const Outcome r = s.generate();
        EXPECT_EQ(r.err, messages) << registry;
        EXPECT_EQ(r.status, 1);
    }
}

TEST(Limits, ComponentsBeyond9999AreAnError)
{
    Scratch s;
    std::string reg = "placeholder: zero\ncomponents:\n";
    for (int i = 1; i <= 10000; ++i)
        reg += "  - [" + std::to_string(i) + ", c" + std::to_string(i) + ", absent]\n";
    s.write("registry.yaml", reg);
    const Outcome r = s.run({"--list-outputs", "cat"});
    EXPECT_EQ(r.err, "cat/registry.yaml:10002:5: error: more than 9999 components; the registry holds at "
                     "most 9999\n");
    EXPECT_EQ(r.status, 1);
}

TEST(Limits, EntriesBeyondTheSearchAndTheTableLimits)
{
    Scratch s;
    s.write("registry.yaml", one_unit);
    std::string u = unit_aa("  - cid: 2\n    entries:\n");
    // The entries share one key, which keeps the text simple but makes each after the first
    // unreachable. Allowing that convention silences those 99999 warnings. The first entry must
    // not allow it, since no earlier entry has its key and the exception would itself be reported
    // as not needed.
    u += "      - {attr: 1, type: 1, cli: /a@}\n";
    for (int i = 1; i < 100000; ++i)
        u += "      - {attr: 1, type: 1, cli: /a@, allow: [unreachable]}\n";
    s.write("aa.yaml", u);
    const Outcome r = s.generate();
    // The warnings are reported beside the error, in the order of their lines, and the summary
    // then counts both kinds.
    EXPECT_EQ(r.err,
              "cat/aa.yaml:3:5: warning: command id 2 has 100000 entries; a structured record holds 256, "
              "so every value of this command is refused\n"
              "cat/aa.yaml:10005:9: warning: this is entry 10001 of the table; an entry search reads only "
              "the first 10000, so lookups never reach it or any entry after it\n"
              "cat/aa.yaml:100004:9: error: this is entry 100000 of unit aa; a table holds at most 99999 "
              "entries\n"
              "cmdpaths-gen: 1 error, 2 warnings; nothing written\n");
    EXPECT_EQ(r.status, 1);
}

// ---- Warnings ---------------------------------------------------------------

TEST(Warnings, NameTheConventionAndStaleExceptions)
{
    Scratch s;
    s.write("registry.yaml", one_unit);
    s.write("aa.yaml", unit_aa(entry + "attr: 1\n        type: 1\n        cli: /a/b\n"
                                       "      - attr: 2\n        type: 1\n        flags: [mode]\n"
                                       "        cli: /a@/b\n        no: /no/x/no\n"
                                       "      - attr: 3\n        type: 1\n"
                                       "        cli: /@/show/x/__readonly__/TABLE_t/f\n"
                                       "        yes: /show/x/__readonly__/TABLE_t/ROW_t/g\n"
                                       "        ro: /__readonly__/TABLE_t/ROW_t/f\n"
                                       "        allow: [ro-shape]\n"
                                       "      - attr: 4\n        type: 1\n"
                                       "        cli: /@/show/x/__readonly__/TABLE_module/f\n"
                                       "        ro: /x/TABLE_t/f\n"
                                       "      - attr: 5\n        type: 1\n"
                                       "        cli: /@/show/x/__readonly__/f\n"
                                       "        ro: /__readonly__/ROW_t/f\n"
                                       "        allow: [cli-at, ro-shape]\n"
                                       "      - {attr: 6, type: 1, cli: /a/b, allow: [cli-at]}\n"));
    const Outcome r = s.generate();
    EXPECT_EQ(r.err,
              "cat/aa.yaml:7:14: warning: the cli path holds 0 '@'; a cli path holds one, after its mode "
              "(two with the mode flag) [cli-at]\n"
              "cat/aa.yaml:11:14: warning: the cli path holds 1 '@'; an entry with the mode flag holds "
              "two, the second before the mode it enters [cli-at]\n"
              "cat/aa.yaml:12:13: warning: the no path holds 2 \"no\" components; a no path holds exactly "
              "one [no-component]\n"
              "cat/aa.yaml:16:14: warning: the yes path of this output field does not end with its "
              "readonly path; expected it to end with \"/__readonly__/TABLE_t/ROW_t/f\" [yes-ends-ro]\n"
              "cat/aa.yaml:18:17: warning: allow ro-shape is not needed: the entry meets that convention\n"
              "cat/aa.yaml:21:14: warning: the cli path of this output field does not end with its "
              "readonly path less ROW_ components and TABLE_module; expected it to end with "
              "\"/x/TABLE_t/f\" [cli-ends-ro]\n"
              "cat/aa.yaml:22:13: warning: the readonly path does not begin with \"/__readonly__\" "
              "[ro-shape]\n"
              "cat/aa.yaml:27:17: warning: allow cli-at is not needed: the entry meets that convention\n");
    // Warnings alone do not fail a run. The three files are registry.cpp, aa.cpp and
    // lookup-index.cpp.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(s.outputs().size(), 3u);
}

TEST(Warnings, FailTheRunUnderFatalWarnings)
{
    // The finding keeps its label and stays counted as a warning under the option. What changes is
    // the outcome: status 1, no output folder, and a closing line that names the option as the
    // reason.
    Scratch s;
    s.write("registry.yaml", one_unit);
    s.write("aa.yaml", unit_aa(entry + "{attr: 1, type: 1, cli: /a/b}\n"));
    const Outcome r = s.generate(true);
    EXPECT_EQ(r.err, "cat/aa.yaml:5:33: warning: the cli path holds 0 '@'; a cli path holds one, after "
                     "its mode (two with the mode flag) [cli-at]\n"
                     "cmdpaths-gen: 0 errors, 1 warning (--fatal-warnings); nothing written\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(fs::exists(s.root() / "out"));
}

TEST(Warnings, LongPathsAndLargeCommands)
{
    // Pins two limits from both sides. "/a@/" has 4 characters, so 39996 more make 40000, one too
    // many, while 39995 more make 39999, which fits and draws nothing. With the 254 entries added
    // below, the command has exactly 256, the most a record holds, and the first run does not
    // mention it.
    Scratch s;
    s.write("registry.yaml", one_unit);
    std::string u = unit_aa(entry + "{attr: 1, type: 1, cli: /a@/" + std::string(39996, 'x') + "}\n" +
                            "      - {attr: 2, type: 1, cli: /a@/" + std::string(39995, 'x') + "}\n");
    for (int i = 0; i < 254; ++i)
        u += "      - {attr: " + std::to_string(3 + i) + ", type: 1, cli: /b@}\n";
    // The first run sees the command at its limit. The second write appends one entry and takes it
    // to 257; its attribute number 300 is unused so far, so no warning about an unreachable entry
    // joins in.
    s.write("aa.yaml", u);
    Outcome r = s.generate();
    EXPECT_EQ(r.err, "cat/aa.yaml:5:33: warning: the cli path has 40000 characters; the shared path "
                     "buffer holds at most 39999, so lookups return it cut short\n");
    EXPECT_EQ(r.status, 0);
    s.write("aa.yaml", u + "      - {attr: 300, type: 1, cli: /b@}\n");
    r = s.generate();
    EXPECT_THAT(r.err, testing::StartsWith("cat/aa.yaml:3:5: warning: command id 2 has 257 entries; a "
                                           "structured record holds 256, so every value of this command "
                                           "is refused\n"));
}

// The table dump builds an entry's no path in front of its yes path in the
// one shared buffer, unless the yes path leaves it less than two bytes.
TEST(Warnings, ANoPathTheDumpCannotListBehindItsYesPath)
{
    Scratch s;
    s.write("registry.yaml", one_unit);
    std::string u = unit_aa("  - cid: 2\n    entries:\n");
    // Lengths of the yes and no paths around the limit of 39998 for both together. 39996 + 3 is
    // one over and warned about; 39995 + 3 just fits. A yes path of 39998 leaves less than two
    // bytes, so the two are not built together and nothing is said. 20000 + 20000 is over. A no
    // path of 40000 is too long by itself and gets that one message instead.
    const std::pair<std::size_t, std::size_t> yes_no[] = {
        {39996, 3}, {39995, 3}, {39998, 3}, {20000, 20000}, {10, 40000}};
    // A new attribute number for every entry, so that none repeats an earlier key and draws a
    // warning of its own. The paths are filled up to the exact lengths: "/" counts 1, "/no" counts
    // 3 and "/no/" counts 4.
    int attr = 0;
    for (const auto &[yes, no] : yes_no)
        u += "      - attr: " + std::to_string(++attr) + "\n        type: 1\n        cli: /a@\n"
             "        yes: /" + std::string(yes - 1, 'y') + "\n"
             "        no: /no" + (no > 3 ? "/" + std::string(no - 4, 'n') : "") + "\n";
    s.write("aa.yaml", u);
    const Outcome r = s.generate();
    EXPECT_EQ(r.err, "cat/aa.yaml:9:13: warning: the no path has 3 characters and the yes path 39996; the "
                     "shared path buffer holds at most 39998 of both together, so the table dump lists this "
                     "no path cut short\n"
                     "cat/aa.yaml:24:13: warning: the no path has 20000 characters and the yes path 20000; "
                     "the shared path buffer holds at most 39998 of both together, so the table dump lists "
                     "this no path cut short\n"
                     "cat/aa.yaml:29:13: warning: the no path has 40000 characters; the shared path buffer "
                     "holds at most 39999, so lookups return it cut short\n");
    EXPECT_EQ(r.status, 0);
}

// Only a whole component "__readonly__" makes an entry an output field.
TEST(Warnings, AnOutputFieldHasTheComponentReadonly)
{
    Scratch s;
    s.write("registry.yaml", one_unit);
    const std::string paths = "        yes: /show/x/f\n        ro: /__readonly__/f\n";
    s.write("aa.yaml", unit_aa(entry + "attr: 1\n        type: 1\n        cli: /@/show/x__readonly__/f\n" +
                               paths + "      - attr: 2\n        type: 1\n" +
                               "        cli: /@/show/x/__readonly__/f\n" + paths));
    const Outcome r = s.generate();
    EXPECT_EQ(r.err, "cat/aa.yaml:13:14: warning: the yes path of this output field does not end with its "
                     "readonly path; expected it to end with \"/__readonly__/f\" [yes-ends-ro]\n");
    EXPECT_EQ(r.status, 0);
}

// ---- How messages look ------------------------------------------------------

// Each message is followed by its source line and a caret under its column,
// counted in characters as shown: tabs to the next multiple of 8, a UTF-8
// character one column, a CR of a CRLF line not shown.
TEST(Rendering, ShowsTheSourceLineWithACaret)
{
    // Pairs of a unit file and the text expected before the summary. The column in a message
    // counts bytes, while the caret stands under the character as shown. After the tab the x is
    // byte 19 and is shown in column 23; after the two bytes of "\xc3\xa9" the x is byte 58 and is
    // shown in column 57. The last case has a line number of six digits, for which the gutter of
    // both lines grows.
    const std::pair<std::string, std::string> cases[] = {
        {"unit: bb\ncommands: []\n",
         "cat/aa.yaml:1:7: error: aa.yaml must define unit \"aa\", not \"bb\"\n"
         "    1 | unit: bb\n"
         "      |       ^\n"},
        {"unit: bb\r\ncommands: []\r\n",
         "cat/aa.yaml:1:7: error: aa.yaml must define unit \"aa\", not \"bb\"\n"
         "    1 | unit: bb\n"
         "      |       ^\n"},
        // Control characters and bytes that are no UTF-8 show as "?".
        {"unit: bb # \x01\xff\xf8\x80 \xe2\x82\xac\x7f\ncommands: []\n",
         "cat/aa.yaml:1:7: error: aa.yaml must define unit \"aa\", not \"bb\"\n"
         "    1 | unit: bb # ???? \xe2\x82\xac?\n"
         "      |       ^\n"},
        {"unit: aa\ncommands: [\t{cid: x, entries: [ref: -1]}]\n",
         "cat/aa.yaml:2:19: error: the command id must be a number (decimal, or hexadecimal with 0x); found \"x\"\n"
         "    2 | commands: [     {cid: x, entries: [ref: -1]}]\n"
         "      |                       ^\n"},
        {"unit: aa\ncommands:\n  - {cid: 1, entries: [{attr: 1, type: 1, cli: /\xc3\xa9, yes: x}]}\n",
         "cat/aa.yaml:3:58: error: the yes path must begin with '/'; found \"x\"\n"
         "    3 |   - {cid: 1, entries: [{attr: 1, type: 1, cli: /\xc3\xa9, yes: x}]}\n"
         "      |                                                         ^\n"},
        {"unit: aa\n" + std::string(99998, '\n') + "commands: x\n",
         "cat/aa.yaml:100000:11: error: commands must be a list; found a text\n"
         " 100000 | commands: x\n"
         "        |           ^\n"},
    };
    Scratch s;
    s.write("registry.yaml", one_unit);
    // Compares Outcome::full, since err has the excerpts taken out.
    for (const auto &[unit, messages] : cases) {
        s.write("aa.yaml", unit);
        const Outcome r = s.generate();
        // The trace is cut to 80 bytes because the last case is a file of about 100000 lines.
        EXPECT_EQ(r.full, messages + summary(1)) << unit.substr(0, 80);
    }
}

// A line too long to read whole is shown cut around the caret.
TEST(Rendering, CutsALongLineAroundTheCaret)
{
    // The bad value is the x in `tail`, the eighth character after the padding. With `head` at 51
    // characters and a pad of 300, the message names column 51 + 300 + 8 = 359.
    Scratch s;
    s.write("registry.yaml", one_unit);
    const std::string head = "  - {cid: 1, entries: [{attr: 1, type: 1, cli: /a@/", tail = ", yes: x, no: /no}]}";
    // One line a little longer than what is shown, and one far longer.
    for (const std::size_t pad : {std::size_t{300}, std::size_t{40000}}) {
        s.write("aa.yaml", "unit: aa\ncommands:\n" + head + std::string(pad, 'p') + tail + "\n");
        const Outcome r = s.generate();
        // A run prints the message, the source line and the caret line in this order, so three
        // reads take the whole report.
        std::istringstream in(r.full);
        std::string message, source, caret;
        std::getline(in, message);
        std::getline(in, source);
        std::getline(in, caret);
        EXPECT_EQ(message, "cat/aa.yaml:3:" + std::to_string(head.size() + pad + 8) +
                               ": error: the yes path must begin with '/'; found \"x\"");
        // The window starts inside the padding and is marked as cut on the left. The end of the
        // line is near enough to the caret to be shown whole, so there is no mark on the right.
        EXPECT_THAT(source, testing::StartsWith("    3 | ...ppp"));
        EXPECT_THAT(source, testing::EndsWith(tail));
        // 8 characters of gutter and at most 160 columns of the line, the dots included. The text
        // here is ASCII, so bytes and columns are the same.
        EXPECT_LE(source.size(), 8u + 160u);
        // Behind the gutter the caret line holds spaces and then one caret as its last character;
        // the next check depends on that to find the caret's position.
        ASSERT_EQ(caret.find_first_not_of(' ', 8), caret.size() - 1) << caret;
        EXPECT_EQ(caret.back(), '^');
        // The caret is at index size - 1 and has to stand under the x, the sixth character of
        // "yes: x,". The piece of the source line therefore starts five before it, at size - 6.
        EXPECT_EQ(source.substr(caret.size() - 6, 7), "yes: x,");
    }
}

// Many messages on one long line with tabs and UTF-8 characters all along
// it: each excerpt is the window that the whole line, laid out column by
// column from its start, shows around the caret.
TEST(Rendering, EveryMessageOnAVeryLongLineShowsItsWindow)
{
    // One entry is one error, because its path begins with "\xc3\xa9" and not with '/'. The number
    // of tabs before the '/' runs from 0 to 10, so the distance between byte and column keeps
    // changing along the line, and a column carried wrongly from one message to the next would
    // show.
    constexpr int entries = 400;
    std::string line = "{unit: aa, commands: [{cid: 2, entries: [";
    for (int i = 1; i <= entries; ++i)
        line += std::string(i > 1 ? ",\t" : "") + "{attr: " + std::to_string(i) + ",\ttype: 1, cli: \"\xc3\xa9" +
                std::string(static_cast<std::size_t>(i % 11), '\t') + "/" + std::to_string(i) + "\"}";
    line += "]}]}";
    Scratch s;
    s.write("registry.yaml", one_unit);
    s.write("aa.yaml", line + "\n");
    // The limit on messages is lifted, since the 400 errors are more than the 50 shown by default.
    const Outcome r = s.run({"--max-errors=0", "cat", "out"});
    ASSERT_EQ(r.status, 1);

    // The oracle: the line as columns, a tab the spaces to the next multiple
    // of 8 and "\xc3\xa9" one column, and the column of every byte.
    std::vector<std::string> columns;
    // Maps every byte of the line to the column in which it is shown. Messages count bytes and
    // carets stand in columns, so the check below goes from one to the other through this table.
    std::vector<std::size_t> column_of(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        // Recorded before anything is added. A tab then adds at least one space, and eight when it
        // starts at a multiple of 8: at column 8 it fills up to 16. The two bytes of "\xc3\xa9"
        // add one column, and i steps over the second byte, which gets the column of the first.
        column_of[i] = columns.size();
        if (line[i] == '\t')
            do
                columns.emplace_back(" ");
            while (columns.size() % 8 != 0);
        else if (line[i] == '\xc3')
            columns.push_back(line.substr(i++, 2)), column_of[i] = column_of[i - 1];
        else
            columns.push_back(line.substr(i, 1));
    }
    // Without this the line could fit the window uncut and the comparison would prove little.
    ASSERT_GT(columns.size(), 160u);
    std::istringstream in(r.full);
    int messages = 0;
    // Takes three lines per message and stops at the first line that is no message about this
    // file, which is the summary.
    for (std::string message, source, caret; std::getline(in, message) && message.starts_with("cat/aa.yaml:1:");) {
        ASSERT_TRUE(std::getline(in, source) && std::getline(in, caret));
        // "cat/aa.yaml:1:" has 14 characters, so the column follows from there; stoul stops at the
        // ':' behind it. The message counts from 1 and the table from 0.
        const auto at = static_cast<std::size_t>(std::stoul(message.substr(14))) - 1;
        const std::size_t column = column_of.at(at);
        // The window begins 60 columns before the caret, or at the start of the line, and holds up
        // to 154. With the caret in column 100 it shows 40 to 193. With three dots on either side
        // it comes to the 160 columns that the test above allows.
        const std::size_t first = column > 60 ? column - 60 : 0, last = std::min(columns.size(), first + 154);
        std::string shown = first > 0 ? "..." : "";
        for (std::size_t c = first; c < last; ++c)
            shown += columns[c];
        shown += last < columns.size() ? "..." : "";
        EXPECT_EQ(source, "    1 | " + shown) << message;
        // The caret moves by the part cut off on the left and by the three dots that stand in for
        // it.
        EXPECT_EQ(caret, "      | " + std::string(column - first + (first > 0 ? 3 : 0), ' ') + "^") << message;
        ++messages;
    }
    // Every entry has to be reported; a loop that ended early would otherwise pass without a
    // failed comparison.
    EXPECT_EQ(messages, entries);
}

// Messages about a whole file, or a place after its last line, show no line.
TEST(Rendering, NoSourceLineWithoutOne)
{
    // The first run has no registry at all, so the message has no place. In the second the text
    // ends after two lines and the error is at 3:1, behind the last one. Both compare
    // Outcome::full, where an excerpt would show.
    Scratch s;
    Outcome r = s.generate();
    EXPECT_EQ(r.full, "cat/registry.yaml: error: cannot read the file: No such file or directory\n" + summary(1));
    s.write("registry.yaml", "placeholder: zero\ncomponents: [\n");
    r = s.generate();
    EXPECT_EQ(r.full, "cat/registry.yaml:3:1: error: YAML syntax: end of sequence flow not found\n" + summary(1));
}

// A registry with an error, and a unit whose entry breaks a convention.
void write_error_and_warning(const Scratch &s)
{
    // Gives one message of each severity in one run: the kind "gone" is an error at 4:13 of the
    // registry, and the path without '@' is a warning at 5:33 of the unit. The unit is still read
    // although the registry has an error, and the colour tests rely on that to see both colours.
    s.write("registry.yaml", "placeholder: zero\ncomponents:\n  - [1, aa, unit]\n  - [2, bb, gone]\n");
    s.write("aa.yaml", unit_aa(entry + "{attr: 1, type: 1, cli: /a}\n"));
}

TEST(Rendering, ColoursLikeGcc)
{
    // A file takes the place of the terminal here, so it is the option that turns the colour on.
    // The place is bold, and the word error with its caret red, the word warning with its caret
    // magenta. The source line, the gutter and the summary stay plain, and each switch on or off
    // is followed by "\033[K", which erases to the end of the line.
    Scratch s;
    write_error_and_warning(s);
    const Outcome r = s.run({"--color=always", "cat", "out"});
    EXPECT_EQ(r.full,
              "\033[01m\033[Kcat/registry.yaml:4:13:\033[m\033[K \033[01;31m\033[Kerror: \033[m\033[Kunknown "
              "component kind \"gone\"; expected absent, empty, empty-bare or unit\n"
              "    4 |   - [2, bb, gone]\n"
              "      |             \033[01;31m\033[K^\033[m\033[K\n"
              "\033[01m\033[Kcat/aa.yaml:5:33:\033[m\033[K \033[01;35m\033[Kwarning: \033[m\033[Kthe cli path "
              "holds 0 '@'; a cli path holds one, after its mode (two with the mode flag) [cli-at]\n"
              "    5 |       - {attr: 1, type: 1, cli: /a}\n"
              "      |                                 \033[01;35m\033[K^\033[m\033[K\n"
              "cmdpaths-gen: 1 error, 1 warning; nothing written\n");
    EXPECT_EQ(r.status, 1);
}

// Whether a run colours: --color wins (the last one given); under auto,
// colour only on a terminal with NO_COLOR unset or empty and TERM not dumb.
TEST(Rendering, ColourFollowsTheOptionTheTerminalAndTheEnvironment)
{
    // One way to start the generator and whether its messages come out coloured. The two
    // conditions for automatic colour, a terminal and a willing environment, vary apart from the
    // options.
    struct Case {
        std::vector<std::string> options;
        bool terminal;
        std::vector<std::pair<std::string, const char *>> env;
        bool coloured;
    };
    // Taken from the defaults of RunOptions, so that these cases run in the same environment as
    // the other tests.
    const std::vector<std::pair<std::string, const char *>> plain = RunOptions{}.env;
    // The first rows vary terminal and environment under auto; an empty NO_COLOR counts as not
    // set. An explicit always holds even for a file with NO_COLOR set and a dumb terminal, a bare
    // --color means always, and of two options the later one counts, in either order.
    const Case cases[] = {
        {{}, false, plain, false},
        {{}, true, plain, true},
        {{"--color=auto"}, true, plain, true},
        {{}, true, {{"NO_COLOR", "1"}, {"TERM", "xterm"}}, false},
        {{}, true, {{"NO_COLOR", ""}, {"TERM", "xterm"}}, true},
        {{}, true, {{"NO_COLOR", nullptr}, {"TERM", "dumb"}}, false},
        {{"--color=never"}, true, plain, false},
        {{"--color=always"}, false, plain, true},
        {{"--color"}, false, plain, true},
        {{"--color=always"}, false, {{"NO_COLOR", "1"}, {"TERM", "dumb"}}, true},
        {{"--color=never", "--color=auto"}, true, plain, true},
        {{"--color=always", "--color=never"}, true, plain, false},
    };
    Scratch s;
    write_error_and_warning(s);
    for (const auto &c : cases) {
        auto args = c.options;
        args.insert(args.end(), {"cat", "out"});
        // Fills the first two members of RunOptions, so their order in the struct matters here;
        // the remaining ones keep their defaults.
        const Outcome r = s.run(args, {c.terminal, c.env});
        // Builds a readable name for the case out of its options and environment, since the rows
        // have none.
        std::string trace = c.terminal ? "terminal" : "file";
        for (const auto &o : c.options)
            trace += " " + o;
        for (const auto &[name, value] : c.env)
            trace += " " + name + "=" + (value ? value : "(unset)");
        EXPECT_EQ(r.status, 1) << trace;
        // One escape sequence anywhere is enough to count as coloured, and a plain run must hold
        // none.
        EXPECT_EQ(r.full.find("\033[") != std::string::npos, c.coloured) << trace << "\n" << r.full;
        // Colour or not, the same text.
        std::string bare = r.full;
        // Removes each stretch from an ESC to the next 'K'. A switch such as "\033[01m\033[K" goes
        // in one step, because the first 'K' after the ESC is the one that ends the pair. What
        // remains has to read like a run without colour.
        for (std::size_t at = 0; (at = bare.find('\033', at)) != std::string::npos;)
            bare.erase(at, bare.find('K', at) + 1 - at);
        EXPECT_THAT(bare, testing::StartsWith("cat/registry.yaml:4:13: error: unknown component kind")) << trace;
        EXPECT_THAT(bare, testing::HasSubstr("\ncat/aa.yaml:5:33: warning: the cli path holds 0 '@'")) << trace;
    }
}

// ---- Command line -----------------------------------------------------------

const std::string usage = "usage: cmdpaths-gen [--fatal-warnings] [--max-errors=N] [--color=WHEN] CATALOGUE_DIR OUT_DIR\n"
                          "       cmdpaths-gen [--color=WHEN] --list-outputs CATALOGUE_DIR\n"
                          "       cmdpaths-gen --version\n";

TEST(CommandLine, BadArgumentsExitWith2)
{
    // "loop" is a link to itself and "dangling" a link to a name that does not exist, for the
    // cases where a folder's name leads nowhere. A good registry is there as well, so what is
    // refused is the command line and not the definitions.
    Scratch s;
    s.write("registry.yaml", one_unit);
    fs::create_symlink("loop", s.root() / "loop");
    fs::create_symlink("gone", s.root() / "dangling");
    // Arguments and the message they draw, without the program's name in front and the usage
    // behind, which the loop adds. A guess is made for near misses, also with a value attached
    // ("--colour=never") or with one dash too few. "--fatal" is not near enough and gets none.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "expected CATALOGUE_DIR and OUT_DIR, got 0 operands"},
        {{"cat"}, "expected CATALOGUE_DIR and OUT_DIR, got 1 operand"},
        {{"--list-outputs", "cat", "out"}, "expected CATALOGUE_DIR, got 2 operands"},
        {{"--fatal", "cat", "out"}, "unknown option '--fatal'"},
        // A slip of an option is named, as in the definitions' messages.
        {{"--fatal-warning", "cat", "out"}, "unknown option '--fatal-warning'; did you mean '--fatal-warnings'?"},
        {{"--colour=never", "cat", "out"}, "unknown option '--colour=never'; did you mean '--color'?"},
        {{"-list-output", "cat"}, "unknown option '-list-output'; did you mean '--list-outputs'?"},
        {{"--list-outputs", "--fatal-warnings", "cat"}, "--list-outputs takes no --fatal-warnings"},
        {{"missing", "out"}, "CATALOGUE_DIR 'missing' does not exist"},
        {{"cat/registry.yaml", "out"}, "CATALOGUE_DIR 'cat/registry.yaml' is a file, not a folder"},
        {{"loop", "out"},
         "CATALOGUE_DIR 'loop' cannot be opened: Too many levels of symbolic links (a loop of symbolic links); "
         "make the link name a folder"},
        {{"dangling", "out"},
         "CATALOGUE_DIR 'dangling' is a symbolic link to nothing; make the folder it names, or name another"},
        {{"--max-errors=x", "cat", "out"}, "--max-errors takes a number of messages, 0 for all; found 'x'"},
        {{"--max-errors=", "cat", "out"}, "--max-errors takes a number of messages, 0 for all; found ''"},
        {{"cat", "out", "--max-errors"}, "--max-errors takes a number"},
        {{"--color=sometimes", "cat", "out"}, "--color takes never, always or auto; found 'sometimes'"},
        {{"--color=", "cat", "out"}, "--color takes never, always or auto; found ''"},
    };
    for (const auto &[args, message] : cases) {
        const Outcome r = s.run(args);
        EXPECT_EQ(r.err, "cmdpaths-gen: " + message + "\n" + usage);
        // Status 2 is kept for a command line that cannot be carried out, so a caller can tell it
        // from status 1, a run that started and failed.
        EXPECT_EQ(r.status, 2);
    }
    // Help that was asked for goes to standard output with status 0; the same usage text goes to
    // standard error after a mistake.
    const Outcome help = s.run({"--help"});
    EXPECT_THAT(help.out, testing::StartsWith(usage + "\n"));
    EXPECT_THAT(help.out, testing::HasSubstr("  --color[=WHEN]    colour the messages: auto"));
    EXPECT_EQ(help.status, 0);
    const Outcome version = s.run({"--version"});
    // CMDPATHS_VERSION has to be a string literal, as it is joined to its neighbours at compile
    // time.
    EXPECT_EQ(version.out, "cmdpaths-gen " CMDPATHS_VERSION "\n");
    EXPECT_EQ(version.status, 0);
    // --version stands alone: one line, as cmdpaths --version x.
    for (const std::vector<std::string> &args : {std::vector<std::string>{"--version", "x"}, {"x", "--version"}}) {
        // The operand is refused on either side of the option. This message points to --help and
        // does not repeat the whole usage.
        const Outcome r = s.run(args);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "cmdpaths-gen: unexpected argument 'x' with --version; try 'cmdpaths-gen --help'\n");
        EXPECT_EQ(r.status, 2);
    }
}

TEST(CommandLine, ListOutputsNamesEveryFileInNumberOrder)
{
    // The rows are out of alphabetical order on purpose: the list follows the numbers, with
    // registry.cpp first and lookup-index.cpp last. The absent component yields no file, while the
    // two empty kinds do.
    Scratch s;
    s.write("registry.yaml", "placeholder: zero\ncomponents:\n  - [1, zz, unit]\n  - [2, gone, absent]\n"
                             "  - [3, aa, empty]\n  - [4, mm, empty-bare]\n");
    // This text is no valid unit file. An empty standard error therefore shows that it was not
    // read.
    s.write("zz.yaml", "unit definitions are not read for the list\n");
    const Outcome r = s.run({"--list-outputs", "cat"});
    EXPECT_EQ(r.out, "registry.cpp\nzz.cpp\naa.cpp\nmm.cpp\nlookup-index.cpp\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// ---- Output ------------------------------------------------------------------

const std::string two_units = "placeholder: zero\ncomponents:\n  - [1, aa, unit]\n  - [2, bb, unit]\n";
// Ends inside the list of commands, so a test can append another command indented by two spaces
// and get a valid file with two of them.
const std::string unit_bb = "unit: bb\ncommands:\n  - cid: 2\n    entries: [{attr: 1, type: 1, cli: /b@}]\n";

// The registry of aa and bb, aa with one command of the entry given, and bb.
void write_two_units(const Scratch &s, const std::string &aa_entry)
{
    // The text of `aa_entry` continues right behind the "- " of `entry`, so it is one entry in
    // braces, with its own line end. Both units define attributes of their own, so a test can
    // change one and watch the other's file stay as it is.
    s.write("registry.yaml", two_units);
    s.write("aa.yaml", unit_aa(entry + aa_entry));
    s.write("bb.yaml", unit_bb);
}

TEST(Output, IsByteIdenticalForTheSameDefinitions)
{
    // Two separate folders, so that each run writes every file afresh and none is kept because it
    // was there already. The entry has a foreign attribute and an enumeration, which puts both
    // into the compared sources.
    Scratch s;
    write_two_units(s, "{foreign: 1, type: 2, cli: /a@/x, enum: {1: one}}\n");
    ASSERT_EQ(s.run({"cat", "first"}).status, 0);
    ASSERT_EQ(s.run({"cat", "second"}).status, 0);
    const auto first = s.outputs("first");
    // registry.cpp, aa.cpp, bb.cpp and lookup-index.cpp. The count also shows that no hidden file
    // stays behind.
    EXPECT_EQ(first.size(), 4u);
    EXPECT_EQ(first, s.outputs("second"));
}

TEST(Output, LeavesUnchangedFilesAlone)
{
    // The time of last change tells whether a file was written again, since its content would be
    // the same either way.
    Scratch s;
    write_two_units(s, "{attr: 1, type: 1, cli: /a@}\n");
    ASSERT_EQ(s.generate().status, 0);
    const auto out = s.root() / "out";
    // An hour back, so that a rewrite shows for certain; two runs in quick succession could leave
    // times too close to tell apart.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const char *f : {"registry.cpp", "aa.cpp", "bb.cpp", "lookup-index.cpp"})
        fs::last_write_time(out / f, old);
    // The same definitions again: nothing is rewritten.
    ASSERT_EQ(s.generate().status, 0);
    for (const char *f : {"registry.cpp", "aa.cpp", "bb.cpp", "lookup-index.cpp"})
        EXPECT_EQ(fs::last_write_time(out / f), old) << f;
    // Changes the attribute number of aa from 1 to 2. That reaches aa.cpp, the lookup index and
    // the registry, while bb.cpp keeps its old time.
    s.write("aa.yaml", unit_aa(entry + "{attr: 2, type: 1, cli: /a@}\n"));
    ASSERT_EQ(s.generate().status, 0);
    EXPECT_NE(fs::last_write_time(out / "aa.cpp"), old);
    EXPECT_NE(fs::last_write_time(out / "lookup-index.cpp"), old); // aa's key changed
    EXPECT_EQ(fs::last_write_time(out / "bb.cpp"), old);
    // The registry closes the set: it names the content of every file.
    EXPECT_NE(fs::last_write_time(out / "registry.cpp"), old);
    EXPECT_EQ(s.outputs().size(), 4u); // no temporary file or lock left behind
}

TEST(Output, StaysAsItWasWhenARunFails)
{
    // A run of all units has to succeed before any file is replaced. Were the files written unit
    // by unit, the good command added to bb could reach bb.cpp although aa is refused.
    Scratch s;
    write_two_units(s, "{attr: 1, type: 1, cli: /a@}\n");
    ASSERT_EQ(s.generate().status, 0);
    // Taken after the good run and compared at the end, names and contents together, so a file
    // that was added, lost or changed would show.
    const auto before = s.outputs();
    // bb gains a good command, aa a bad one: neither file changes.
    s.write("bb.yaml", unit_bb + "  - cid: 4\n    entries: [{attr: 2, type: 1, cli: /c@}]\n");
    s.write("aa.yaml", unit_aa(entry + "{attr: 1, type: 1, cli: a}\n"));
    EXPECT_EQ(s.generate().status, 1);
    EXPECT_EQ(s.outputs(), before);
}

// Output folders of short and long names: the message is built from the
// file that failed before the files replaced before it are put back.
TEST(Output, IsPutBackWhenAFileCannotBeReplaced)
{
    // The names differ in length and depth because the failing file's path goes into the message.
    // The first run creates the folder, with its parents in the nested case.
    for (const std::string dir : {"out", "out_long_folder_name", "out/with/a/long/nested/path"}) {
        Scratch s;
        write_two_units(s, "{attr: 1, type: 1, cli: /a@}\n");
        ASSERT_EQ(s.run({"cat", dir}).status, 0);
        const auto out = s.root() / dir;
        // A folder where bb.cpp stood: no run can replace it.
        fs::remove(out / "bb.cpp");
        // A folder that is not empty: a file cannot be renamed over it. It is built after the good
        // run, so the failure comes in the middle of replacing a complete set.
        fs::create_directories(out / "bb.cpp" / "x");
        const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
        // An old time on registry.cpp, checked at the end, shows that the file standing there is
        // the one from before and not a new one with the same content.
        fs::last_write_time(out / "registry.cpp", old);
        // Taken with the folder already in the place of bb.cpp, since that is the state the failed
        // run has to leave behind.
        const auto before = s.outputs(dir);
        // A new empty unit before bb: cc.cpp is new before the run comes to
        // bb.cpp, and registry.cpp, renamed last, changes.
        s.write("registry.yaml", "placeholder: zero\ncomponents:\n  - [1, aa, unit]\n  - [2, cc, empty]\n"
                                 "  - [3, bb, unit]\n");
        // The new component cc comes between aa and bb. By the time bb.cpp fails there is a new
        // cc.cpp to take away again, and not only old files to restore.
        const Outcome r = s.run({"cat", dir});
        EXPECT_EQ(r.err, "cmdpaths-gen: " + dir +
                             "/bb.cpp: cannot replace the file: a folder stands there; remove it and run again; "
                             "nothing written\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(s.outputs(dir), before); // no cc.cpp, and no temporary file or backup left behind
        EXPECT_EQ(fs::last_write_time(out / "registry.cpp"), old);
    }
}

TEST(Output, CannotWriteIsAnErrorNamingTheFolder)
{
    // The definitions are good, so the run gets as far as the output folder and fails there. The
    // middle of the message is the system's own wording, and only its beginning and end are pinned
    // here.
    Scratch s;
    s.write("registry.yaml", one_unit);
    s.write("aa.yaml", unit_aa(entry + "{attr: 1, type: 1, cli: /a@}\n"));
    std::ofstream(s.root() / "out") << "a file where the folder should be";
    const Outcome r = s.generate();
    EXPECT_THAT(r.err, testing::StartsWith("cmdpaths-gen: out: cannot create the folder: "));
    EXPECT_THAT(r.err, testing::EndsWith("; nothing written\n"));
    EXPECT_EQ(r.status, 1);
}

// ---- Golden sources -----------------------------------------------------------

// The sources of golden/definitions, compared whole with golden/expected.
// CMDPATHS_UPDATE_GOLDEN=1 rewrites the expectations after a deliberate
// change of the output; review the difference before committing it.
TEST(Golden, SourcesMatchTheExpectedOnes)
{
    // The golden definitions are copied into a scratch catalogue, so the run leaves the source
    // tree alone and its messages name "cat".
    Scratch s;
    const fs::path golden = GOLDEN_DIR;
    for (const auto &e : fs::directory_iterator(golden / "definitions"))
        fs::copy_file(e.path(), s.root() / "cat" / e.path().filename());
    // Warnings are fatal here, so the golden definitions also have to meet every convention or
    // allow its breach.
    const Outcome r = s.generate(true);
    ASSERT_EQ(r.status, 0) << r.err;
    auto got = s.outputs();
    // Rewrites the expectations from the output just made and then goes on to compare, so an
    // updating run agrees with itself. The folder is emptied first, which drops the expectations
    // of files that are no longer generated.
    if (std::getenv("CMDPATHS_UPDATE_GOLDEN")) {
        fs::remove_all(golden / "expected");
        fs::create_directory(golden / "expected");
        for (const auto &[name, text] : got)
            std::ofstream(golden / "expected" / (name + ".golden"), std::ios::binary) << text;
    }
    // The expectation of aa.cpp is stored as aa.cpp.golden; stem() takes off the last extension
    // and leaves the name of the generated file.
    std::map<std::string, std::string> want;
    for (const auto &e : fs::directory_iterator(golden / "expected"))
        want[e.path().stem().string()] = read_file(e.path());
    // The sizes have to be compared before the loop: got[name] adds an empty entry for a name that
    // was not generated, which would change the count.
    EXPECT_EQ(got.size(), want.size());
    for (const auto &[name, text] : want)
        EXPECT_EQ(got[name], text) << name;
}

// ---- Inputs the file system hands over -----------------------------------------

// Every input is a regular file of bounded size; anything else is refused
// with the system's reason, before it is read.
TEST(Inputs, AreRegularFilesOfBoundedSize)
{
    // Each row spoils one input by its function `put`, which runs after a good registry has been
    // written. The rows that spoil the registry therefore remove it first and put something else
    // under its name.
    const struct {
        const char *what;
        // Returns nothing, which the ASSERT in one of the functions needs. A failed ASSERT there
        // leaves that function and not the test around it.
        std::function<void(const fs::path &)> put; // makes the folder's odd file
        std::string message;
    } cases[] = {
        {"unit file looping", [](const fs::path &cat) { fs::create_symlink("aa.yaml", cat / "aa.yaml"); },
         "cat/aa.yaml: error: cannot read the file: Too many levels of symbolic links"},
        {"unit file a folder", [](const fs::path &cat) { fs::create_directory(cat / "aa.yaml"); },
         "cat/aa.yaml: error: cannot read the file: it is a folder, not a regular file"},
        {"unit file a dangling link", [](const fs::path &cat) { fs::create_symlink("gone.yaml", cat / "aa.yaml"); },
         "cat/aa.yaml: error: cannot read the file: No such file or directory (a symbolic link to nothing)"},
        {"registry a FIFO",
         [](const fs::path &cat) {
             // Opening a FIFO for reading would normally wait for a writer, and there is none. The
             // generator has to look at the kind of file without getting stuck; a run that did
             // would be ended by the alarm in exec_timed and have status -1.
             fs::remove(cat / "registry.yaml");
             ASSERT_EQ(::mkfifo((cat / "registry.yaml").c_str(), 0644), 0);
         },
         "cat/registry.yaml: error: cannot read the file: it is a FIFO, not a regular file"},
        {"registry a device",
         [](const fs::path &cat) {
             // /dev/zero has no end, so a generator that began to read it would not come to a
             // result. The link is followed: the message names the kind of what it leads to.
             fs::remove(cat / "registry.yaml");
             fs::create_symlink("/dev/zero", cat / "registry.yaml");
         },
         "cat/registry.yaml: error: cannot read the file: it is a character device, not a regular file"},
        {"registry looping",
         [](const fs::path &cat) {
             // A link to its own name, so resolving it ends in the system's error for too many
             // links.
             fs::remove(cat / "registry.yaml");
             fs::create_symlink("registry.yaml", cat / "registry.yaml");
         },
         "cat/registry.yaml: error: cannot read the file: Too many levels of symbolic links"},
        {"registry too large",
         [](const fs::path &cat) { fs::resize_file(cat / "registry.yaml", (64u << 20) + 1); },
         "cat/registry.yaml: error: the file has 67108865 bytes; an input file holds at most 67108864"},
    };
    for (const auto &c : cases) {
        // A new folder per row, as each row leaves its catalogue in a different broken state.
        Scratch s;
        s.write("registry.yaml", one_unit);
        c.put(s.root() / "cat");
        const Outcome r = s.generate();
        EXPECT_EQ(r.err, c.message + "\n" + summary(1)) << c.what;
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_FALSE(fs::exists(s.root() / "out")) << c.what;
    }
}

// The list of outputs reads only the registry: whatever stands at a unit's
// file name does not matter to it.
TEST(Inputs, ListOutputsReadsNoUnitFile)
{
    // The unit's file is a link to itself, which a full run refuses, as the test above shows. The
    // list comes out whole with status 0, so the unit's file was not opened.
    Scratch s;
    s.write("registry.yaml", one_unit);
    fs::create_symlink("aa.yaml", s.root() / "cat" / "aa.yaml");
    const Outcome r = s.run({"--list-outputs", "cat"});
    EXPECT_EQ(r.out, "registry.cpp\naa.cpp\nlookup-index.cpp\n");
    EXPECT_EQ(r.status, 0);
}

// A file name may hold any byte but '/', and reaches the terminal escaped.
TEST(Inputs, StrayFileNamesAreEscaped)
{
    // The name holds an escape sequence, a CR and a byte that is no UTF-8. Printed as they are,
    // they could clear the terminal or overwrite the line, so both places where the name appears
    // show them as \x1b, \x0d and \xff. The file is empty, but it is reported as a stray by its
    // name and not for its content.
    Scratch s;
    s.write("registry.yaml", "placeholder: zero\ncomponents:\n  - [1, aa, empty]\n");
    s.write("\x1b[2J\r\xff.yaml", "");
    const Outcome r = s.generate();
    EXPECT_EQ(r.err, "cat/\\x1b[2J\\x0d\\xff.yaml:1:1: error: no component \"\\x1b[2J\\x0d\\xff\" in registry.yaml; a "
                     "definitions file is named after a unit of the registry\n" + summary(1));
}

// A folder that can be entered but not listed would hide stray files.
TEST(Inputs, AFolderThatCannotBeListedIsAnError)
{
    // Root may list any folder, so this needs a run as another user. Where that user cannot reach
    // the scratch folder the test is skipped with the reason, before any permission has been
    // changed.
    Scratch s;
    if (const std::string why = s.why_nobody_cannot_run(); !why.empty())
        GTEST_SKIP() << why;
    s.write("registry.yaml", one_unit);
    s.write("aa.yaml", unit_aa(entry + "{attr: 1, type: 1, cli: /a@}\n"));
    // Execute without read: files in it can be opened by name, but their names cannot be listed.
    // The owner's bits are reduced as well, because they are the ones that count when the tests
    // run as an ordinary user.
    fs::permissions(s.root() / "cat", fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
    const std::string message = "cat: error: cannot list the folder: Permission denied; the compiler must see "
                                "every definitions file in it\n";
    Outcome r = s.run({"cat", "out"}, {.unprivileged = true});
    EXPECT_EQ(r.err, message + summary(1));
    EXPECT_EQ(r.status, 1);
    // Listing the outputs needs the folder's contents too and is refused with the same message,
    // here without the summary.
    r = s.run({"--list-outputs", "cat"}, {.unprivileged = true});
    EXPECT_EQ(r.err, message);
    EXPECT_EQ(r.status, 1);
    // Given back before the Scratch is destroyed, which has to list the folder in order to empty
    // it.
    fs::permissions(s.root() / "cat", fs::perms::owner_all);
}

// ---- Conventions that only the table shows ------------------------------------

TEST(Warnings, UnreachableEntriesAndMalformedPaths)
{
    Scratch s;
    s.write("registry.yaml", one_unit);
    s.write("aa.yaml", unit_aa(entry + "{attr: 5, type: 0x01, cli: /a@/x}\n"
                                       "      - {attr: 5, type: 0x02, cli: /a@/y, enum: {1: up}}\n"
                                       "      - {foreign: 5, type: 1, cli: /a@/z}\n"
                                       "      - {attr: 5, type: 1, cli: /a@/w, allow: [unreachable]}\n"
                                       "  - cid: 4\n    entries:\n"
                                       "      - {attr: 5, type: 1, cli: \"/a@//b/\", allow: [space]}\n"
                                       "      - {attr: 6, type: 1, cli: /a@/c, yes: \"/y z\", ro: /r//s}\n"
                                       "      - {attr: 7, type: 1, cli: \"/a@/t\\tu\", allow: [space]}\n"));
    const Outcome r = s.generate();
    EXPECT_EQ(r.err,
              "cat/aa.yaml:6:9: warning: this entry has the match key of entry 1 (line 5), own attribute 5 "
              "under command id 2; lookups find that earlier entry, so this one's paths and enumeration are "
              "never reached [unreachable]\n"
              "cat/aa.yaml:11:33: warning: the cli path holds an empty component (\"//\"); components are "
              "separated by one '/' [empty-component]\n"
              "cat/aa.yaml:11:33: warning: the cli path ends with '/'; a path ends with its last component "
              "[trailing-slash]\n"
              "cat/aa.yaml:11:52: warning: allow space is not needed: the entry meets that convention\n"
              "cat/aa.yaml:12:45: warning: the yes path holds white space (\" \"); path components hold no "
              "spaces, tabs or line breaks [space]\n"
              "cat/aa.yaml:12:57: warning: the readonly path does not begin with \"/__readonly__\" "
              "[ro-shape]\n"
              "cat/aa.yaml:12:57: warning: the ro path holds an empty component (\"//\"); components are "
              "separated by one '/' [empty-component]\n");
    EXPECT_EQ(r.status, 0);
}

// ---- Staging the output ------------------------------------------------------------

// The old staging names were predictable: a link planted there must not
// lead the run to write outside the output folder, and is not the run's to
// remove.
TEST(Output, ALinkAtAStagingNameWritesNothingOutside)
{
    // The file outside the output folder is the witness: every planted link leads to it, so a
    // write through one of them would change its text.
    Scratch s;
    s.write("registry.yaml", one_unit);
    s.write("aa.yaml", unit_aa(entry + "{attr: 1, type: 1, cli: /a@}\n"));
    std::ofstream(s.root() / "outside.txt") << "keep";
    // The folder has to exist before the run, since the links are planted in it from within the
    // child.
    fs::create_directory(s.root() / "out");
    // The names contain the pid of the generator. They can be built here because this runs in the
    // forked child, and exec keeps its pid.
    const Outcome r = s.run({"cat", "out"}, {.before = [&] {
        const std::string pid = std::to_string(::getpid());
        for (const char *name : {"registry.cpp", "aa.cpp"})
            for (const char *kind : {".tmp", ".old"})
                fs::create_symlink(s.root() / "outside.txt",
                                   s.root() / "out" / ("." + std::string(name) + kind + pid));
    }});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(s.root() / "outside.txt"), "keep");
    // symlink_status looks at the entry itself. With status a link that leads to a regular file
    // would pass as well.
    EXPECT_EQ(fs::symlink_status(s.root() / "out" / "aa.cpp").type(), fs::file_type::regular);
    // Two outputs with two kinds of name make four links. Each still has to lead to the same file,
    // and the count of 4 shows both that none was removed and that the run left no hidden file of
    // its own.
    std::vector<std::string> hidden;
    for (const auto &e : fs::directory_iterator(s.root() / "out"))
        if (e.path().filename().string()[0] == '.') {
            hidden.push_back(e.path().filename().string());
            EXPECT_EQ(fs::read_symlink(e.path()), s.root() / "outside.txt") << e.path();
        }
    EXPECT_EQ(hidden.size(), 4u);
}

// A killed run leaves its staging files; the next run that writes removes
// those of this run's outputs, and nothing else: not on a run that fails,
// and never a name this tool does not make. Whose they were is told by the
// folder's lock, not by the pid in the name: a process that has ended, one
// that still runs (this test) and a zombie alike.
TEST(Output, StagingFilesOfAKilledRunAreRemoved)
{
    // Three kinds of process stand behind the staging names: one that has ended and been
    // collected, one still running and one ended but not collected. Files of all three have to go
    // alike, so the result must not depend on asking the system about the pid.
    Scratch s;
    write_two_units(s, "{attr: 1, type: 1, cli: /a@}\n");
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    // Left uncollected until the end of the test, so its pid stays taken while the generator runs.
    const pid_t zombie = ::fork(); // reaped only at the end
    if (zombie == 0)
        ::_exit(0);
    const auto out = s.root() / "out";
    fs::create_directory(out);
    const std::string dead = std::to_string(ended), alive = std::to_string(::getpid());
    const std::string staging = ".cmdpaths-gen-" + dead + ".";
    // A staging name is ".cmdpaths-gen-", a pid, '.', the name of an output, ".new" or ".old", '.'
    // and 12 letters or digits. The names in `stale` fit this for outputs of this registry. Those
    // in `kept` come close but miss it: "tmp" for the kind, 11 characters or a '-' at the end, an
    // output that this registry does not have, an empty name, a pid of 0 or one that begins with a
    // letter.
    const std::vector<std::string> stale = {staging + "aa.cpp.new.Xq3ZT0aa81Lk", staging + "bb.cpp.old.Pq3ZT0aa81Lk",
                                            staging + "lookup-index.cpp.new.000000000000",
                                            staging + "registry.cpp.old.zzzzzzzzzzzz",
                                            ".cmdpaths-gen-" + alive + ".aa.cpp.new.Xq3ZT0aa81Lk",
                                            ".cmdpaths-gen-" + std::to_string(zombie) + ".bb.cpp.new.Xq3ZT0aa81Lk"},
                                   kept = {".bashrc.old20231201", ".notes.tmp4000000",
                                           ".cmdpaths-gen-3999999.my-notes.txt", ".aa.cpp.tmp" + dead,
                                           staging + "notes.txt.new.Xq3ZT0aa81Lk", staging + "aa.cpp.tmp.Xq3ZT0aa81Lk",
                                           staging + "aa.cpp.new.Xq3ZT0aa81L", staging + "aa.cpp.new.Xq3ZT0aa81L-",
                                           staging + "cc.cpp.new.Xq3ZT0aa81Lk", staging + ".new.Xq3ZT0aa81Lk",
                                           ".cmdpaths-gen-0.aa.cpp.new.Xq3ZT0aa81Lk",
                                           ".cmdpaths-gen-x" + dead + ".aa.cpp.new.Xq3ZT0aa81Lk", ".notes",
                                           "notes.txt"};
    for (const auto &names : {stale, kept})
        for (const auto &name : names)
            std::ofstream(out / name) << "x";
    // Checks a whole list at one moment of the test and names that moment in a failure, since the
    // same lists are checked before and after the successful run.
    const auto every_file = [&](const std::vector<std::string> &names, bool there, const char *when) {
        for (const auto &name : names)
            EXPECT_EQ(fs::exists(out / name), there) << when << ": " << name;
    };
    // A run that fails, in the registry or later in a unit, removes nothing.
    s.write("registry.yaml", two_units + "  - [3, cc, gone]\n");
    // Three ways to fail, one after the other: an error in the registry, an error in a unit and a
    // warning made fatal. Each ends before the generator begins to write, so the clean-up must not
    // have begun either.
    ASSERT_EQ(s.generate().status, 1);
    s.write("registry.yaml", two_units);
    s.write("aa.yaml", unit_aa(entry + "{attr: 1, type: 1, cli: a}\n"));
    ASSERT_EQ(s.generate().status, 1);
    s.write("aa.yaml", unit_aa(entry + "{attr: 1, type: 1, cli: /a}\n"));
    ASSERT_EQ(s.generate(true).status, 1);
    every_file(stale, true, "after failed runs");
    every_file(kept, true, "after failed runs");
    s.write("aa.yaml", unit_aa(entry + "{attr: 1, type: 1, cli: /a@}\n"));
    // The first run that gets to write: it removes the stale names and leaves the others as they
    // are.
    ASSERT_EQ(s.generate().status, 0);
    every_file(stale, false, "after a run that wrote");
    every_file(kept, true, "after a run that wrote");
    ::waitpid(zombie, nullptr, 0);
}

TEST(Output, AFailedWriteNamesTheSystemsReason)
{
    // Permissions do not stop root from writing, so this also needs a run as another user and is
    // skipped where that is not possible.
    Scratch s;
    if (const std::string why = s.why_nobody_cannot_run(); !why.empty())
        GTEST_SKIP() << why;
    write_two_units(s, "{attr: 1, type: 1, cli: /a@}\n");
    fs::create_directory(s.root() / "out");
    // The folder can be listed and entered but not written. aa.cpp is the file named in the
    // message, as registry.cpp comes last.
    fs::permissions(s.root() / "out", fs::perms::all & ~(fs::perms::owner_write | fs::perms::group_write |
                                                         fs::perms::others_write));
    const Outcome r = s.run({"cat", "out"}, {.unprivileged = true});
    EXPECT_EQ(r.err, "cmdpaths-gen: out/aa.cpp: cannot write the file: Permission denied; nothing written\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(s.outputs().empty());
}

// ---- A commit killed or run twice ----------------------------------------------------

// The fault-injection build (faults.cpp) started in the scratch folder with
// `env` set; its standard error goes to the file `err`.
struct Started {
    // The child stays unreaped until wait_for, wait_until_written or resume_run collects it;
    // whoever starts a run has to let one of them do so.
    pid_t pid = -1;
    fs::path err;
    // Still -1 means not collected yet, and each of the three functions looks at it before calling
    // waitpid, so a child is not waited for again after it is gone. Unlike Outcome::status this is
    // the raw value of waitpid, to be read with WIFEXITED, WIFSIGNALED and the like.
    int status = -1; // once it has ended
};

// Returns as soon as the child exists, so that several runs can overlap. The variables in `env`
// are added to the inherited environment, and an empty list gives a run that neither pauses nor is
// killed.
Started start_faulty(const Scratch &s, std::vector<std::string> args,
                     const std::vector<std::pair<std::string, std::string>> &env, const std::string &tag)
{
    // The tag goes into the name of the error file, which keeps runs that overlap in one scratch
    // folder from writing into each other's messages.
    Started r{-1, s.root() / (".stderr-" + tag)};
    std::string program = CMDPATHS_GEN_FAULTS_PATH;
    r.pid = ::fork();
    if (r.pid == 0) {
        if (::chdir(s.root().c_str()) != 0)
            ::_exit(127);
        for (const auto &[name, value] : env)
            ::setenv(name.c_str(), value.c_str(), 1);
        // Truncated on opening, so a tag can be used again in a loop without the messages of the
        // round before.
        const int e = ::open(r.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int o = ::open("/dev/null", O_WRONLY);
        ::dup2(o, 1);
        ::dup2(e, 2);
        exec_timed(program, args);
    }
    return r;
}

int wait_for(Started &r)
{
    // Blocks unless the status is already known from a poll; then it gives the stored value.
    if (r.status == -1)
        ::waitpid(r.pid, &r.status, 0);
    return r.status;
}

// Waits until the run's standard error holds `text`, or the run has ended
// without it: bounded by the test's own time, never a measure of it.
void wait_until_written(Started &r, const std::string &text)
{
    // Polls the error file, which may not exist yet and then reads as empty.
    while (read_file(r.err).find(text) == std::string::npos) {
        // The run may have written the text and ended between the read above and this call. The
        // file is therefore read once more after the child is collected, before the text is
        // reported as missing.
        if (r.status == -1 && ::waitpid(r.pid, &r.status, WNOHANG) == r.pid) {
            ASSERT_THAT(read_file(r.err), testing::HasSubstr(text)) << "the run has ended";
            return;
        }
        ::usleep(1000);
    }
}

// Lets the run `r`, paused in the fault-injection build, go on through the
// FIFO `resume`, or fails when it has ended instead.
void resume_run(Started &r, const fs::path &resume)
{
    // Opening a FIFO for writing without blocking fails until someone has it open for reading, so
    // success means that the run has reached its pause. The open and the close are enough:
    // commit_step waits for its own open to return and reads nothing. A blocking open would hang
    // here if the run had died.
    for (;;) {
        if (const int fd = ::open(resume.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0) {
            ::close(fd);
            return;
        }
        if (r.status == -1 && ::waitpid(r.pid, &r.status, WNOHANG) == r.pid) {
            // A failure without leaving the test, so that the runs still waiting are collected by
            // the code that follows.
            ADD_FAILURE() << "the paused run has ended";
            return;
        }
        ::usleep(1000);
    }
}

// Holds for text without a single quote in it, which would end the quoting early.
std::string shell_quoted(const std::string &s) { return "'" + s + "'"; }

// Whether the sources of `dir` link into a shared library, as a build links
// them: each compiled once by its content, into the scratch folder.
bool links(const Scratch &s, const std::string &dir)
{
    // Kept for the whole test program, as the same sources come back at many steps and in several
    // tests, and compiling is the slow part. The objects lie in the scratch folder of the test
    // that compiled them, so an entry can outlive its file.
    static std::map<std::string, fs::path> compiled; // content -> object
    // Counts on without being reset, so that no two objects compiled in one program run share a
    // name.
    static int objects_made = 0;
    const fs::path objects = s.root() / ".objects";
    fs::create_directories(objects);
    std::string command = std::string(CMDPATHS_CXX) + " -shared -o " + shell_quoted((objects / "lib.so").string());
    for (const auto &[name, text] : s.outputs(dir)) {
        // Staging files and backups are no sources of the set, and a build would not pick them up.
        if (name[0] == '.')
            continue;
        auto it = compiled.find(text);
        // Compiles again when the text is new, or when its object went away with an earlier
        // scratch folder.
        if (it == compiled.end() || !fs::exists(it->second)) {
            const fs::path object = objects / (std::to_string(++objects_made) + ".o");
            const std::string compile = std::string(CMDPATHS_CXX) + " -std=c++20 -fPIC -c -I " +
                                        shell_quoted(CMDPATHS_INCLUDE) + " -x c++ " +
                                        shell_quoted((s.root() / dir / name).string()) + " -o " +
                                        shell_quoted(object.string()) + " 2>&1";
            // Each file has to compile by itself even when the set is mixed. Checking it here
            // keeps a broken source from passing as a set that does not link.
            EXPECT_EQ(std::system(compile.c_str()), 0) << compile;
            // Replaces the path of an object that no longer exists; a plain insert would keep the
            // old entry.
            it = compiled.insert_or_assign(text, object).first;
        }
        command += " " + shell_quoted(it->second.string());
    }
    // The linker's output is dropped, since the callers ask about sets that are expected to fail.
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// The files of a folder that a build compiles: none of the dot files.
std::map<std::string, std::string> sources(const Scratch &s, const std::string &dir)
{
    // After a kill the folder may also hold staging files and backups, which are not part of the
    // set compared here. A test that wants none left behind compares outputs() instead.
    auto files = s.outputs(dir);
    std::erase_if(files, [](const auto &f) { return f.first[0] == '.'; });
    return files;
}

// A run killed at every step of its commit (before each rename, after the
// last, after the backups are gone) leaves the old set, the new one or a
// mix that does not link; the next run puts the new set in place.
TEST(Output, AKillInsideACommitLeavesNoMixedSetThatLinks)
{
    // The old set is recorded twice: as the sources to compare with, and as the complete folder
    // from which each round starts again.
    Scratch s;
    write_two_units(s, "{attr: 1, type: 1, cli: /a@}\n");
    ASSERT_EQ(s.generate().status, 0);
    const auto old_set = sources(s, "out");
    const auto old_files = s.outputs();
    // Both units change, and with them the lookup index and the registry:
    // four renames.
    s.write("aa.yaml", unit_aa(entry + "{attr: 2, type: 1, cli: /a@}\n"));
    s.write("bb.yaml", unit_bb + "  - cid: 4\n    entries: [{attr: 2, type: 1, cli: /c@}]\n");
    // A run into an empty folder gives the set that the interrupted runs are working towards.
    ASSERT_EQ(s.run({"cat", "fresh"}).status, 0);
    const auto new_set = sources(s, "fresh");
    // Both whole sets have to link. Otherwise a mixed set that fails to link would prove nothing.
    ASSERT_TRUE(links(s, "out"));
    ASSERT_TRUE(links(s, "fresh"));
    // With four renames, step 0 is before the first, steps 1 to 3 lie between two of them, step 4
    // follows the last, and step 5 comes after the backups are gone. The old set is thus expected
    // at step 0, a mixture at 1 to 3, and the new set at 4 and 5.
    for (std::size_t step = 0; step <= 5; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        // Every round begins from the same old folder, without anything that the killed run before
        // it left there.
        fs::remove_all(s.root() / "out");
        fs::create_directory(s.root() / "out");
        for (const auto &[name, text] : old_files)
            std::ofstream(s.root() / "out" / name, std::ios::binary) << text;
        Started killed = start_faulty(s, {"cat", "out"}, {{"CMDPATHS_GEN_KILL_AT", std::to_string(step)}}, "killed");
        const int status = wait_for(killed);
        // Makes sure that the step was reached. A run that ended by itself would have finished its
        // commit, and the checks below would be about something else.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        const auto left = sources(s, "out");
        if (step == 0)
            EXPECT_EQ(left, old_set);
        else if (step >= 4)
            EXPECT_EQ(left, new_set);
        else
            EXPECT_TRUE(left != old_set && left != new_set);
        // The point of the test: the set links exactly when it is whole, so a build started after
        // a kill either gets one consistent set or stops at the link.
        EXPECT_EQ(links(s, "out"), left == old_set || left == new_set);
        // An ordinary run over what the kill left, without any cleaning by hand. It has to be
        // silent, and to end with the new set and no dot file.
        const Outcome healed = s.generate();
        EXPECT_EQ(healed.err, "");
        EXPECT_EQ(healed.status, 0);
        EXPECT_EQ(s.outputs(), new_set); // no staging file, backup or lock left
    }
}

// A second run into a folder that a run is writing waits for it, and is
// stopped cleanly by SIGTERM while it waits; the set is always one run's.
// A run stopped inside its commit finishes the commit first.
TEST(Output, RunsIntoOneFolderWaitForEachOther)
{
    // The two catalogues differ in one unit each, aa in cat_a and bb in cat_b. A folder that mixed
    // the two runs would therefore equal neither reference set.
    Scratch s;
    write_two_units(s, "{attr: 1, type: 1, cli: /a@}\n");
    ASSERT_EQ(s.generate().status, 0);
    // Two catalogues with edits of different units.
    fs::copy(s.root() / "cat", s.root() / "cat_a");
    fs::copy(s.root() / "cat", s.root() / "cat_b");
    std::ofstream(s.root() / "cat_a" / "aa.yaml") << unit_aa(entry + "{attr: 2, type: 1, cli: /a@}\n");
    std::ofstream(s.root() / "cat_b" / "bb.yaml")
        << unit_bb + "  - cid: 4\n    entries: [{attr: 2, type: 1, cli: /c@}]\n";
    // References made without any competition, each in a folder of its own.
    ASSERT_EQ(s.run({"cat_a", "set_a"}).status, 0);
    ASSERT_EQ(s.run({"cat_b", "set_b"}).status, 0);
    const auto set_a = sources(s, "set_a"), set_b = sources(s, "set_b");

    // Lies in the scratch folder and not in "out", where it would count as a file of the output.
    const fs::path resume = s.root() / ".resume";
    ASSERT_EQ(::mkfifo(resume.c_str(), 0600), 0);
    // Pauses at step 1, after the first rename: the folder is half changed and the run still holds
    // it, which is the worst moment for another run to start.
    Started a = start_faulty(s, {"cat_a", "out"},
                                   {{"CMDPATHS_GEN_PAUSE_AT", "1"}, {"CMDPATHS_GEN_RESUME", resume.string()}}, "a");
    // The second run must not start before the first has the folder, or it could be the one that
    // goes ahead.
    wait_until_written(a, "paused\n");
    // The message names the process that is waited for, so the pid of the paused run goes into the
    // expected text.
    const std::string waiting =
        "cmdpaths-gen: out: another run (process " + std::to_string(a.pid) + ") is writing into the folder; "
        "waiting for it\n";
    // A run that waits has changed nothing yet, so SIGTERM ends it at once and it says that
    // nothing was written. It dies by the signal and not with an exit code, so the caller can see
    // the reason.
    Started stopped = start_faulty(s, {"cat_b", "out"}, {}, "stopped");
    wait_until_written(stopped, waiting);
    ::kill(stopped.pid, SIGTERM);
    const int stopped_status = wait_for(stopped);
    EXPECT_TRUE(WIFSIGNALED(stopped_status) && WTERMSIG(stopped_status) == SIGTERM);
    EXPECT_EQ(read_file(stopped.err), waiting + "cmdpaths-gen: stopped by Terminated; nothing written\n");
    // Shows that the folder is still held after the stopped run has gone: the next one waits for
    // the same process.
    Started b = start_faulty(s, {"cat_b", "out"}, {}, "b");
    wait_until_written(b, waiting);
    // A stopped inside its commit: the commit ends first.
    ::kill(a.pid, SIGTERM);
    // The signal has been sent while the run is paused. It notes the signal and waits on, so it
    // needs the FIFO to go on; it then completes the remaining renames and only afterwards ends by
    // the signal.
    resume_run(a, resume);
    const int a_status = wait_for(a);
    EXPECT_TRUE(WIFSIGNALED(a_status) && WTERMSIG(a_status) == SIGTERM);
    // The text tells the two cases apart: here the sources are in place, whereas the run stopped
    // while waiting had written nothing.
    EXPECT_EQ(read_file(a.err), "paused\ncmdpaths-gen: stopped by Terminated, after the sources were in place\n");
    const int b_status = wait_for(b);
    EXPECT_TRUE(WIFEXITED(b_status) && WEXITSTATUS(b_status) == 0);
    // The waiting line and nothing more: it is printed once, and the run then finishes without a
    // complaint.
    EXPECT_EQ(read_file(b.err), waiting);
    // Run b started from the half-changed folder's successor and had to bring aa back to its old
    // text as well, as its catalogue does not have a's edit.
    EXPECT_EQ(s.outputs(), set_b); // b's whole set, and no dot file left
    EXPECT_TRUE(links(s, "out"));

    // Unsynchronised pairs: each run ends with its own whole set in place.
    for (int round = 0; round < 20; ++round) {
        // Nothing decides which of the two gets the folder first, so the test accepts either set
        // but no mixture. outputs() takes in dot files, so anything left behind would fail the
        // comparison too.
        SCOPED_TRACE("round " + std::to_string(round));
        Started first = start_faulty(s, {"cat_a", "out"}, {}, "first");
        Started second = start_faulty(s, {"cat_b", "out"}, {}, "second");
        const int first_status = wait_for(first), second_status = wait_for(second);
        EXPECT_TRUE(WIFEXITED(first_status) && WEXITSTATUS(first_status) == 0);
        EXPECT_TRUE(WIFEXITED(second_status) && WEXITSTATUS(second_status) == 0);
        const auto left = s.outputs();
        EXPECT_TRUE(left == set_a || left == set_b);
    }
}

// ---- Hostile inputs ------------------------------------------------------------------

// Inputs made to mislead or exhaust the compiler: each gets one clear
// message at its place, and nothing is written. (Their memory is measured
// by scripts/bench/compiler-memory, not here.)
TEST(HostileInputs, AreRefusedAtTheirPlace)
{
    const std::string commands = "unit: aa\ncommands:\n  - cid: 1\n    entries:\n";
    // Built by count, because a NUL inside a literal would end the text when it is converted to a
    // string.
    const std::string nul(1, '\0');
    // "commands: " takes 10 columns, so the 65th bracket is in column 75, whether it is a '[' or
    // one of the '{' behind forty of them: both kinds count towards one depth. In the row with the
    // byte order mark the NUL is at 1:1, as the mark takes up no column.
    const struct {
        const char *what;
        std::string unit;
        std::string messages;
    } cases[] = {
        // The parser read "a<NUL>b" as "a\b": a NUL anywhere is refused.
        {"NUL in a plain text", commands + "      - {attr: 1, type: 1, cli: /configure@/a" + nul + "bc}\n",
         "cat/aa.yaml:5:46: error: a NUL byte; the definitions are text, which holds none\n"},
        {"NUL in a comment", "# a" + nul + "\n" + commands + "      - {attr: 1, type: 1, cli: /a@}\n",
         "cat/aa.yaml:1:4: error: a NUL byte; the definitions are text, which holds none\n"},
        {"NUL after a byte order mark", "\xef\xbb\xbf" + nul,
         "cat/aa.yaml:1:1: error: a NUL byte; the definitions are text, which holds none\n"},
        // A megabyte of '[' is refused at the 65th, before the parser reads
        // the rest.
        {"a run of brackets", "unit: aa\ncommands: " + std::string(1 << 20, '['),
         "cat/aa.yaml:2:75: error: the definitions nest deeper than 64 levels here; they need six\n"},
        {"brackets in braces", "unit: aa\ncommands: " + std::string(40, '[') + std::string(40, '{'),
         "cat/aa.yaml:2:75: error: the definitions nest deeper than 64 levels here; they need six\n"},
    };
    // The row's description goes with each check, since some of the inputs are too long or too odd
    // to print.
    for (const auto &c : cases) {
        Scratch s;
        s.write("registry.yaml", one_unit);
        s.write("aa.yaml", c.unit);
        const Outcome r = s.generate();
        EXPECT_EQ(r.err, c.messages + summary(1)) << c.what;
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_TRUE(s.outputs().empty()) << c.what;
    }
}

// Brackets that open no collection are not counted: in a plain text, in
// quotes, in a comment, in a block scalar, or closed again.
TEST(HostileInputs, BracketsThatOpenNothingAreRead)
{
    // 70 brackets are more than the 64 levels allowed, so counting any of those in `deep` would
    // refuse the file. `closed` goes 60 deep and back and appears twice: a count that did not go
    // down again would reach 120.
    const std::string deep(70, '['), closed = std::string(60, '[') + std::string(60, ']');
    Scratch s;
    s.write("registry.yaml", one_unit);
    s.write("aa.yaml", "# " + deep + "\nunit: aa\ncommands:\n  - cid: 1\n    entries:\n"
                       "      - attr: 1\n        type: 2\n        cli: /a@/x" + deep + "\n"
                       "        enum: {0: '" + deep + "', 1: \"" + std::string(70, '{') + "\"}\n"
                       "      - {attr: 2, type: 1, cli: /a@/y}  # " + deep + "\n"
                       "nothing: |\n  " + deep + "\n  " + deep + "\n"
                       "again: " + closed + "\nmore: " + closed + "\n");
    const Outcome r = s.generate();
    // Read whole: the messages are about the unknown keys at the end.
    EXPECT_EQ(r.err, "cat/aa.yaml:11:1: error: unknown key \"nothing\" in a unit file; expected unit, commands\n"
                     "cat/aa.yaml:14:1: error: unknown key \"again\" in a unit file; expected unit, commands\n"
                     "cat/aa.yaml:15:1: error: unknown key \"more\" in a unit file; expected unit, commands\n" +
                         summary(3));
}

// Millions of errors are counted, and 50 of them shown (--max-errors).
TEST(HostileInputs, ErrorsBeyondTheLimitAreCounted)
{
    std::string unit = "unit: aa\ncommands: []\n";
    for (int i = 0; i < 2000; ++i)
        unit += "k" + std::to_string(i) + ": 1\n";
    Scratch s;
    s.write("registry.yaml", one_unit);
    s.write("aa.yaml", unit);
    // The default limit, a small one joined with '=', and 0, given as a separate argument, which
    // shows them all.
    for (const auto &[args, shown] : std::vector<std::pair<std::vector<std::string>, int>>{
             {{"cat", "out"}, 50}, {{"--max-errors=3", "cat", "out"}, 3}, {{"--max-errors", "0", "cat", "out"}, 2000}}) {
        const Outcome r = s.run(args);
        std::istringstream lines(r.err);
        std::vector<std::string> got;
        for (std::string line; std::getline(lines, line);)
            got.push_back(line);
        // One line per message shown and the summary, with a line about the rest in between when
        // some were held back: 52 lines for 50, 5 for 3 and 2001 for 2000.
        ASSERT_EQ(got.size(), static_cast<std::size_t>(shown) + (shown < 2000 ? 2 : 1)) << shown;
        EXPECT_EQ(got[static_cast<std::size_t>(shown) - 1],
                  "cat/aa.yaml:" + std::to_string(shown + 2) + ":1: error: unknown key \"k" + std::to_string(shown - 1) +
                      "\" in a unit file; expected unit, commands");
        if (shown < 2000) {
            EXPECT_EQ(got[static_cast<std::size_t>(shown)],
                      "cmdpaths-gen: " + std::to_string(2000 - shown) + " errors more not shown (--max-errors=" +
                          std::to_string(shown) + ")");
        }
        // The total in the summary does not depend on the limit.
        EXPECT_EQ(got.back(), "cmdpaths-gen: 2000 errors, 0 warnings; nothing written");
        EXPECT_EQ(r.status, 1);
    }
}

// Out of memory, the run ends with one line, never an abort.
TEST(HostileInputs, OutOfMemoryIsOneLine)
{
#ifdef CMDPATHS_SANITIZED
    GTEST_SKIP() << "the sanitizers' run time needs more address space than the limit leaves";
#endif
    // 100000 entries with paths that differ, so the memory needed grows with every one of them and
    // passes the limit set below.
    std::string unit = "unit: aa\ncommands:\n  - cid: 1\n    entries:\n";
    for (int i = 0; i < 100000; ++i)
        unit += "      - {attr: " + std::to_string(i % 60000 + 1) + ", type: 1, cli: /a@/x" + std::to_string(i) + "}\n";
    Scratch s;
    s.write("registry.yaml", one_unit);
    s.write("aa.yaml", unit);
    const Outcome r = s.run({"cat", "out"}, {.before = [] {
        // 48 MiB of address space, as both the soft and the hard limit. Set in the child it passes
        // through exec to the generator, and the test process keeps its own.
        const rlimit limit{48u << 20, 48u << 20};
        ::setrlimit(RLIMIT_AS, &limit);
    }});
    EXPECT_EQ(r.err, "cmdpaths-gen: out of memory; nothing written\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(s.outputs().empty());
}

// What stands where the output goes is named, with what to do.
TEST(HostileInputs, WhatStandsInPlaceOfTheOutputIsNamed)
{
    // The same folder name is blocked twice, first by a link to nothing and then by a file. Each
    // has its own message, since what the user has to do differs.
    Scratch s;
    s.write("registry.yaml", one_unit);
    s.write("aa.yaml", unit_aa(entry + "{attr: 1, type: 1, cli: /a@}\n"));
    fs::create_symlink("gone/out", s.root() / "out");
    Outcome r = s.generate();
    EXPECT_EQ(r.err, "cmdpaths-gen: out: is a symbolic link to \"gone/out\", which does not exist; make that folder "
                     "or remove the link; nothing written\n");
    EXPECT_EQ(r.status, 1);
    // The link goes first; writing through it would try to create a file in the missing folder
    // "gone".
    fs::remove(s.root() / "out");
    std::ofstream(s.root() / "out") << "a file";
    r = s.generate();
    // The reason is taken from strerror and not spelt out, as its wording belongs to the system.
    EXPECT_EQ(r.err, "cmdpaths-gen: out: cannot create the folder: " + std::string(std::strerror(ENOTDIR)) +
                         " (a file stands there; remove it or name another folder); nothing written\n");
    EXPECT_EQ(r.status, 1);
}

// Aliases within their bound are read like what they repeat.
TEST(Output, AliasesWithinTheirBoundAreRead)
{
    // The path and the enumeration of the first entry are anchored and used again by the second.
    // Warnings are fatal in this run, so the empty message text and status 0 together show that
    // the repeated parts were accepted without remark.
    Scratch s;
    s.write("registry.yaml", one_unit);
    s.write("aa.yaml", unit_aa(entry + "{attr: 1, type: 2, cli: &p /a@/x, enum: &e {0: down, 1: up}}\n"
                                       "      - {attr: 2, type: 2, cli: *p, enum: *e}\n"));
    const Outcome r = s.generate(true);
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(r.status, 0);
    const std::string aa = s.outputs()["aa.cpp"];
    // The whole source is printed on a failure, as a missing piece of text says little by itself.
    EXPECT_NE(aa.find("{0, 9}, // \"down\", first item of the list of row 1"), std::string::npos) << aa;
    // The path has to appear for both entries, so the second search starts one past the first
    // find. If there is no first one, the start wraps round to 0 and the second search fails as
    // well.
    const auto first = aa.find("// cli \"/a@/x\"");
    EXPECT_NE(aa.find("// cli \"/a@/x\"", first + 1), std::string::npos) << aa;
}

} // namespace
