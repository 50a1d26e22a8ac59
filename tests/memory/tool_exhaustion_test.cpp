// SPDX-License-Identifier: Apache-2.0
// The cmdpaths tool when memory runs out, with an allocation-failure library
// preloaded: the library's own allocations failing (its sizing array, then
// its path buffer), and every allocation of the process failing from the
// 1st, 2nd, ... on. The tool must then name the shortage in one line on
// standard error and exit 1, or give its complete answer; never a crash,
// never a partial answer with status 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

struct Result {
    int status = -1;
    std::string out, err;
    bool operator==(const Result &) const = default;
    friend std::ostream &operator<<(std::ostream &os, const Result &r) {
        return os << "status " << r.status << ", out [" << r.out << "], err [" << r.err << "]";
    }
};

std::string read_file(int fd) {
    std::string s;
    lseek(fd, 0, SEEK_SET);
    char chunk[4096];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) > 0) s.append(chunk, size_t(n));
    close(fd);
    return s;
}

int temp_file() {
    char name[] = "/tmp/cmdpaths-oom-XXXXXX";
    const int fd = mkstemp(name);
    unlink(name);
    return fd;
}

// Runs the tool over the fixture library with `failing` added to its
// environment ("" for none).
Result tool(std::vector<std::string> args, const std::string &failing) {
#ifdef CMDPATHS_EMULATED
    // For the emulated program only: the emulator itself is a program of
    // the build machine.
    const std::string preload = "QEMU_SET_ENV=LD_PRELOAD=";
#else
    const std::string preload = "LD_PRELOAD=";
#endif
    std::vector<std::string> env_text{preload + FAILING_ALLOC,
                                      std::string("LD_LIBRARY_PATH=") + FIXTURE_LIBRARY_DIR};
    if (!failing.empty()) env_text.push_back(failing);
    for (char **e = environ; *e; ++e)
        if (std::strncmp(*e, "LD_", 3) != 0 && std::strncmp(*e, "CMDPATHS_FAIL", 13) != 0)
            env_text.emplace_back(*e);
    args.insert(args.begin(), CMDPATHS_TOOL);
    std::vector<char *> argv, envp;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string &e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);

    const int out = temp_file(), err = temp_file();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, err, 2);
    pid_t pid;
    Result r;
    if (posix_spawn(&pid, CMDPATHS_TOOL, &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    r.out = read_file(out);
    r.err = read_file(err);
    return r;
}

const std::vector<std::vector<std::string>> lookups = {
    {"components"},
    {"show", "delta"},
    {"show", "delta", "--mode", "xml"},
    {"path", "9", "0x99040002", "--kind", "ro"},
    {"path", "9", "0x99040002", "--json"},
    {"path", "2", "0x01048001", "--kind", "yes"}, // an entry without a yes path
    {"enum", "2", "0x02040003", "0"},
    {"enum", "2", "0x02040003", "--check", "2"},
    {"find", "echo"},
    {"stats"},
    {"check"},
};

std::string joined(const std::vector<std::string> &args) {
    std::string s = "cmdpaths";
    for (const std::string &a : args) s += " " + a;
    return s;
}

TEST(ToolMemoryExhaustion, LibraryWithoutMemory) {
    constexpr char no_sizing[] = ": out of memory: the library cannot size the catalogue\n";
    constexpr char no_buffer[] = ": out of memory: no room for the library's path buffer\n";
    for (const auto &args : lookups) {
        SCOPED_TRACE(joined(args));
        const Result complete = tool(args, "");
        ASSERT_TRUE(complete.status == 0 || args[0] == "path") << complete;
        const std::string prefix = "cmdpaths " + args[0];
        const Result sizing_failed{1, "", prefix + no_sizing}, buffer_failed{1, "", prefix + no_buffer};
        // The sizing array is the library's first allocation; the figures
        // and the checker walk the tables themselves.
        const bool sizing = args[0] != "stats" && args[0] != "check";
        EXPECT_EQ(tool(args, "CMDPATHS_FAIL_LIBRARY_ALLOC=1"), sizing ? sizing_failed : complete);
        // Then the path buffer, which only the dump and the path getters use.
        const bool buffer = args[0] == "show" || args[0] == "path";
        EXPECT_EQ(tool(args, "CMDPATHS_FAIL_LIBRARY_ALLOC=2"), buffer ? buffer_failed : complete);
        EXPECT_EQ(tool(args, "CMDPATHS_FAIL_LIBRARY_ALLOC=3"), complete);
    }
}

// Every allocation of the process failing from the n-th on, until a run
// makes fewer than n allocations. Each command line is a test of its own,
// and the checker's, with over a thousand allocations, is swept in four
// interleaved parts (n = 1, 5, 9, ...; n = 2, 6, ...), so that the runs,
// slow under an emulator, go in parallel.
struct Sweep {
    std::vector<std::string> args;
    int part = 0, parts = 1;
};
const std::vector<Sweep> sweeps = {
    {lookups[1]}, {lookups[4]}, {lookups[6]},
    {lookups[10], 0, 4}, {lookups[10], 1, 4}, {lookups[10], 2, 4}, {lookups[10], 3, 4},
};

class ProcessWithoutMemory : public testing::TestWithParam<std::size_t> {};

TEST_P(ProcessWithoutMemory, FromEachAllocationOn) {
    const Sweep &sweep = sweeps[GetParam()];
    const std::vector<std::string> &args = sweep.args;
    const Result complete = tool(args, "");
    int n = 1 + sweep.part, runs = 0;
    for (; n < 100000; n += sweep.parts, ++runs) {
        const Result r = tool(args, "CMDPATHS_FAIL_ALLOC_FROM=" + std::to_string(n));
        if (r == complete) break;
        // One line on standard error and status 1; nothing on standard
        // output but what the library printed before it failed.
        EXPECT_EQ(r.status, 1) << "from allocation " << n << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "from allocation " << n << ": " << r.err;
        EXPECT_NE(r.err.find("out of memory"), std::string::npos) << "from allocation " << n << ": " << r.err;
        if (r.status != 1) break;
    }
    // The shim took effect at least once, and the run came to an end.
    EXPECT_GT(runs, 0);
    EXPECT_LT(n, 100000);
    std::printf("%s: out of memory in %d runs, from allocation %d, %d, ... on; complete from allocation %d on\n",
                joined(args).c_str(), runs, 1 + sweep.part, 1 + sweep.part + sweep.parts, n);
}

INSTANTIATE_TEST_SUITE_P(Tool, ProcessWithoutMemory, testing::Range(std::size_t{0}, sweeps.size()),
                         [](const testing::TestParamInfo<std::size_t> &sweep) {
                             const Sweep &s = sweeps[sweep.param];
                             return s.args[0] + std::to_string(sweep.param) +
                                    (s.parts > 1 ? "_part" + std::to_string(s.part + 1) : "");
                         });

} // namespace
