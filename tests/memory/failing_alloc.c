/* SPDX-License-Identifier: Apache-2.0 */
/* Preloaded into a program to make heap allocation fail:
 *   CMDPATHS_FAIL_LIBRARY_ALLOC=N  the library's own allocations (calls
 *       made from libcmdpaths.so) fail from the Nth on, 1-based;
 *   CMDPATHS_FAIL_ALLOC_FROM=N  every allocation fails from the Nth on,
 *       counted from the program's first call into the C++ runtime's
 *       operator new or the C library's allocators after start-up.
 * Unset, nothing fails. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

extern void *__libc_malloc(size_t);
extern void *__libc_calloc(size_t, size_t);
extern void *__libc_realloc(void *, size_t);

static long library_from, process_from, library_seen, process_seen;
static int ready;

__attribute__((constructor)) static void setup(void) {
    const char *lib = getenv("CMDPATHS_FAIL_LIBRARY_ALLOC");
    const char *all = getenv("CMDPATHS_FAIL_ALLOC_FROM");
    library_from = lib ? atol(lib) : 0;
    process_from = all ? atol(all) : 0;
    ready = 1;
}

static int from_library(void *caller) {
    Dl_info info;
    return dladdr(caller, &info) && info.dli_fname && strstr(info.dli_fname, "libcmdpaths.so");
}

static int should_fail(void *caller) {
    if (!ready) return 0;
    if (process_from > 0 && ++process_seen >= process_from) return 1;
    if (library_from > 0 && from_library(caller) && ++library_seen >= library_from) return 1;
    return 0;
}

void *malloc(size_t n) {
    if (should_fail(__builtin_return_address(0))) {
        errno = ENOMEM;
        return NULL;
    }
    return __libc_malloc(n);
}

void *calloc(size_t n, size_t size) {
    if (should_fail(__builtin_return_address(0))) {
        errno = ENOMEM;
        return NULL;
    }
    return __libc_calloc(n, size);
}

void *realloc(void *p, size_t n) {
    if (should_fail(__builtin_return_address(0))) {
        errno = ENOMEM;
        return NULL;
    }
    return __libc_realloc(p, n);
}

char *strdup(const char *s) {
    if (should_fail(__builtin_return_address(0))) {
        errno = ENOMEM;
        return NULL;
    }
    const size_t n = strlen(s) + 1;
    char *copy = __libc_malloc(n);
    return copy ? memcpy(copy, s, n) : NULL;
}
