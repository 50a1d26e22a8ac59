# SPDX-License-Identifier: Apache-2.0
# Cross build for 64-bit PowerPC, big-endian, ELFv1:
#   cmake -S . -B build/ppc64 --toolchain cmake/toolchains/ppc64.cmake -DCMDPATHS_GEN=<build host's cmdpaths-gen>
set(CMAKE_SYSTEM_PROCESSOR ppc64)
set(CMDPATHS_TRIPLE powerpc64-linux-gnu)
set(CMDPATHS_QEMU qemu-ppc64)
set(CMDPATHS_DEB_ARCH ppc64)
include(${CMAKE_CURRENT_LIST_DIR}/clang-cross.cmake)
