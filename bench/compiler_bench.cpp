// SPDX-License-Identifier: Apache-2.0
// cmdpaths-gen run as the build runs it, on inputs whose cost once grew
// faster than their size: many messages on one long line, and one long path
// that an alias repeats. Each run is a child process; its wall time is the
// figure, and its peak resident memory is given per byte of input.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A catalogue folder of one unit "aa" with the text given, and an output
// folder beside it; removed when done.
class Folder {
public:
    explicit Folder(const std::string &unit)
    {
        std::string tmpl = (fs::temp_directory_path() / "cmdpaths-gen-bench-XXXXXX").string();
        root_ = ::mkdtemp(tmpl.data());
        fs::create_directory(root_ / "cat");
        std::ofstream(root_ / "cat" / "registry.yaml") << "placeholder: zero\ncomponents:\n  - [1, aa, unit]\n";
        std::ofstream(root_ / "cat" / "aa.yaml", std::ios::binary) << unit;
        input_ = unit.size();
    }
    ~Folder() { fs::remove_all(root_); }
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;

    // Runs the compiler into out/; its exit status, and its peak resident
    // memory in bytes.
    int run(long &peak_bytes) const
    {
        const pid_t pid = ::fork();
        if (pid == 0) {
            const std::string cat = (root_ / "cat").string(), out = (root_ / "out").string();
            if (!std::freopen("/dev/null", "w", stderr))
                ::_exit(127);
            ::execl(CMDPATHS_GEN_PATH, CMDPATHS_GEN_PATH, cat.c_str(), out.c_str(), static_cast<char *>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        struct rusage usage {};
        ::wait4(pid, &status, 0, &usage);
        peak_bytes = usage.ru_maxrss * 1024;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::size_t input() const { return input_; }
    std::size_t output() const
    {
        std::size_t n = 0;
        if (fs::exists(root_ / "out"))
            for (const auto &e : fs::directory_iterator(root_ / "out"))
                n += fs::file_size(e.path());
        return n;
    }

private:
    fs::path root_;
    std::size_t input_ = 0;
};

void run(benchmark::State &state, const Folder &folder, int want_status)
{
    long peak = 0;
    for (auto _ : state) {
        if (folder.run(peak) != want_status) {
            state.SkipWithError("cmdpaths-gen ended with another status");
            return;
        }
    }
    state.counters["input_bytes"] = static_cast<double>(folder.input());
    state.counters["peak_rss_bytes"] = static_cast<double>(peak);
    state.counters["rss_per_input_byte"] = static_cast<double>(peak) / static_cast<double>(folder.input());
}

// `n` entries in one command, each "{attr: i, type: 1, cli: <cli>}", all on
// one line as JSON, or one a line.
std::string entries(int n, bool one_line, const std::string &cli)
{
    std::string s = one_line ? R"({"unit": "aa", "commands": [{"cid": 2, "entries": [)"
                             : "unit: aa\ncommands:\n  - cid: 2\n    entries:\n";
    for (int i = 1; i <= n; ++i) {
        const std::string entry = R"({"attr": )" + std::to_string(i) + R"(, "type": 1, "cli": ")" + cli + "/" +
                                  std::to_string(i) + R"("})";
        s += one_line ? (i > 1 ? ", " : "") + entry : "      - " + entry + "\n";
    }
    return s + (one_line ? "]}]}\n" : "");
}

// A warning each: a cli path without its '@'.
void WarningsOnOneLine(benchmark::State &state)
{
    run(state, Folder(entries(static_cast<int>(state.range(0)), true, "/a")), 0);
}
BENCHMARK(WarningsOnOneLine)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same entries one a line, for comparison.
void WarningsOneALine(benchmark::State &state)
{
    run(state, Folder(entries(static_cast<int>(state.range(0)), false, "/a")), 0);
}
BENCHMARK(WarningsOneALine)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

// An error each: a cli path that begins with neither '/' nor '@'.
void ErrorsOnOneLine(benchmark::State &state)
{
    run(state, Folder(entries(static_cast<int>(state.range(0)), true, "a")), 1);
}
BENCHMARK(ErrorsOnOneLine)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->UseRealTime();

// One entry whose cli path is "/a" repeated to make `range(0)` bytes of
// input, and whose yes path is an alias of it: the compiler's memory per
// byte of input, the output included.
void MemoryOfOneLongPath(benchmark::State &state)
{
    const std::size_t repeat = static_cast<std::size_t>(state.range(0)) / 2;
    std::string cli = "/a@";
    for (std::size_t i = 0; i < repeat; ++i)
        cli += "/a";
    const Folder folder("unit: aa\ncommands:\n  - cid: 2\n    entries:\n      - attr: 1\n        type: 1\n"
                        "        cli: &p " + cli + "\n        yes: *p\n");
    run(state, folder, 0);
    state.counters["output_bytes"] = static_cast<double>(folder.output());
}
BENCHMARK(MemoryOfOneLongPath)->Arg(2 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

// Hostile inputs of `range(0)` bytes: their peak memory per byte of input
// (rss_per_input_byte) is the figure, meant to stay within about 20; each
// run fails, with its messages capped.
void MemoryOfHostileInput(benchmark::State &state, const std::string &head, const std::string &item,
                          const std::string &tail)
{
    std::string unit = head;
    const auto bytes = static_cast<std::size_t>(state.range(0));
    for (std::size_t i = 0; unit.size() < bytes; ++i) {
        unit += item;
        if (item.find('%') != std::string::npos)
            unit.replace(unit.rfind('%'), 1, std::to_string(i));
    }
    run(state, Folder(unit + tail), 1);
}
// A run of '[', which the parser reads ahead before the nesting error.
BENCHMARK_CAPTURE(MemoryOfHostileInput, Brackets, "unit: aa\ncommands: ", "[", "")
    ->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();
// Unknown keys, an error each.
BENCHMARK_CAPTURE(MemoryOfHostileInput, UnknownKeys, "unit: aa\ncommands: []\n", "k%: 1\n", "")
    ->Arg(10 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();
// One-letter items of a list in brackets, an error each: the densest tree.
BENCHMARK_CAPTURE(MemoryOfHostileInput, OneLetterItems, "unit: aa\ncommands:\n  - cid: 1\n    entries: [", "a,",
                  "a]\n")
    ->Arg(10 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
