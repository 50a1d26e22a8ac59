/* SPDX-License-Identifier: Apache-2.0 */
/* The start-up host without the library: the same output, from a constant. */
#include <stdio.h>

int main(void) {
    printf("%d\n", 385);
    return 0;
}
