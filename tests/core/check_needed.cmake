# SPDX-License-Identifier: Apache-2.0
# Checks the shared libraries that a host of libcmdpaths.so loads with it:
# the NEEDED entries of its dynamic section name the C library and the
# loader, and nothing else (no C++ runtime, libm or libgcc_s). A sanitizer
# build also needs the sanitizer's own runtimes (SANITIZER_RUNTIMES, names
# without their version, such as libasan.so), which only such a build
# links. readelf reads the file, so a cross build is checked here too.
#   cmake -DREADELF=<readelf> -DLIBRARY=<libcmdpaths.so> [-DSANITIZER_RUNTIMES=a|b] -P check_needed.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/listing.cmake)
read_listing(lines ${READELF} -dW ${LIBRARY})

# The C library and the loaders of the targets: ld-linux*.so.N (x86-64,
# i386, ARM), ld64.so.N (PowerPC, s390x), ld.so.N.
set(allowed "^(libc\\.so\\.[0-9]+|ld-linux[-a-z0-9_.]*\\.so\\.[0-9]+|ld64\\.so\\.[0-9]+|ld\\.so\\.[0-9]+)$")
string(REPLACE "|" ";" runtimes "${SANITIZER_RUNTIMES}")

set(needed "")
set(problems "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "\\(NEEDED\\) +Shared library: \\[([^]]+)\\]")
    continue()
  endif()
  set(name ${CMAKE_MATCH_1})
  list(APPEND needed ${name})
  if(name MATCHES "${allowed}")
    continue()
  endif()
  string(REGEX REPLACE "\\.so\\.[0-9.]+$" ".so" unversioned "${name}")
  if(NOT unversioned IN_LIST runtimes)
    string(APPEND problems "  ${name}\n")
  endif()
endforeach()
if(NOT needed MATCHES "(^|;)libc\\.so\\.[0-9]+(;|$)")
  string(APPEND problems "  (no NEEDED entry of the C library: is ${LIBRARY} a shared library?)\n")
endif()
if(problems)
  message(FATAL_ERROR "${LIBRARY} needs libraries beyond the C library and the loader:\n${problems}")
endif()
message(STATUS "${LIBRARY} needs ${needed}")
