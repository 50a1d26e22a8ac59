/* SPDX-License-Identifier: Apache-2.0 */
/* A library as releases before the protected tables exported its data:
 * plain definitions, which a host's own extern declarations copy at link
 * time. The host then runs against a current release. */
#include "cmd_paths_types.h"

const comp_info_def comp_info_table_def[] = {{0, 0, 0, 0, 0, 0, 0}};
const char *const component_idx_2_name[] = {"zero"};
const int32_t last_component_idx = 1;
int32_t cmd_comp_index = 0;
int32_t cmd_exact_path_found = 0;
const cmd_info_item grow_unit_command_info_table[] = {{0, 0}};

int32_t find_comp_name_from_index(int32_t comp_num, char *buf, uint32_t size) {
    (void)comp_num;
    (void)buf;
    (void)size;
    return 0;
}

const char *cmd_path_get(int32_t cid, uint32_t attr, uint8_t *is_key) {
    (void)cid;
    (void)attr;
    (void)is_key;
    return "legacy";
}
