/* SPDX-License-Identifier: Apache-2.0 */
/* Starts two programs in turn, as whole processes, and prints the median
 * wall time of each from fork to exit and their ratio:
 *   runner PAIRS PROGRAM_A PROGRAM_B
 * The pairs alternate their order (A B, B A, ...) so that a drift of the
 * machine's speed falls on both alike; standard output goes to /dev/null. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>

extern char **environ;

static double run_once(const char *program, const posix_spawn_file_actions_t *actions) {
    char *argv[] = {(char *)program, NULL};
    struct timespec t0, t1;
    pid_t pid;
    int status;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    if (posix_spawn(&pid, program, actions, NULL, argv, environ) != 0) {
        perror(program);
        exit(2);
    }
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "%s failed\n", program);
        exit(2);
    }
    clock_gettime(CLOCK_MONOTONIC, &t1);
    return (double)(t1.tv_sec - t0.tv_sec) * 1e6 + (double)(t1.tv_nsec - t0.tv_nsec) / 1e3;
}

static int by_value(const void *a, const void *b) {
    const double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

static double median(double *v, int n) {
    qsort(v, (size_t)n, sizeof *v, by_value);
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int main(int argc, char **argv) {
    if (argc != 4 || atoi(argv[1]) < 1) {
        fprintf(stderr, "usage: %s PAIRS PROGRAM_A PROGRAM_B\n", argv[0]);
        return 2;
    }
    const int pairs = atoi(argv[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    double *a = malloc(sizeof *a * (size_t)pairs), *b = malloc(sizeof *b * (size_t)pairs);
    if (!a || !b) return 2;
    for (int i = 0; i < 5; ++i) { /* warm the page cache and the loader's */
        run_once(argv[2], &actions);
        run_once(argv[3], &actions);
    }
    for (int i = 0; i < pairs; ++i) {
        if (i % 2 == 0) {
            a[i] = run_once(argv[2], &actions);
            b[i] = run_once(argv[3], &actions);
        } else {
            b[i] = run_once(argv[3], &actions);
            a[i] = run_once(argv[2], &actions);
        }
    }
    const double ma = median(a, pairs), mb = median(b, pairs);
    printf("%.1f %.1f %.3f\n", ma, mb, ma / mb);
    return 0;
}
