// A registry of three units whose second table has its terminator at
// position 100000, one beyond the reach of the sizing. The entries share
// one tail; only their number matters here.
#include <array>

#include "cmd_paths.h"

namespace {
constexpr int too_long = 100000;

constexpr char pool[] = "^/@/show/interface/counters";
constexpr cmd_enum_item no_enum_table[] = {{0, 0}, {0, 0}};
constexpr char no_enum_pool[] = "^dummy";
constexpr cmd_foreign_ref no_foreign_index[] = {{0, 0, 0, 0}};

constexpr cmd_path_entry first_entries[] = {
    {1, 0x11010001, 2, 1, 0, 0, 0, CMD_ENTRY_HEAD, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}};
constexpr auto make_too_long() {
    std::array<cmd_path_entry, too_long + 1> t{};
    for (int k = 0; k < too_long; ++k)
        t[size_t(k)] = {k + 1, 0x11020001, 2, 1, 0, 0, 0, k == 0 ? CMD_ENTRY_HEAD : 0u,
                        0, 0, 0, 0, 0, 0, 0, 0, 0};
    return t;
}
constexpr auto too_long_entries = make_too_long();
constexpr cmd_path_entry third_entries[] = {
    {1, 0x11030001, 2, 1, 0, 0, 0, CMD_ENTRY_HEAD, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}};
} // namespace

extern "C" {
CMD_PATHS_API extern const cmd_info_item first_command_info_table[];
CMD_PATHS_API extern const cmd_info_item second_command_info_table[];
CMD_PATHS_API extern const cmd_info_item third_command_info_table[];
constexpr cmd_info_item first_command_info_table[] = {{0, 0}};
constexpr cmd_info_item second_command_info_table[] = {{0, 0}};
constexpr cmd_info_item third_command_info_table[] = {{0, 0}};

constexpr int32_t last_component_idx = 4;
constexpr const char *component_idx_2_name[] = {"zero", "first", "second", "third"};
constexpr comp_info_def comp_info_table_def[] = {
    {1, first_entries, first_command_info_table, pool, no_enum_table, no_enum_pool,
     no_foreign_index},
    {2, too_long_entries.data(), second_command_info_table, pool, no_enum_table, no_enum_pool,
     no_foreign_index},
    {3, third_entries, third_command_info_table, pool, no_enum_table, no_enum_pool,
     no_foreign_index},
    {}};
}
