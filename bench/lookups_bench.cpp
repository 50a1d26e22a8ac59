// SPDX-License-Identifier: Apache-2.0
// Costs of the lookups over a table of the largest shipped size: the path
// getters (exact and fallback hits at the start, middle and end of the
// table, and misses), path assembly, the entry search, enumeration names
// and structured-record collection. The hand-written catalogue has no lookup
// index, so these are the scans; index_bench (scripts/bench) measures the
// shipped lookups through the index.
#include "bench_catalogue.h"
#include "command_list.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

namespace {
const cmd_path_entry *table() { return comp_info_table_def[0].entries; }
const cmd_path_entry &entry(int64_t pos) { return table()[pos]; }

constexpr uint32_t missing_attr = 0x11017fff;
constexpr int32_t no_such_cid = -1;
const std::vector<int64_t> positions = {0, bench_entry_count / 2, bench_entry_count - 1};

// The last of the entries whose cli paths have the longest chain of parents.
int32_t deepest() {
    int32_t best = 0;
    for (int32_t k = 0; k < bench_entry_count; ++k)
        if (table()[k].cli_depth >= table()[best].cli_depth) best = k;
    return best;
}

// The last entry with an enumeration list.
int32_t last_enum() {
    int32_t last = 0;
    for (int32_t k = 0; k < bench_entry_count; ++k)
        if (table()[k].enum_idx) last = k;
    return last;
}

void BM_PathGetExact(benchmark::State &state) {
    const cmd_path_entry &e = entry(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(cmd_path_get(e.cid, e.attr, nullptr));
}
BENCHMARK(BM_PathGetExact)->ArgName("pos")->ArgsProduct({positions});

void BM_PathGetMiss(benchmark::State &state) {
    for (auto _ : state) benchmark::DoNotOptimize(cmd_path_get(2, missing_attr, nullptr));
}
BENCHMARK(BM_PathGetMiss);

void BM_YesPathExact(benchmark::State &state) {
    const cmd_path_entry &e = entry(state.range(0));
    uint32_t key;
    for (auto _ : state) benchmark::DoNotOptimize(cmd_yesPath_get(e.cid, e.attr, &key));
}
BENCHMARK(BM_YesPathExact)->ArgName("pos")->ArgsProduct({positions});

// No entry has the command id: a full exact pass, then the fallback pass.
void BM_YesPathFallback(benchmark::State &state) {
    const cmd_path_entry &e = entry(state.range(0));
    uint32_t key;
    for (auto _ : state) benchmark::DoNotOptimize(cmd_yesPath_get(no_such_cid, e.attr, &key));
}
BENCHMARK(BM_YesPathFallback)->ArgName("pos")->ArgsProduct({positions});

void BM_YesPathMiss(benchmark::State &state) {
    for (auto _ : state) benchmark::DoNotOptimize(cmd_yesPath_get(2, missing_attr, nullptr));
}
BENCHMARK(BM_YesPathMiss);

// Arg 0: a head entry (depth 0); arg 1: the deepest field.
void BM_PathComplete(benchmark::State &state) {
    const int32_t pos = state.range(0) ? deepest() : 0;
    std::vector<char> buf(CMD_PATH_BUF_SIZE);
    for (auto _ : state)
        benchmark::DoNotOptimize(cmd_path_complete(table(), pos, comp_info_table_def[0].path_pool,
                                                   32, 36, 40, buf.data(),
                                                   buf.data() + buf.size()));
    state.counters["depth"] = table()[pos].yes_depth;
}
BENCHMARK(BM_PathComplete)->ArgName("deep")->Arg(0)->Arg(1);

void BM_FindAttrExact(benchmark::State &state) {
    const cmd_path_entry &e = entry(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(cmd_find_attr(0, e.cid, e.attr, nullptr));
}
BENCHMARK(BM_FindAttrExact)->ArgName("pos")->ArgsProduct({positions});

void BM_FindAttrFallback(benchmark::State &state) {
    const cmd_path_entry &e = entry(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(cmd_find_attr(0, no_such_cid, e.attr, nullptr));
}
BENCHMARK(BM_FindAttrFallback)->ArgName("pos")->ArgsProduct({positions});

void BM_FindAttrMiss(benchmark::State &state) {
    const char *err;
    for (auto _ : state) benchmark::DoNotOptimize(cmd_find_attr(0, 2, missing_attr, &err));
}
BENCHMARK(BM_FindAttrMiss);

// Arg: the value; 3 is the list's last item, 99 has no name.
void BM_EnumGet(benchmark::State &state) {
    const cmd_path_entry &e = entry(last_enum());
    const int32_t value = int32_t(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(cmd_enum_get(e.cid, e.attr, value));
}
BENCHMARK(BM_EnumGet)->ArgName("value")->Arg(3)->Arg(99);

// A value for the last field of the deepest command, whose record exists.
void BM_SrAddAttrExisting(benchmark::State &state) {
    std::vector<cmd_sr_cmd> list(CMD_SR_MAX_COMMANDS);
    const cmd_path_entry &e = entry(deepest());
    int32_t out;
    cmd_sr_add_attr(list.data(), e.attr, 0, nullptr, &out);
    uint32_t value = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(cmd_sr_add_attr(list.data(), e.attr, ++value, nullptr, &out));
    cmdpaths_test::release_command_list(list);
}
BENCHMARK(BM_SrAddAttrExisting);

// The first value of that command into an empty list: a slot array and a
// path copy per entry. Only the call is timed, not the release.
void BM_SrAddAttrNew(benchmark::State &state) {
    std::vector<cmd_sr_cmd> list(CMD_SR_MAX_COMMANDS);
    const cmd_path_entry &e = entry(deepest());
    int32_t out;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(cmd_sr_add_attr(list.data(), e.attr, 1, nullptr, &out));
        const auto stop = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
        state.counters["slots"] = list[0].attr_count;
        cmdpaths_test::release_command_list(list);
    }
}
BENCHMARK(BM_SrAddAttrNew)->UseManualTime();
} // namespace
