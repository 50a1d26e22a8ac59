// SPDX-License-Identifier: Apache-2.0
// The reader of library files over the shipped-shape libraries at 1 and 8
// times the shipped table sizes: the file read and its tables copied, then
// the checker over what was read, as `cmdpaths diff` runs both per library.
#include <benchmark/benchmark.h>

#include "catalogue_check.h"
#include "catalogue_file.h"

namespace {

void BM_ReadLibraryFile(benchmark::State &state, const char *library)
{
    for (auto _ : state) {
        auto file = cmdpaths::reader::CatalogueFile::read(library);
        benchmark::DoNotOptimize(file.view().descriptors);
    }
}

void BM_ReadAndCheck(benchmark::State &state, const char *library)
{
    for (auto _ : state) {
        auto file = cmdpaths::reader::CatalogueFile::read(library);
        benchmark::DoNotOptimize(cmdpaths::check::check_catalogue(file.view()).stats.entries);
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_ReadLibraryFile, shipped_x1, SHIPPED_X1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadLibraryFile, shipped_x8, SHIPPED_X8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadAndCheck, shipped_x1, SHIPPED_X1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadAndCheck, shipped_x8, SHIPPED_X8)->Unit(benchmark::kMillisecond);
