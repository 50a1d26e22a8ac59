// The largest catalogue that sizes: 9999 descriptors, the first with a table
// of 99999 entries, the last with one entry, the rest without tables. The
// entries share one tail; only their number of entries matters here.
#include <array>

#include "cmd_paths.h"
#include "fixture_tables.h"

namespace {
constexpr int component_count = 9999;
constexpr int largest_table = 99999;

constexpr char pool[] = "^/@/show/interface/counters";
constexpr cmd_enum_item no_enum_table[] = {{0, 0}, {0, 0}};
constexpr char no_enum_pool[] = "^dummy";
constexpr cmd_foreign_ref no_foreign_index[] = {{0, 0, 0, 0}};

constexpr auto make_largest() {
    std::array<cmd_path_entry, largest_table + 1> t{};
    for (int k = 0; k < largest_table; ++k)
        t[size_t(k)] = {k + 1, 0x11010001, 2, 1, 0, 0, 0, k == 0 ? CMD_ENTRY_HEAD : 0u,
                        0, 0, 0, 0, 0, 0, 0, 0, 0};
    return t;
}
constexpr auto largest_entries = make_largest();
constexpr cmd_path_entry last_entries[] = {
    {1, 0x11FF0001, 2, 1, 0, 0, 0, CMD_ENTRY_HEAD, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}};
constexpr fixture::FillerNames<component_count + 1> names;
} // namespace

extern "C" {
CMD_PATHS_API extern const cmd_info_item u00001_command_info_table[];
CMD_PATHS_API extern const cmd_info_item u09999_command_info_table[];
constexpr cmd_info_item u00001_command_info_table[] = {{0, 0}};
constexpr cmd_info_item u09999_command_info_table[] = {{0, 0}};
}

namespace {
constexpr comp_info_def descriptor(int index) {
    switch (index) {
    case 0:
        return {1, largest_entries.data(), u00001_command_info_table, pool, no_enum_table,
                no_enum_pool, no_foreign_index};
    case component_count - 1:
        return {component_count, last_entries, u09999_command_info_table, pool, no_enum_table,
                no_enum_pool, no_foreign_index};
    case component_count: return {};
    default: return {index + 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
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
