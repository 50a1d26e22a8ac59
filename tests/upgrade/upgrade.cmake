# Builds host.c against release N of the library and runs it against
# release N + 1, next to the same host built against N + 1.
#   MODE header: through cmd_paths.h; the old host must answer exactly as
#     the new one, with nothing on standard error (no size warning).
#   MODE own_externs: the host declares the data itself; its link must fail
#     with the linker's refusal (OWN_EXTERNS_LINK fails), or else it must
#     hold no copy relocation and answer as a header host does.
#   MODE legacy: the host declares the data itself and links against a
#     library that lets it copy the data (LEGACY, as older releases did);
#     the loader must refuse to start it against release N + 1. The host
#     takes LEGACY_FLAGS too, where the compiler copies data only then.
string(REPLACE ";" " " shown_flags "${FLAGS}")
file(MAKE_DIRECTORY ${WORK})
set(defines)
if(MODE STREQUAL "own_externs" OR MODE STREQUAL "legacy")
  set(defines -DOWN_EXTERNS)
endif()

function(build_host out libdir)
  execute_process(COMMAND ${CC} ${FLAGS} ${defines} -I${INCLUDE} ${SOURCE} -L${libdir} -lcmdpaths
                          -o ${out}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
  set(build_rc ${rc} PARENT_SCOPE)
  set(build_log "${log}" PARENT_SCOPE)
endfunction()

function(expect_built out libdir)
  build_host(${out} ${libdir})
  if(NOT build_rc EQUAL 0 OR NOT build_log STREQUAL "")
    message(FATAL_ERROR "cc ${shown_flags} ${defines} host.c -L${libdir} -lcmdpaths:\n${build_log}")
  endif()
  execute_process(COMMAND ${READELF} -rW ${out} OUTPUT_VARIABLE relocs)
  string(REGEX MATCHALL "[^\n]*_COPY[^\n]*(comp_info|component_idx|last_component|cmd_comp_index|cmd_exact|_command_info_table)[^\n]*"
         copies "${relocs}")
  if(copies)
    message(FATAL_ERROR "${out} copies the library's data:\n${copies}")
  endif()
endfunction()

# Runs a host against the library in libdir; sets `answer`.
function(run host libdir)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${libdir} ${host}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "${host} against ${libdir}: exit ${rc}\n${err}${out}")
  endif()
  set(answer "${out}" PARENT_SCOPE)
endfunction()

file(READ ${EXPECTED} expected)

if(MODE STREQUAL "legacy")
  execute_process(COMMAND ${CC} ${FLAGS} -shared -fPIC -I${INCLUDE} ${LEGACY}
                          -o ${WORK}/libcmdpaths.so
                  RESULT_VARIABLE rc ERROR_VARIABLE log)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot build the legacy library:\n${log}")
  endif()
  list(APPEND FLAGS ${LEGACY_FLAGS})
  build_host(${WORK}/host_legacy ${WORK})
  execute_process(COMMAND ${READELF} -rW ${WORK}/host_legacy OUTPUT_VARIABLE relocs)
  if(NOT build_rc EQUAL 0 OR NOT relocs MATCHES "_COPY[^\n]*comp_info_table_def")
    message(FATAL_ERROR "no host with copy relocations to try:\n${build_log}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${LIB_N1} ${WORK}/host_legacy
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc EQUAL 0 OR NOT err MATCHES "error due to GNU_PROPERTY_1_NEEDED_INDIRECT_EXTERN_ACCESS")
    message(FATAL_ERROR "a host with copy relocations ran against release N + 1: exit ${rc}\n${err}${out}")
  endif()
  return()
endif()

if(MODE STREQUAL "own_externs" AND OWN_EXTERNS_LINK STREQUAL "fails")
  build_host(${WORK}/host_n ${LIB_N})
  if(build_rc EQUAL 0)
    message(FATAL_ERROR "a host with its own extern declarations linked")
  endif()
  if(NOT build_log MATCHES "copy relocation against non-copyable protected symbol `(comp_info_table_def|component_idx_2_name|last_component_idx|cmd_comp_index|cmd_exact_path_found|grow_unit_command_info_table)'")
    message(FATAL_ERROR "the refused link does not name the copied object:\n${build_log}")
  endif()
  return()
endif()

expect_built(${WORK}/host_n ${LIB_N})
run(${WORK}/host_n ${LIB_N})
set(old_on_old "${answer}")
run(${WORK}/host_n ${LIB_N1})
set(old_on_new "${answer}")

if(MODE STREQUAL "header")
  expect_built(${WORK}/host_n1 ${LIB_N1})
  run(${WORK}/host_n1 ${LIB_N1})
  if(NOT old_on_new STREQUAL answer)
    message(FATAL_ERROR "built against N, run against N + 1:\n${old_on_new}\nbuilt against N + 1:\n${answer}")
  endif()
endif()
if(NOT old_on_new STREQUAL expected)
  message(FATAL_ERROR "against N + 1:\n${old_on_new}\nexpected:\n${expected}")
endif()
if(old_on_old STREQUAL old_on_new)
  message(FATAL_ERROR "releases N and N + 1 answer alike; the test swaps nothing")
endif()
