# SPDX-License-Identifier: Apache-2.0
# Shared part of the cross toolchain files: clang with --target over
# Debian's cross libraries (libc6-dev-<arch>-cross, libstdc++-12-dev-<arch>-cross,
# libgcc-12-dev-<arch>-cross) and binutils-<triple>, which install beside
# g++-multilib; the tests run under qemu-user with the target's libraries.
# The including file sets CMDPATHS_TRIPLE, CMDPATHS_QEMU and
# CMAKE_SYSTEM_PROCESSOR first.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${CMDPATHS_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${CMDPATHS_TRIPLE})
# The target's binutils, found by their triple prefix.
foreach(tool AR RANLIB NM OBJCOPY OBJDUMP READELF STRIP)
  string(TOLOWER ${tool} name)
  set(CMAKE_${tool} /usr/bin/${CMDPATHS_TRIPLE}-${name} CACHE FILEPATH "")
endforeach()
set(CMAKE_LINKER /usr/bin/${CMDPATHS_TRIPLE}-ld CACHE FILEPATH "")
add_link_options(-fuse-ld=bfd)

# Libraries and headers of the target only; programs (python3, the build
# host's cmdpaths-gen) from the build host.
set(CMAKE_FIND_ROOT_PATH /usr/${CMDPATHS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/${CMDPATHS_QEMU} -L /usr/${CMDPATHS_TRIPLE})
