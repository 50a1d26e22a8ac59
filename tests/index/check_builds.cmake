# Checks that INDEXED defines the lookup index's three objects, that
# SCANNING defines none of them, and that the index adds no dynamic
# relocation: it is plain data, work for the loader neither.
#   cmake -DNM=<nm> -DREADELF=<readelf> -DINDEXED=<lib> -DSCANNING=<lib>
#         [-DSANITIZED=ON] -P check_builds.cmake
# The address sanitizer describes every global to its run time through
# relocated records, so a sanitized build counts no relocations.
cmake_minimum_required(VERSION 3.25)
set(objects cmdpaths_search_units cmdpaths_search_words cmdpaths_name_index cmdpaths_path_index
    cmdpaths_path_words)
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
  execute_process(COMMAND ${READELF} -r ${${lib}} OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${READELF} failed on ${${lib}}")
  endif()
  string(REGEX MATCHALL "\n[0-9a-f]+ +[0-9a-f]+ R_" relocations "${listing}")
  list(LENGTH relocations ${lib}_relocations)
endforeach()
if(NOT INDEXED_relocations EQUAL SCANNING_relocations)
  message(FATAL_ERROR "the index adds relocations: ${INDEXED_relocations} against ${SCANNING_relocations}")
endif()
if(INDEXED_relocations EQUAL 0)
  message(FATAL_ERROR "no relocations read from ${INDEXED}")
endif()
