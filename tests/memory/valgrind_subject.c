/* SPDX-License-Identifier: Apache-2.0 */
/* The programs that the self-test of valgrind_check.sh runs, by their first
 * argument: clean; abort; missing-exit (exits 127); leak (loses a block);
 * invalid (reads past a block); components (lists two components, as the
 * cmdpaths tool does); keep BYTES... (keeps a block of each size to the
 * end, still reachable). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void *kept[3];

int main(int argc, char **argv) {
    const char *what = argc > 1 ? argv[1] : "";
    if (strcmp(what, "clean") == 0) return 0;
    if (strcmp(what, "abort") == 0) abort();
    if (strcmp(what, "missing-exit") == 0) return 127;
    if (strcmp(what, "leak") == 0) {
        void *p = malloc(100);
        p = NULL;
        return p != NULL;
    }
    if (strcmp(what, "invalid") == 0) {
        char *p = calloc(1, 16);
        volatile size_t past_end = 16;
        int r = p && p[past_end] == 'x' ? 3 : 0;
        free(p);
        return r;
    }
    if (strcmp(what, "components") == 0) {
        puts("number  name  kind");
        puts("     1  a     absent");
        puts("     2  b     absent");
        return 0;
    }
    if (strcmp(what, "keep") == 0) {
        /* Each block from a call of its own, so that each is a loss record
         * of its own, as the library's two blocks are. */
        if (argc > 2) kept[0] = calloc(1, (size_t)atol(argv[2]));
        if (argc > 3) kept[1] = calloc(1, (size_t)atol(argv[3]));
        if (argc > 4) kept[2] = calloc(1, (size_t)atol(argv[4]));
        return 0;
    }
    return 2;
}
