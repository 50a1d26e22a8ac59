/* SPDX-License-Identifier: Apache-2.0 */
/* A host of the fan_paths library: names a component, looks up a cli path,
 * an output field's readonly path and an enumeration name, and goes back
 * from that readonly path to the attribute behind it. */
#include <cmdpaths/cmd_paths.h>

#include <stdio.h>

int main(void)
{
    int32_t num = -1;
    uint8_t is_key = 0;
    uint32_t key = 0;
    if (find_comp_index_from_name("psu_monitor", 0, &num) != 1)
        return 1;
    printf("psu_monitor is component %d\n", num);
    printf("fan speed: %s\n", cmd_path_get(1, 0x02020001u, &is_key));
    printf("speed 2: %s\n", cmd_enum_get(1, 0x02020001u, 2));
    const char *ro = cmd_xmlpath_get(2, 0x30030001u, &key, 2);
    printf("psu watts: %s\n", ro ? ro : "(none)");

    /* From a path back to its entries: kind 2 is the readonly path. */
    uint32_t cursor = 0;
    int32_t comp_idx, entry_idx;
    while (cmdpaths_find_path(2, "/__readonly__/TABLE_psu/ROW_psu/watts", &cursor, &comp_idx, &entry_idx)) {
        const cmd_path_entry *e = &comp_info_table_def[comp_idx].entries[entry_idx];
        printf("watts is cid %d attr 0x%08x of component %d\n", e->cid, e->attr, comp_idx + 1);
    }
    return 0;
}
