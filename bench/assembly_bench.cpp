// SPDX-License-Identifier: Apache-2.0
// The path assembly of release 0.2.0 against the current one, with and
// without the catalogue's aid, over catalogues of the shipped shape at 1 and
// 8 times its size: every path of every kind through cmd_path_complete,
// every entry's cli path through cmd_path_get_from_entry, and a memcpy of
// the same bytes as the floor. Every build must give every path alike, byte
// for byte, or the program stops before it measures.
//
// Arguments: the Google Benchmark flags, then <build>:<scale>=<library>, as
// bench/CMakeLists.txt writes them into assembly_bench_libraries.txt.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "lookup_library.h"

namespace {
using index_test::LookupLibrary;

constexpr uint32_t off_pos[] = {12, 32, 44, 56}; // cli, yes, no, readonly
const char *const kind_names[] = {"KindCli", "KindYes", "KindNo", "KindReadonly"};

struct Path {
    const cmd_path_entry *table;
    const char *pool;
    int32_t comp, entry;
    uint32_t off_pos;
};

struct Build {
    std::string name; // <build>:<scale>
    LookupLibrary lib;
    std::vector<Path> paths, cli;
    std::vector<Path> kinds[4];     // `paths` of each kind
    std::vector<std::string> texts; // of `paths`, as this build assembles them
};

char buffer[CMD_PATH_BUF_SIZE];

const char *complete(const Build &b, const Path &p) {
    return b.lib.path_complete(p.table, p.entry, p.pool, p.off_pos, p.off_pos + 4, p.off_pos + 8, buffer,
                               buffer + sizeof buffer);
}

Build load(const std::string &name, const char *path) {
    Build b{name, index_test::load_library(path), {}, {}, {}, {}};
    for (int32_t c = 0; b.lib.descriptors[c].comp_num != 0; ++c) {
        const comp_info_def &d = b.lib.descriptors[c];
        if (!d.entries) continue;
        for (int32_t e = 0; d.entries[e].entry_num != 0; ++e)
            for (std::size_t k = 0; k < 4; ++k) {
                const uint32_t o = off_pos[k];
                uint32_t off;
                std::memcpy(&off, reinterpret_cast<const char *>(&d.entries[e]) + o, sizeof off);
                if (off == 0) continue;
                b.paths.push_back({d.entries, d.path_pool, c, e, o});
                b.kinds[k].push_back(b.paths.back());
                if (o == off_pos[0]) b.cli.push_back(b.paths.back());
            }
    }
    for (const Path &p : b.paths) b.texts.emplace_back(complete(b, p));
    return b;
}

void every_path(benchmark::State &state, const Build *b, const std::vector<Path> *paths) {
    for (auto _ : state)
        for (const Path &p : *paths) benchmark::DoNotOptimize(complete(*b, p));
    state.counters["per_path_ns"] = benchmark::Counter(double(paths->size()),
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

void every_entry(benchmark::State &state, const Build *b) {
    for (auto _ : state)
        for (const Path &p : b->cli) benchmark::DoNotOptimize(b->lib.path_get_from_entry(p.comp, p.entry));
    state.counters["per_path_ns"] = benchmark::Counter(double(b->cli.size()),
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

// The same bytes copied whole to the end of the buffer, as an assembly
// places them: the floor of any assembly.
void memcpy_floor(benchmark::State &state, const std::vector<std::string> *texts) {
    for (auto _ : state)
        for (const std::string &t : *texts) {
            char *to = buffer + sizeof buffer - t.size() - 1;
            std::memcpy(to, t.c_str(), t.size() + 1);
            benchmark::DoNotOptimize(to);
            benchmark::ClobberMemory();
        }
    state.counters["per_path_ns"] = benchmark::Counter(double(texts->size()),
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    static std::vector<Build> builds;
    builds.reserve(std::size_t(argc));
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto eq = arg.find('=');
        if (eq == std::string::npos) {
            std::fprintf(stderr, "usage: %s [benchmark flags] BUILD:SCALE=LIBRARY...\n", argv[0]);
            return 2;
        }
        builds.push_back(load(arg.substr(0, eq), arg.c_str() + eq + 1));
    }
    // Every build of a scale against the first one of it, path by path.
    static std::map<std::string, std::vector<std::string>> cli_texts, kind_texts[4];
    std::map<std::string, const Build *> first;
    for (const Build &b : builds) {
        const std::string scale = b.name.substr(b.name.find(':') + 1);
        const Build *&ref = first[scale];
        if (!ref) {
            ref = &b;
            for (std::size_t i = 0; i < b.paths.size(); ++i) {
                for (std::size_t k = 0; k < 4; ++k)
                    if (b.paths[i].off_pos == off_pos[k]) kind_texts[k]["x" + scale].push_back(b.texts[i]);
                if (b.paths[i].off_pos == off_pos[0]) cli_texts["x" + scale].push_back(b.texts[i]);
            }
            continue;
        }
        if (b.texts != ref->texts) {
            std::fprintf(stderr, "%s and %s assemble different paths\n", b.name.c_str(), ref->name.c_str());
            return 1;
        }
    }
    for (const Build &b : builds) {
        benchmark::RegisterBenchmark(("EveryPath/" + b.name).c_str(), every_path, &b, &b.paths);
        for (std::size_t k = 0; k < 4; ++k)
            benchmark::RegisterBenchmark((kind_names[k] + ("/" + b.name)).c_str(), every_path, &b, &b.kinds[k]);
        benchmark::RegisterBenchmark(("EveryEntry/" + b.name).c_str(), every_entry, &b);
    }
    for (const auto &[scale, b] : first) {
        benchmark::RegisterBenchmark(("EveryPath/memcpy:" + scale).c_str(), memcpy_floor, &b->texts);
        benchmark::RegisterBenchmark(("EveryEntry/memcpy:" + scale).c_str(), memcpy_floor, &cli_texts["x" + scale]);
        for (std::size_t k = 0; k < 4; ++k)
            benchmark::RegisterBenchmark((kind_names[k] + ("/memcpy:" + scale)).c_str(), memcpy_floor,
                                         &kind_texts[k]["x" + scale]);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
