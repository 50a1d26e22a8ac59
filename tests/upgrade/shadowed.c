/* SPDX-License-Identifier: Apache-2.0 */
/* A program that defines one of the library's exported objects itself
 * (SHADOWED names it) and exports its symbols, as programs that load
 * plugins do: its definition comes first in the loader's search order, so
 * the library would read or write the program's object in place of its own.
 * The library must end it at its first call, before any answer. */
#include <stdio.h>

#include "cmd_paths_types.h"

#define CASE(name) (SHADOWED == CASE_##name)
#define CASE_comp_info_table_def 1
#define CASE_component_idx_2_name 2
#define CASE_last_component_idx 3
#define CASE_cmd_comp_index 4
#define CASE_cmd_exact_path_found 5
#define CASE_first_unit_command_info_table 6
#define CASE_last_unit_command_info_table 7

#if CASE(comp_info_table_def)
const comp_info_def comp_info_table_def[] = {{0, 0, 0, 0, 0, 0, 0}};
#elif CASE(component_idx_2_name)
const char *const component_idx_2_name[] = {"zero"};
#elif CASE(last_component_idx)
const int32_t last_component_idx = 1;
#elif CASE(cmd_comp_index)
int32_t cmd_comp_index = 0;
#elif CASE(cmd_exact_path_found)
int32_t cmd_exact_path_found = 0;
#elif CASE(first_unit_command_info_table)
const cmd_info_item first_unit_command_info_table[] = {{0, 0}};
#elif CASE(last_unit_command_info_table)
const cmd_info_item last_unit_command_info_table[] = {{0, 0}};
#else
#error "SHADOWED names no exported object"
#endif

int32_t cmdpaths_find_path(int32_t kind, const char *path, uint32_t *cursor, int32_t *comp_idx,
                           int32_t *entry_idx);

int main(void) {
    uint32_t cursor = 0;
    int32_t comp_idx = -1, entry_idx = -1;
    printf("answered %d\n", (int)cmdpaths_find_path(3, "/x", &cursor, &comp_idx, &entry_idx));
    return 0;
}
