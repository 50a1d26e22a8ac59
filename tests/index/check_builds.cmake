# SPDX-License-Identifier: Apache-2.0
# Checks that INDEXED defines the lookup index's objects, that
# SCANNING defines none of them, and that the index adds no dynamic
# relocation: it is plain data, work for the loader neither.
#   cmake -DNM=<nm> -DREADELF=<readelf> -DINDEXED=<lib> -DSCANNING=<lib>
#         [-DSANITIZED=ON] -P check_builds.cmake
# The address sanitizer describes every global to its run time through
# relocated records, so a sanitized build counts no relocations.
cmake_minimum_required(VERSION 3.25)
set(objects cmdpaths_search_units cmdpaths_search_words cmdpaths_name_index cmdpaths_path_index
    cmdpaths_path_words cmdpaths_piece_units cmdpaths_piece_lengths)
foreach(lib INDEXED SCANNING)
  execute_process(COMMAND ${NM} --defined-only ${${lib}} OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${${lib}}")
  endif()
  foreach(object ${objects})
    string(REGEX MATCH "[ \t][rR] ${object}\n" found "${listing}")
    if(lib STREQUAL INDEXED AND NOT found)
      message(FATAL_ERROR "${${lib}} lacks ${object}")
    elseif(lib STREQUAL SCANNING AND found)
      message(FATAL_ERROR "${${lib}} defines ${object}")
    endif()
  endforeach()
endforeach()
if(SANITIZED)
  return()
endif()
# clang reaches each weak object through a GOT slot, which holds the
# object's address once it is defined: that relocation is the reference's,
# not the index's, and is not counted.
execute_process(COMMAND ${NM} --defined-only ${INDEXED} OUTPUT_VARIABLE listing)
set(object_addresses)
foreach(object ${objects})
  string(REGEX MATCH "([0-9a-f]+) [rR] ${object}\n" found "${listing}")
  string(REGEX REPLACE "^0+" "" address "${CMAKE_MATCH_1}")
  list(APPEND object_addresses ${address})
endforeach()
foreach(lib INDEXED SCANNING)
  execute_process(COMMAND ${READELF} -rW ${${lib}} OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${READELF} failed on ${${lib}}")
  endif()
  string(REGEX MATCHALL "\n[0-9a-f]+ +[0-9a-f]+ R_[^\n]*" relocations "${listing}")
  set(counted 0)
  set(${lib}_in_place 0)
  foreach(r ${relocations})
    # A target whose relocations keep their addend in place (REL: 32-bit
    # ARM) shows no address: such a relative one is counted apart.
    if(r MATCHES "_RELATIVE *$")
      math(EXPR ${lib}_in_place "${${lib}_in_place} + 1")
      continue()
    endif()
    if("${lib}" STREQUAL "INDEXED" AND r MATCHES "_RELATIVE +([0-9a-f]+)$")
      list(FIND object_addresses "${CMAKE_MATCH_1}" slot)
      if(slot GREATER -1)
        continue()
      endif()
    endif()
    math(EXPR counted "${counted} + 1")
  endforeach()
  set(${lib}_relocations ${counted})
endforeach()
# Of those, the index may add one GOT slot per weak object and no more.
list(LENGTH objects slots)
math(EXPR in_place_added "${INDEXED_in_place} - ${SCANNING_in_place}")
if(in_place_added LESS 0 OR in_place_added GREATER slots)
  message(FATAL_ERROR "the index adds ${in_place_added} relative relocations, more than its ${slots} GOT slots")
endif()
math(EXPR INDEXED_relocations "${INDEXED_relocations} + ${INDEXED_in_place} - ${in_place_added}")
math(EXPR SCANNING_relocations "${SCANNING_relocations} + ${SCANNING_in_place}")
if(NOT INDEXED_relocations EQUAL SCANNING_relocations)
  message(FATAL_ERROR "the index adds relocations: ${INDEXED_relocations} against ${SCANNING_relocations}")
endif()
if(INDEXED_relocations EQUAL 0)
  message(FATAL_ERROR "no relocations read from ${INDEXED}")
endif()
