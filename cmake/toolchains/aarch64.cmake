# SPDX-License-Identifier: Apache-2.0
# Cross build for 64-bit ARM (little-endian):
#   cmake -S . -B build/aarch64 --toolchain cmake/toolchains/aarch64.cmake -DCMDPATHS_GEN=<build host's cmdpaths-gen>
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMDPATHS_TRIPLE aarch64-linux-gnu)
set(CMDPATHS_QEMU qemu-aarch64)
set(CMDPATHS_DEB_ARCH arm64)
include(${CMAKE_CURRENT_LIST_DIR}/clang-cross.cmake)
