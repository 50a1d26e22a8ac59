/* SPDX-License-Identifier: Apache-2.0 */
/* Names the components of the catalogue that libcmdpaths carries. */
#include <cmdpaths/cmd_paths.h>

#include <stdio.h>

int main(void)
{
    char name[64];
    int32_t named = 0;
    for (int32_t n = 1; n < last_component_idx; ++n)
        named += find_comp_name_from_index(n, name, sizeof name);
    printf("%d of %d components named\n", named, last_component_idx - 1);
    return named == last_component_idx - 1 ? 0 : 1;
}
