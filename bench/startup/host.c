/* SPDX-License-Identifier: Apache-2.0 */
/* A C host of libcmdpaths as a daemon starts: it loads the library and
 * reads one exported value. With the argument "dirty" it also prints the
 * private dirty memory of the library's mappings (kB, /proc/self/smaps)
 * right after the load and again after a first lookup. */
#define _GNU_SOURCE
#include "cmd_paths.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The kB of Private_Dirty over the mappings of the file `path`. */
static long private_dirty_kb(const char *path) {
    FILE *f = fopen("/proc/self/smaps", "r");
    if (!f) return -1;
    char line[PATH_MAX + 128];
    int mine = 0;
    long kb = 0;
    while (fgets(line, sizeof line, f)) {
        unsigned long lo, hi;
        char name[PATH_MAX] = "";
        long n;
        if (sscanf(line, "%lx-%lx %*s %*s %*s %*s %4095s", &lo, &hi, name) >= 2)
            mine = strcmp(name, path) == 0;
        else if (mine && sscanf(line, "Private_Dirty: %ld kB", &n) == 1)
            kb += n;
    }
    fclose(f);
    return kb;
}

int main(int argc, char **argv) {
    printf("%d\n", (int)last_component_idx);
    if (argc < 2 || strcmp(argv[1], "dirty") != 0) return 0;
    Dl_info info;
    char path[PATH_MAX];
    if (!dladdr(&last_component_idx, &info) || !realpath(info.dli_fname, path)) return 1;
    const long at_load = private_dirty_kb(path);
    for (int32_t c = 0; comp_info_table_def[c].comp_num != 0; ++c) {
        const cmd_path_entry *t = comp_info_table_def[c].entries;
        if (t && t[0].entry_num != 0) {
            cmd_path_get_from_entry(c, 0);
            break;
        }
    }
    printf("%s private dirty: %ld kB at load, %ld kB after a lookup\n", path, at_load,
           private_dirty_kb(path));
    return 0;
}
