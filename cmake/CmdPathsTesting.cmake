# SPDX-License-Identifier: Apache-2.0
# GoogleTest is built from the sources that Debian's googletest package
# ships, so that every flavour (32-bit and sanitizers included) gets a
# matching build of it.
if(CMDPATHS_TESTS AND NOT TARGET gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()

# cmdpaths_discover_tests(TARGET [gtest_discover_tests options...])
# The tests of a GoogleTest program, listed when ctest starts. Listing runs
# the program (under the emulator in a cross build), on a machine that may
# be busy building: it gets a minute, not GoogleTest's default 5 s. A macro,
# so that GoogleTest's module is included in the caller's scope.
macro(cmdpaths_discover_tests target)
  include(GoogleTest)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 ${ARGN})
endmacro()

# cmdpaths_fixture_test(NAME SOURCES src... CATALOGUE cat.cpp...)
# A test program of the lookup services linked with a catalogue of its own.
# The lookups' process-wide state (sizing, shared buffer) is per program, so
# every fixture catalogue gets its own program.
function(cmdpaths_fixture_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;CATALOGUE" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${ARG_CATALOGUE})
  # The catalogue is this program's own definition of the exported data, as
  # the generated one is the library's.
  set_source_files_properties(${ARG_CATALOGUE} PROPERTIES COMPILE_DEFINITIONS CMD_PATHS_BUILDING_LIBRARY)
  target_link_libraries(${name} PRIVATE cmdpaths_lookups cmdpaths_test_support GTest::gmock GTest::gtest_main)
  target_link_options(${name} PRIVATE -Wl,--wrap=malloc,--wrap=calloc,--wrap=strdup)
  cmdpaths_discover_tests(${name})
endfunction()
