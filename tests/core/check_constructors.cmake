# SPDX-License-Identifier: Apache-2.0
# Checks that no object file of libcmdpaths.so asks for work at load: none
# has a .init_array, .ctors or .preinit_array section, where the compiler
# puts static constructors and dynamic initialisers of any priority a
# program may choose (101 and up, or none). Priorities 0 to 100 are
# reserved to the toolchain; the sanitizer builds put their module
# constructors there (.init_array.00099), so those sections are allowed.
# The object files are checked rather than the linked library because the
# library's own .init_array always holds the C runtime's entry.
#   cmake -DREADELF=<readelf> -DOBJECTS=<a.o|b.o|...> -P check_constructors.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/listing.cmake)
string(REPLACE "|" ";" objects "${OBJECTS}")
list(LENGTH objects count)
if(count EQUAL 0)
  message(FATAL_ERROR "no object files given")
endif()

set(problems "")
foreach(object IN LISTS objects)
  read_listing(lines ${READELF} -SW ${object})
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "\\[ *[0-9]+\\] +(\\.(init_array|ctors|preinit_array)[^ ]*)")
      continue()
    endif()
    set(section ${CMAKE_MATCH_1})
    if(section MATCHES "^\\.init_array\\.0*([0-9]+)$" AND CMAKE_MATCH_1 LESS_EQUAL 100)
      continue()
    endif()
    string(APPEND problems "  ${object}: ${section}\n")
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "constructors that run at load:\n${problems}")
endif()
message(STATUS "${count} object files, no constructors")
