/* SPDX-License-Identifier: Apache-2.0 */
/* Starts programs in turn, as whole processes, and prints the median wall
 * time of each from spawn to exit, the first program's alone and each
 * other's with its ratio to the first:
 *   runner ROUNDS BASE PROGRAM...
 * A round runs every program once; the rounds alternate their order (BASE
 * first, then BASE last, ...) so that a drift of the machine's speed falls
 * on all alike. Standard output goes to /dev/null. */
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
    if (argc < 4 || atoi(argv[1]) < 1) {
        fprintf(stderr, "usage: %s ROUNDS BASE PROGRAM...\n", argv[0]);
        return 2;
    }
    const int rounds = atoi(argv[1]), n = argc - 2;
    char **programs = argv + 2;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    /* times[p * rounds + r]: program p in round r */
    double *times = malloc(sizeof *times * (size_t)n * (size_t)rounds);
    if (!times) return 2;
    for (int i = 0; i < 5; ++i) /* warm the page cache and the loader's */
        for (int p = 0; p < n; ++p) run_once(programs[p], &actions);
    for (int r = 0; r < rounds; ++r)
        for (int k = 0; k < n; ++k) {
            const int p = r % 2 ? n - 1 - k : k;
            times[p * rounds + r] = run_once(programs[p], &actions);
        }
    const double base = median(times, rounds);
    printf("%.1f\n", base);
    for (int p = 1; p < n; ++p) {
        const double m = median(times + p * rounds, rounds);
        printf("%.1f %.3f\n", m, m / base);
    }
    free(times);
    return 0;
}
