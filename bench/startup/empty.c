/* SPDX-License-Identifier: Apache-2.0 */
/* A library of one exported int: what loading any library costs a host. */
int empty_value = 385;
