// SPDX-License-Identifier: Apache-2.0
// A registry of three units whose second table has its terminator at
// position 100000, one beyond the reach of the sizing. The entries share
// one tail; only their number matters here.
#include "cmd_paths.h"
#include "fixture_tables.h"

namespace {
constexpr char pool[] = "^/@/show/interface/counters";
constexpr auto first_entries = fixture::one_command<1>(0x11010001);
constexpr auto too_long_entries = fixture::one_command<100000>(0x11020001);
constexpr auto third_entries = fixture::one_command<1>(0x11030001);
} // namespace

extern "C" {
FIXTURE_INFO_TABLE(first);
FIXTURE_INFO_TABLE(second);
FIXTURE_INFO_TABLE(third);

constexpr int32_t last_component_idx = 4;
constexpr const char *component_idx_2_name[] = {"zero", "first", "second", "third"};
constexpr comp_info_def comp_info_table_def[] = {
    fixture::unit(1, first_entries.data(), first_command_info_table, pool),
    fixture::unit(2, too_long_entries.data(), second_command_info_table, pool),
    fixture::unit(3, third_entries.data(), third_command_info_table, pool),
    {}};
}
