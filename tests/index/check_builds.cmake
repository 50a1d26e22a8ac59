# Checks that INDEXED defines the lookup index's three objects and that
# SCANNING defines none of them.
#   cmake -DNM=<nm> -DINDEXED=<lib> -DSCANNING=<lib> -P check_builds.cmake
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
