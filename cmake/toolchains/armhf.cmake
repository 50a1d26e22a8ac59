# SPDX-License-Identifier: Apache-2.0
# Cross build for 32-bit ARM, hard-float EABI:
#   cmake -S . -B build/armhf --toolchain cmake/toolchains/armhf.cmake -DCMDPATHS_GEN=<build host's cmdpaths-gen>
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMDPATHS_TRIPLE arm-linux-gnueabihf)
set(CMDPATHS_QEMU qemu-arm)
set(CMDPATHS_DEB_ARCH armhf)
include(${CMAKE_CURRENT_LIST_DIR}/clang-cross.cmake)
