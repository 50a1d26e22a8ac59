/* SPDX-License-Identifier: Apache-2.0 */
/* The start-up host over the empty library: the same output, from its int. */
#include <stdio.h>

extern int empty_value;

int main(void) {
    printf("%d\n", empty_value);
    return 0;
}
