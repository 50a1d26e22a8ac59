// SPDX-License-Identifier: Apache-2.0
// The catalogue checker over a catalogue whose paths are nothing but '/':
// 64 entries of 39999 each, every one a prefix of the others.
#include <benchmark/benchmark.h>

#include "catalogue_check.h"
#include "cmd_paths.h"

namespace {

void CheckSlashOnlyPaths(benchmark::State &state)
{
    const cmdpaths::check::CatalogueView view{comp_info_table_def, component_idx_2_name, last_component_idx, {}};
    cmdpaths::check::Report report;
    for (auto _ : state) {
        report = cmdpaths::check::check_catalogue(view);
        benchmark::DoNotOptimize(report);
    }
    state.counters["pool_bytes"] = static_cast<double>(report.stats.pool_bytes);
    state.counters["pool_optimum"] = static_cast<double>(report.stats.pool_optimum);
}
BENCHMARK(CheckSlashOnlyPaths)->Unit(benchmark::kMillisecond);

} // namespace
