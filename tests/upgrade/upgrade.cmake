# Builds host.c against release N of the library and runs it against
# release N + 1, next to the same host built against N + 1.
#   MODE header: through cmd_paths.h; the old host must answer exactly as
#     the new one, with nothing on standard error (no size warning).
#   MODE own_externs: the host declares the data itself; its link must fail
#     with the linker's refusal (OWN_EXTERNS_LINK fails), or else it must
#     hold no copy relocation and answer as a header host does.
string(REPLACE ";" " " shown_flags "${FLAGS}")
file(MAKE_DIRECTORY ${WORK})
set(defines)
if(MODE STREQUAL "own_externs")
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
