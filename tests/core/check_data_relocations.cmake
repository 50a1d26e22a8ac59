# SPDX-License-Identifier: Apache-2.0
# Checks that the loader relocates no word of libcmdpaths.so by the name of
# the data that it exports: the lookups and the descriptors reach the
# library's own tables and variables directly (the descriptors' info_table
# words through hidden aliases, the lookups' instance folded into each
# export), so a symbolic relocation against one of them is a cost at every
# load that nothing needs, and a sign that code reads the data through an
# instance in memory. readelf reads the file, so a cross build is checked
# here too.
#   cmake -DREADELF=<readelf> -DLIBRARY=<libcmdpaths.so> -P check_data_relocations.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/listing.cmake)
read_listing(lines ${READELF} -rW ${LIBRARY})

set(data "comp_info_table_def|component_idx_2_name|last_component_idx|cmd_comp_index|cmd_exact_path_found|[A-Za-z0-9_]+_command_info_table")
set(found "")
foreach(line IN LISTS lines)
  if(line MATCHES " (${data})( \\+ [0-9a-f]+)?$")
    string(APPEND found "  ${line}\n")
  endif()
endforeach()
if(found)
  message(FATAL_ERROR "${LIBRARY}: relocations against the library's own exported data:\n${found}")
endif()
