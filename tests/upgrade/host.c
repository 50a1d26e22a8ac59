/* SPDX-License-Identifier: Apache-2.0 */
/* A host program of the library, built as a toolchain builds by default
 * (`cc host.c -lcmdpaths`, a PIE) or in another way that the test names. It
 * prints what it reads
 * from the exported data and what the lookups answer, so that two builds of
 * it can be compared against one library.
 *
 * With OWN_EXTERNS it bypasses the header and declares the data itself;
 * with FIND_ONLY as well, its first call is the reverse lookup, which reads
 * the tables through an index of its own. */
#include <stdio.h>

#ifdef OWN_EXTERNS
#include "cmd_paths_types.h"
extern const comp_info_def comp_info_table_def[];
extern const char *const component_idx_2_name[];
extern const int32_t last_component_idx;
extern int32_t cmd_comp_index;
extern int32_t cmd_exact_path_found;
extern const cmd_info_item grow_unit_command_info_table[];
const char *cmd_path_get(int32_t cid, uint32_t attr, uint8_t *is_key);
int32_t find_comp_name_from_index(int32_t comp_num, char *buf, uint32_t size);
int32_t cmdpaths_find_path(int32_t kind, const char *path, uint32_t *cursor, int32_t *comp_idx,
                           int32_t *entry_idx);
#else
#include "cmd_paths.h"
CMD_PATHS_DATA extern const cmd_info_item grow_unit_command_info_table[];
#endif

int main(void) {
#ifdef FIND_ONLY
    uint32_t cursor = 0;
    int32_t comp_idx = -1, entry_idx = -1;
    const int32_t found = cmdpaths_find_path(3, "/@/show/grow/one", &cursor, &comp_idx, &entry_idx);
    printf("/@/show/grow/one: %d at %d/%d\n", (int)found, (int)comp_idx, (int)entry_idx);
    fflush(stdout); /* an answer shows, also when a later call is refused */
#endif
    /* A call first, as most hosts make one before they read the tables: a
     * library that refuses this host does it here, before any answer. */
    char name[8] = "";
    find_comp_name_from_index(0, name, sizeof name - 1);
    printf("placeholder %s\n", name);

    int32_t n = 0;
    while (comp_info_table_def[n].comp_num != 0) ++n;
    printf("descriptors %d, names %d, last name %s\n", (int)n, (int)last_component_idx,
           component_idx_2_name[last_component_idx - 1]);
    printf("grow_unit's table reached through its descriptor: %s\n",
           comp_info_table_def[3].info_table == grow_unit_command_info_table ? "yes" : "no");
    for (const cmd_info_item *it = grow_unit_command_info_table; it->first_seq != 0; ++it)
        printf("block of cid %d at %u\n", (int)it->cid, (unsigned)it->first_seq);

    /* A write of the host that the library must see: a 0xFF id resolves to
     * component 0 (out of range) at first, then to grow_unit. */
    printf("0xff id, no current component: %s\n", cmd_path_get(2, 0x30ff0001u, NULL));
    cmd_comp_index = 4;
    printf("0xff id, current component 4: %s\n", cmd_path_get(2, 0x30ff0001u, NULL));

    uint8_t key = 9;
    const char *path = cmd_path_get(2, 0x30040001u, &key);
    printf("cid 2 attr 1: %s key %d exact %d\n", path, key, (int)cmd_exact_path_found);
    path = cmd_path_get(7, 0x11040002u, NULL);
    printf("cid 7 attr 2: %s exact %d\n", path, (int)cmd_exact_path_found);
    return 0;
}
