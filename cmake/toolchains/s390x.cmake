# SPDX-License-Identifier: Apache-2.0
# Cross build for IBM Z, big-endian:
#   cmake -S . -B build/s390x --toolchain cmake/toolchains/s390x.cmake -DCMDPATHS_GEN=<build host's cmdpaths-gen>
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMDPATHS_TRIPLE s390x-linux-gnu)
set(CMDPATHS_QEMU qemu-s390x)
set(CMDPATHS_DEB_ARCH s390x)
include(${CMAKE_CURRENT_LIST_DIR}/clang-cross.cmake)
