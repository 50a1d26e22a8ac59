# Checks that INDEXED defines the lookup index's three objects, that
# SCANNING defines none of them, and that the index adds no dynamic
# relocation of its own: it is plain data, work for the loader neither.
# Where the lookups reach the index's weak symbols through the global offset
# table (GOT_ENTRIES: 3 on 64-bit and 32-bit ARM and s390x; 0 on x86, whose
# linker turns those loads into direct ones, and on 64-bit PowerPC, whose
# TOC entries it fills at link time), each of them adds one relative
# relocation.
#   cmake -DNM=<nm> -DREADELF=<readelf> -DINDEXED=<lib> -DSCANNING=<lib>
#         -DGOT_ENTRIES=<n> [-DSANITIZED=ON] -P check_builds.cmake
# The address sanitizer describes every global to its run time through
# relocated records, so a sanitized build counts no relocations.
cmake_minimum_required(VERSION 3.25)
set(objects cmdpaths_search_units cmdpaths_search_words cmdpaths_name_index)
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
foreach(lib INDEXED SCANNING)
  execute_process(COMMAND ${READELF} -rW ${${lib}} OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${READELF} failed on ${${lib}}")
  endif()
  string(REGEX MATCHALL "\n[0-9a-f]+ +[0-9a-f]+ R_[A-Z0-9_]*RELATIVE" relative "${listing}")
  string(REGEX MATCHALL "\n[0-9a-f]+ +[0-9a-f]+ R_" relocations "${listing}")
  list(LENGTH relative ${lib}_relative)
  list(LENGTH relocations ${lib}_relocations)
endforeach()
if(INDEXED_relocations EQUAL 0)
  message(FATAL_ERROR "no relocations read from ${INDEXED}")
endif()
math(EXPR added "${INDEXED_relocations} - ${SCANNING_relocations}")
math(EXPR added_relative "${INDEXED_relative} - ${SCANNING_relative}")
if(NOT added EQUAL GOT_ENTRIES OR NOT added_relative EQUAL GOT_ENTRIES)
  message(FATAL_ERROR "the index adds ${added} relocations (${added_relative} of them relative) "
                      "to the ${SCANNING_relocations} of the scanning build; expected ${GOT_ENTRIES} relative")
endif()
