# SPDX-License-Identifier: Apache-2.0
# Checks the dynamic symbol table of libcmdpaths.so: it defines every
# function and table of the library's interface, any number of
# <unit>_command_info_table, and nothing else; functions are code (nm's
# type FUNCTION_TYPE: T, or D where a function's symbol names its descriptor,
# as on 64-bit PowerPC ELFv1) and tables are data.
#   cmake -DNM=<nm> -DLIBRARY=<libcmdpaths.so> [-DFUNCTION_TYPE=D] -P check_exports.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/listing.cmake)
set(functions
    find_comp_index_from_name find_comp_name_from_index cmd_paths_table_sizing
    cmd_paths_check_bounds cmd_find_attr cmd_path_complete cmd_xmlpath_get cmd_yesPath_get
    cmd_noPath_get cmd_path_get cmd_path_get_from_entry cmd_path_show cmd_enum_get
    cmd_enum_map_get cmd_sr_add_attr cmdpaths_find_path cmdpaths_set_output)
set(tables comp_info_table_def component_idx_2_name last_component_idx cmd_comp_index
    cmd_exact_path_found)

if(NOT FUNCTION_TYPE)
  set(FUNCTION_TYPE T)
endif()
read_listing(lines ${NM} -D --defined-only ${LIBRARY})

set(problems "")
set(seen "")
set(info_tables 0)
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^[0-9a-fA-F]* *([A-Za-z]) ([^ @]+)")
    continue()
  endif()
  set(type ${CMAKE_MATCH_1})
  set(name ${CMAKE_MATCH_2})
  # The address sanitizer gives exported globals an ODR indicator of their
  # own ("__odr_asan.<name>"), which the version script's patterns match.
  if(name MATCHES "^__odr_asan\\.(.+)$")
    set(name ${CMAKE_MATCH_1})
    if(name IN_LIST tables OR name MATCHES "^[A-Za-z0-9_]+_command_info_table$")
      continue()
    endif()
    set(name "__odr_asan.${name}")
  endif()
  list(APPEND seen ${name})
  if(name IN_LIST functions)
    if(NOT type STREQUAL FUNCTION_TYPE)
      string(APPEND problems "  ${name} is not code (type ${type})\n")
    endif()
  elseif(name IN_LIST tables OR name MATCHES "^[A-Za-z0-9_]+_command_info_table$")
    if(type STREQUAL "T")
      string(APPEND problems "  ${name} is code, not a table\n")
    endif()
    if(name MATCHES "_command_info_table$")
      math(EXPR info_tables "${info_tables} + 1")
    endif()
  else()
    string(APPEND problems "  ${name} (type ${type}) is not part of the interface\n")
  endif()
endforeach()
foreach(name IN LISTS functions tables)
  if(NOT name IN_LIST seen)
    string(APPEND problems "  ${name} is not exported\n")
  endif()
endforeach()
if(info_tables EQUAL 0)
  string(APPEND problems "  no <unit>_command_info_table is exported\n")
endif()

if(problems)
  message(FATAL_ERROR "${LIBRARY} exports the wrong names:\n${problems}")
endif()
message(STATUS "${LIBRARY}: ${info_tables} command info tables and the interface, nothing else")
