// SPDX-License-Identifier: Apache-2.0
// The reader of library files over the shipped-shape libraries at 1 and 8
// times the shipped table sizes: the file read and its tables copied, then
// the checker over what was read, as `cmdpaths diff` runs both per library;
// and both over the hostile shapes of the reader's tests, at the sizes that
// the tests take them (refused or answered, each in bounded time).
#include <benchmark/benchmark.h>

#include "catalogue_check.h"
#include "catalogue_file.h"
#include "shapes.h"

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

void BM_HostileShape(benchmark::State &state, std::string (*make)())
{
    const std::string bytes = make();
    for (auto _ : state) {
        try {
            auto file = cmdpaths::reader::CatalogueFile::from_bytes(std::vector<unsigned char>(bytes.begin(), bytes.end()));
            benchmark::DoNotOptimize(cmdpaths::check::check_catalogue(file.view()).stats.entries);
        } catch (const cmdpaths::reader::ReadError &) {
        }
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_ReadLibraryFile, shipped_x1, SHIPPED_X1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadLibraryFile, shipped_x8, SHIPPED_X8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadAndCheck, shipped_x1, SHIPPED_X1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadAndCheck, shipped_x8, SHIPPED_X8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileShape, null_names_2M, +[] { return shapes::null_names(2000000); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileShape, shared_tables_1000x1600, +[] { return shapes::shared_tables(1000, 1600); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileShape, aliased_sections_1800, +[] { return shapes::aliased_sections(1800, 571 * 1024); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileShape, relr_over_padding, +[] { return shapes::relr_over_padding(1 << 20, 90000); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileShape, zero_run_9999x800x40000, +[] { return shapes::zero_run(9999, 800, 40000); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileShape, zero_run_1x100000x40000, +[] { return shapes::zero_run(1, 100000, 40000); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileShape, far_relocations_300000, +[] { return shapes::far_relocations(300000); })
    ->Unit(benchmark::kMillisecond);
