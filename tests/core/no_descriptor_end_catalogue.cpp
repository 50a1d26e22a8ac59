// SPDX-License-Identifier: Apache-2.0
// A registry whose terminator stands at position 10000, one beyond the
// reach of the sizing: 10000 descriptors, none with tables.
#include "cmd_paths.h"
#include "fixture_tables.h"

namespace {
constexpr int component_count = 10000;
constexpr fixture::FillerNames<component_count + 1> names;

constexpr comp_info_def descriptor(int index) {
    if (index == component_count) return {};
    return fixture::absent_unit(index + 1);
}
constexpr const char *name(int number) { return number == 0 ? "zero" : names.name(number); }
} // namespace

extern "C" {
constexpr int32_t last_component_idx = component_count + 1;
constexpr const char *component_idx_2_name[] = {FIXTURE_REPEAT_10000(name, 0), name(10000)};
constexpr comp_info_def comp_info_table_def[] = {FIXTURE_REPEAT_10000(descriptor, 0),
                                                 descriptor(10000)};
static_assert(sizeof comp_info_table_def / sizeof *comp_info_table_def == component_count + 1);
}
