# SPDX-License-Identifier: Apache-2.0
# Helpers of the lookup index's tests and benchmarks.

# cmdpaths_lookup_pair(NAME CATALOGUE target)
# Two shared libraries of the lookups over one generated catalogue, linked
# as libcmdpaths.so is (the link options of the target cmdpaths): NAME_index with the catalogue's lookup index, and
# NAME_scan with every object but the index, whose lookups therefore scan.
function(cmdpaths_lookup_pair name)
  cmake_parse_arguments(ARG "" "CATALOGUE" "" ${ARGN})
  set(objects $<TARGET_OBJECTS:${ARG_CATALOGUE}>)
  add_library(${name}_index SHARED $<TARGET_OBJECTS:cmdpaths_lookups> ${objects})
  add_library(${name}_scan SHARED $<TARGET_OBJECTS:cmdpaths_lookups>
              $<FILTER:${objects},EXCLUDE,lookup-index\\.cpp\\.o$>)
  get_target_property(options cmdpaths LINK_OPTIONS)
  get_target_property(depends cmdpaths LINK_DEPENDS)
  foreach(lib ${name}_index ${name}_scan)
    set_target_properties(${lib} PROPERTIES LINK_DEPENDS "${depends}")
    target_link_options(${lib} PRIVATE ${options})
  endforeach()
endfunction()

# cmdpaths_shipped_shape(TARGET SCALE k)
# The catalogue that bench/shipped_shape.py writes with --scale k, written
# into the build tree at configure time and compiled like the shipped one.
# The target's property CMDPATHS_DEFINITIONS names the definitions folder.
function(cmdpaths_shipped_shape target)
  cmake_parse_arguments(ARG "" "SCALE" "" ${ARGN})
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(script ${PROJECT_SOURCE_DIR}/bench/shipped_shape.py)
  set(dir ${CMAKE_BINARY_DIR}/shipped-shape/x${ARG_SCALE})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script})
  execute_process(COMMAND ${Python3_EXECUTABLE} ${script} --scale ${ARG_SCALE} ${dir}/definitions
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "bench/shipped_shape.py failed:\n${err}")
  endif()
  include(${PROJECT_SOURCE_DIR}/cmake/CmdPathsCatalogue.cmake)
  cmdpaths_catalogue(${target} FATAL_WARNINGS DEFINITIONS ${dir}/definitions OUTPUT ${dir}/generated)
  set_target_properties(${target} PROPERTIES CMDPATHS_DEFINITIONS ${dir}/definitions)
endfunction()
