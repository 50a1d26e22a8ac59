// A small hand-written catalogue: one absent component, one empty unit and
// one populated unit.
#include "cmd_paths.h"

namespace {
constexpr cmd_enum_item empty_enum_table[] = {{0, 0}, {0, 0}};
constexpr char empty_enum_pool[] = "^dummy";
// With only the terminator, sizing records -1 as the highest index, so even index 0 fails the
// bounds check.
constexpr cmd_path_entry empty_entries[] = {{}};
constexpr char empty_path_pool[] = "^/dummy";
constexpr cmd_foreign_ref empty_foreign_index[] = {{0, 0, 0, 0}};

// Item 0 is filler, since enum_idx 0 means no list; from item 1, value 0 names offset 1 (down) and
// 1 names offset 6 (up).
constexpr cmd_enum_item demo_enum_table[] = {{0, 0}, {0, 1}, {1, 6}, {0, 0}};
constexpr char demo_enum_pool[] = "^down\0up";
constexpr cmd_path_entry demo_entries[] = {
    {1, 0x11030001, 2, 1, 0, 0, 0, CMD_ENTRY_HEAD | CMD_ENTRY_MARK, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {2, 0x02030002, 2, 20, 2, 0, 1, CMD_ENTRY_MARK, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {}};
// Offset 0 means no path, so the caret keeps real text from starting there.
constexpr char demo_path_pool[] = "^/@/show/demo/state\0/__readonly__/state";
constexpr cmd_foreign_ref demo_foreign_index[] = {{0, 0, 0, 0}};
} // namespace

extern "C" {
// Without a prior extern declaration, the constexpr definitions would have internal linkage.
CMD_PATHS_API extern const cmd_info_item demo_empty_command_info_table[];
CMD_PATHS_API extern const cmd_info_item demo_command_info_table[];
constexpr cmd_info_item demo_empty_command_info_table[] = {{0, 0}};
constexpr cmd_info_item demo_command_info_table[] = {{0, 0}};

constexpr int32_t last_component_idx = 4;
constexpr const char *component_idx_2_name[] = {"zero", "demo_absent", "demo_empty", "demo"};
// Component n must sit at index n - 1, and comp_num 0 ends the table.
constexpr comp_info_def comp_info_table_def[] = {
    {1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {2, empty_entries, demo_empty_command_info_table, empty_path_pool, empty_enum_table,
     empty_enum_pool, empty_foreign_index},
    {3, demo_entries, demo_command_info_table, demo_path_pool, demo_enum_table, demo_enum_pool,
     demo_foreign_index},
    {}};
}
