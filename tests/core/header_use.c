/* SPDX-License-Identifier: Apache-2.0 */
/* A host program of libcmdpaths written in C: it walks the exported
 * registry and one entry table through the public header and calls the
 * lookups. It is built both as C11 and as C++ and run against the shared
 * library, whatever catalogue that library carries. */
#include "cmd_paths.h"

#include <stdio.h>
#include <string.h>

static int failures;

/* Records a failure and carries on, so one run reports every check that fails; main turns the
   count into the exit status. */
static void check(int ok, const char *what) {
    if (!ok) {
        printf("failed: %s\n", what);
        ++failures;
    }
}

int main(void) {
    int32_t count = 0;
    const comp_info_def *populated = NULL;
    int32_t populated_idx = -1;
    char name[64];
    char buf[CMD_PATH_BUF_SIZE];
    cmd_sr_cmd list[2];
    cmd_sr_attr slot;
    cmd_enum_item item;
    cmd_foreign_ref ref;
    cmd_info_item info;
    path_ref ref_words;

    while (comp_info_table_def[count].comp_num != 0) {
        check(comp_info_table_def[count].comp_num == count + 1, "descriptor numbers");
        /* Takes the first unit with at least one real entry. The pointer is tested before
           entries[0] is read, because a unit may have no table; a table that starts with its
           terminator is passed over too. */
        if (!populated && comp_info_table_def[count].entries &&
            comp_info_table_def[count].entries[0].entry_num != 0) {
            populated = &comp_info_table_def[count];
            populated_idx = count;
        }
        ++count;
    }
    /* Component numbers run from 1 to count, while the name list also holds number 0: 300
       descriptors need a last_component_idx of 301. */
    check(last_component_idx == count + 1, "one name per descriptor and the placeholder");
    check(cmd_paths_table_sizing() == 1, "sizing");
    check(find_comp_name_from_index(count, name, sizeof name) == 1, "name of the last number");
    {
        /* Starts at -1, which is no component number, so a lookup that returns 1 without storing
           anything fails the check. */
        int32_t number = -1;
        check(find_comp_index_from_name(name, 0, &number) == 1 && number == count,
              "number of the last name");
    }

    if (populated) {
        const cmd_path_entry *e = &populated->entries[0];
        const char *path = cmd_path_complete(populated->entries, 0, populated->path_pool, 12, 16,
                                             20, buf, buf + sizeof buf);
        /* The path is placed against the end of buf and so starts somewhere inside it: a path of 5
           characters starts 6 bytes before the end, with its zero byte last. */
        check(path != NULL && buf[sizeof buf - 1] == '\0' &&
                  path + strlen(path) == buf + sizeof buf - 1,
              "cli path of the first entry ends on the last byte");
        check(e->cli_off != 0 && (e->flags & CMD_ENTRY_HEAD) != 0, "first entry is a head entry");
        check(cmd_paths_check_bounds(populated_idx, 0, NULL) == 1, "bounds of the first entry");
        path = cmd_path_get_from_entry(populated_idx, 0);
        /* The expected path is built again in buf; the getter was never given buf, so this cannot
           overwrite its result. */
        check(path != NULL && strcmp(path, cmd_path_complete(populated->entries, 0,
                                                             populated->path_pool, 12, 16, 20,
                                                             buf, buf + sizeof buf)) == 0,
              "entry getter");
    }

    memset(list, 0, sizeof list);
    memset(&slot, 0, sizeof slot);
    item.value = 0;
    item.name_off = 0;
    ref.seq = 0;
    ref.attr = 0;
    ref.cid = 0;
    ref.at_entry = 0;
    info.cid = 0;
    info.first_seq = 0;
    ref_words.off = 0;
    ref_words.depth = 0;
    ref_words.parent = 0;
    list[0].attrs = &slot;
    check(list[1].head_attr == 0 && item.name_off == 0 && ref.at_entry == 0 &&
              info.first_seq == 0 && ref_words.off == 0 && slot.path == NULL,
          "records");
    check(CMD_SR_MAX_COMMANDS == 500 && CMD_SR_MAX_ATTRS == 256, "record limits");
    /* This stands after the lookups above, so it also shows that none of them left a value behind
       here. */
    check(cmd_comp_index == 0 && cmd_exact_path_found == 0, "host variables start at 0");

    if (failures == 0) printf("ok: %d components\n", (int)count);
    return failures != 0;
}
