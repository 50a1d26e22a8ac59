// SPDX-License-Identifier: Apache-2.0
// `cmdpaths diff` as a release pipeline runs it: the whole program, both
// readers included, over two libraries of the shipped catalogue size (with
// 38 and with 200 edits), and over libraries of 2 and 4 times its entries
// against themselves.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>

extern char **environ;

namespace {

// Runs `cmdpaths diff old new` with its outputs thrown away; its exit status.
int run_diff(const char *old_library, const char *new_library)
{
    std::string tool = CMDPATHS_TOOL, sub = "diff", a = old_library, b = new_library;
    char *argv[] = {tool.data(), sub.data(), a.data(), b.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int status = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) == 0)
        waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void diff_library(benchmark::State &state, const char *old_library, const char *new_library, int expected)
{
    for (auto _ : state)
        if (run_diff(old_library, new_library) != expected)
            state.SkipWithError("cmdpaths diff gave another exit status");
}

void BM_DiffUnchanged(benchmark::State &state) { diff_library(state, SAME_LIBRARY, SAME_LIBRARY, 0); }
void BM_DiffUnchangedX2(benchmark::State &state) { diff_library(state, SAME_LIBRARY_X2, SAME_LIBRARY_X2, 0); }
void BM_DiffUnchangedX4(benchmark::State &state) { diff_library(state, SAME_LIBRARY_X4, SAME_LIBRARY_X4, 0); }
void BM_DiffChanged(benchmark::State &state) { diff_library(state, SAME_LIBRARY, CHANGED_LIBRARY, 1); }
void BM_DiffChanged200(benchmark::State &state) { diff_library(state, SAME_LIBRARY, CHANGED_LIBRARY_200, 1); }

BENCHMARK(BM_DiffUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DiffUnchangedX2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DiffUnchangedX4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DiffChanged)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DiffChanged200)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
