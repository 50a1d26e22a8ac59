/* SPDX-License-Identifier: Apache-2.0 */
/* A host that includes the header for its types and prototypes, does not
 * link the library and loads it with dlopen(): it links only because
 * CMD_PATHS_DLOPEN leaves the header's reference into the library out. */
#define CMD_PATHS_DLOPEN
#include "cmd_paths.h"

#include <dlfcn.h>
#include <stdio.h>

int main(int argc, char **argv) {
    void *lib;
    int32_t (*sizing)(void);
    int32_t (*from_name)(const char *, int32_t, int32_t *);
    const char *const *names;
    const int32_t *comp_index;
    int32_t number = -1;

    if (argc != 2) return 2;
    lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        printf("cannot load %s: %s\n", argv[1], dlerror());
        return 1;
    }
    *(void **)&sizing = dlsym(lib, "cmd_paths_table_sizing");
    *(void **)&from_name = dlsym(lib, "find_comp_index_from_name");
    names = (const char *const *)dlsym(lib, "component_idx_2_name");
    comp_index = (const int32_t *)dlsym(lib, "cmd_comp_index");
    if (!sizing || !from_name || !names || sizing() != 1) {
        printf("the library's functions and names are not usable\n");
        return 1;
    }
    /* As loaded, cmd_comp_index names no component. */
    if (!comp_index || *comp_index != 0) {
        printf("cmd_comp_index does not start at 0\n");
        return 1;
    }
    if (from_name(names[1], 0, &number) != 1 || number != 1) {
        printf("component %s is number %d, not 1\n", names[1], number);
        return 1;
    }
    /* Not closed: the library keeps its blocks for the life of the process. */
    return 0;
}
