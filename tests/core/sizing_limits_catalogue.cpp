// SPDX-License-Identifier: Apache-2.0
// The largest catalogue that sizes: 9999 descriptors, the first with a table
// of 99999 entries, the last with one entry, the rest without tables. The
// entries share one tail; only their number of entries matters here.
#include "cmd_paths.h"
#include "fixture_tables.h"

namespace {
constexpr int component_count = 9999;

constexpr char pool[] = "^/@/show/interface/counters";
constexpr auto largest_entries = fixture::one_command<99999>(0x11010001);
constexpr auto last_entries = fixture::one_command<1>(0x11FF0001);
constexpr fixture::FillerNames<component_count + 1> names;
} // namespace

extern "C" {
FIXTURE_INFO_TABLE(u00001);
FIXTURE_INFO_TABLE(u09999);
}

namespace {
constexpr comp_info_def descriptor(int index) {
    switch (index) {
    case 0: return fixture::unit(1, largest_entries.data(), u00001_command_info_table, pool);
    case component_count - 1:
        return fixture::unit(component_count, last_entries.data(), u09999_command_info_table, pool);
    case component_count: return {};
    default: return fixture::absent_unit(index + 1);
    }
}
constexpr const char *name(int number) { return number == 0 ? "zero" : names.name(number); }
} // namespace

extern "C" {
constexpr int32_t last_component_idx = component_count + 1;
constexpr const char *component_idx_2_name[] = {FIXTURE_REPEAT_10000(name, 0)};
constexpr comp_info_def comp_info_table_def[] = {FIXTURE_REPEAT_10000(descriptor, 0)};
static_assert(sizeof comp_info_table_def / sizeof *comp_info_table_def == component_count + 1);
}
