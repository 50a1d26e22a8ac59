// SPDX-License-Identifier: Apache-2.0
#include "run_program.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>

// Runs a program with its standard output and standard error sent to files, waits for it, then
// reads the files back into an Outcome. Because the outputs are files and not pipes, the parent
// can block in waitpid() without draining anything. The file names combine the process id with a
// call counter, so neither parallel test processes nor repeated calls share a file.
extern char **environ;

namespace cmdpaths_test {

std::string slurp(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

Outcome run_program(std::vector<std::string> argv, const std::string &stdout_to)
{
    // Per process and call: ctest runs the tests side by side.
    static std::atomic<unsigned> calls{0};
    std::string base = testing::TempDir() + "cmdpaths_run_" +
                       std::to_string(getpid()) + "_" + std::to_string(calls++);
    std::string out_file = stdout_to.empty() ? base + ".out" : stdout_to, err_file = base + ".err";
    std::vector<char *> ptrs;
    // The pointers reach into the by-value argv, which outlives the spawn; the null ends the list.
    for (std::string &a : argv)
        ptrs.push_back(a.data());
    ptrs.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid;
    Outcome r;
    if (posix_spawn(&pid, ptrs[0], &actions, nullptr, ptrs.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } else {
        ADD_FAILURE() << "cannot run " << argv[0];
    }
    posix_spawn_file_actions_destroy(&actions);
    // A file the caller named is left in place for the caller; only the temporary one is removed.
    if (stdout_to.empty()) {
        r.out = slurp(out_file);
        unlink(out_file.c_str());
    }
    r.err = slurp(err_file);
    unlink(err_file.c_str());
    return r;
}

testing::AssertionResult refused(const std::vector<std::string> &argv, const Outcome &r, std::string_view err)
{
    const bool start_only = err.ends_with("...");
    if (start_only)
        err.remove_suffix(3);
    const bool one_line = std::count(r.err.begin(), r.err.end(), '\n') == 1 && r.err.ends_with('\n');
    if (r.status == 2 && r.out.empty() && one_line && (start_only ? r.err.starts_with(err) : r.err == err))
        return testing::AssertionSuccess();
    // The program by its name (the emulator's wrapper has the same), then
    // the arguments as given.
    std::string shown = argv.empty() ? "" : argv[0].substr(argv[0].rfind('/') + 1);
    for (std::size_t i = 1; i < argv.size(); ++i)
        shown += argv[i].empty() || argv[i].find(' ') != std::string::npos ? " '" + argv[i] + "'" : " " + argv[i];
    return testing::AssertionFailure()
           << shown << "\n  is to exit with status 2, print nothing, and write one line to standard error, "
           << (start_only ? "starting " : "") << testing::PrintToString(std::string(err))
           << "\n  exit status: " << r.status << "\n  standard output: " << testing::PrintToString(r.out)
           << "\n  standard error: " << testing::PrintToString(r.err);
}

} // namespace cmdpaths_test
