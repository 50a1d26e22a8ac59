/* SPDX-License-Identifier: Apache-2.0 */
/* A constructor that would leave three marks if the library were loaded:
 * a file, a line on standard output, and a run that never ends. */
#include <stdio.h>

__attribute__((constructor)) static void leave_marks(void)
{
    FILE *mark = fopen(CONSTRUCTOR_MARK, "w");
    if (mark)
        fclose(mark);
    puts("the constructor ran");
    fflush(stdout);
    for (;;) {
    }
}
