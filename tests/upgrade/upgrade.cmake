# SPDX-License-Identifier: Apache-2.0
# Builds host.c in one way against release N of the library and runs it,
# not relinked, against release N + 1, whose catalogue grew. Every way of
# building a host must either answer exactly as the position-independent
# host built through the header, or be refused with a message that says
# what is wrong; it is never run with other answers.
#   MODE header: through cmd_paths.h.
#   MODE own_externs: the host declares the data itself.
#   MODE find_only: as own_externs, with the reverse lookup as the first
#     call.
#   MODE legacy: the host declares the data itself and links against a
#     library that lets it copy the data (LEGACY, as older releases did).
#   KIND pie (the toolchain's default), nopie (-fno-pie -no-pie), pic
#     (-fPIC), large (-fno-pie -no-pie -mcmodel=large), each as C, or as
#     C++ with LANG cxx.
#   OUTCOME, the one expected of this target:
#     exact    the host holds no copy and answers as expected (EXPECTED),
#              also against N, alike with the host built against N + 1;
#     compile  the header refuses the build, saying how to build;
#     link     the linker refuses the copy relocation of a named object;
#     start    the loader refuses to start the host against N + 1;
#     call     the library ends the host at its first call, naming the
#              copied object and how to build, before any answer.
#   EMULATOR runs the target's programs (cross builds).
string(REPLACE ";" " " shown_flags "${FLAGS}")
file(MAKE_DIRECTORY ${WORK})
set(defines)
if(MODE STREQUAL "own_externs" OR MODE STREQUAL "legacy")
  set(defines -DOWN_EXTERNS)
elseif(MODE STREQUAL "find_only")
  set(defines -DOWN_EXTERNS -DFIND_ONLY)
endif()
set(kind_flags)
if(KIND STREQUAL "nopie")
  set(kind_flags -fno-pie -no-pie)
elseif(KIND STREQUAL "pic")
  set(kind_flags -fPIC)
elseif(KIND STREQUAL "large")
  set(kind_flags -fno-pie -no-pie -mcmodel=large)
endif()
set(compiler ${CC})
set(source ${SOURCE})
if(LANG STREQUAL "cxx")
  set(compiler ${CXX})
  configure_file(${SOURCE} ${WORK}/host.cpp COPYONLY)
  set(source ${WORK}/host.cpp)
  list(REMOVE_ITEM FLAGS -std=c11)
  list(APPEND FLAGS -std=c++20)
  string(REPLACE ";" " " shown_flags "${FLAGS}")
endif()
set(copied "comp_info_table_def|component_idx_2_name|last_component_idx|cmd_comp_index|cmd_exact_path_found|grow_unit_command_info_table")

function(build_host out libdir extra)
  execute_process(COMMAND ${compiler} ${FLAGS} ${kind_flags} ${extra} ${defines} -I${INCLUDE} ${source}
                          -L${libdir} -lcmdpaths -o ${out}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
  set(build_rc ${rc} PARENT_SCOPE)
  set(build_log "${log}" PARENT_SCOPE)
  string(REPLACE ";" " " kind "${kind_flags}")
  set(build_line "${compiler} ${shown_flags} ${kind} ${defines} host.c -L${libdir} -lcmdpaths" PARENT_SCOPE)
endfunction()

function(copies_of host out)
  execute_process(COMMAND ${READELF} -rW ${host} OUTPUT_VARIABLE relocs)
  string(REGEX MATCHALL "[^\n]*_COPY[^\n]*(${copied})[^\n]*" found "${relocs}")
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Runs a host against the library in libdir; sets run_rc, run_out, run_err.
function(run host libdir)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${libdir} ${EMULATOR} ${host}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(run_rc ${rc} PARENT_SCOPE)
  set(run_out "${out}" PARENT_SCOPE)
  set(run_err "${err}" PARENT_SCOPE)
endfunction()

set(libdir ${LIB_N})
if(MODE STREQUAL "legacy")
  execute_process(COMMAND ${CC} ${FLAGS} -shared -fPIC -I${INCLUDE} ${LEGACY} -o ${WORK}/libcmdpaths.so
                  RESULT_VARIABLE rc ERROR_VARIABLE log)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot build the legacy library:\n${log}")
  endif()
  set(libdir ${WORK})
endif()

build_host(${WORK}/host_n ${libdir} "")
if(OUTCOME STREQUAL "compile" OR OUTCOME STREQUAL "link")
  if(build_rc EQUAL 0)
    message(FATAL_ERROR "${build_line}: built, but the ${OUTCOME} was to refuse it")
  endif()
  if(OUTCOME STREQUAL "compile")
    set(refusal "a host of libcmdpaths is built as position-independent code \\(-fPIE, or -fPIC\\)")
  else()
    set(refusal "copy relocation against non-copyable protected symbol `(${copied})'")
  endif()
  if(NOT build_log MATCHES "${refusal}")
    message(FATAL_ERROR "${build_line}: the refusal does not say what is wrong:\n${build_log}")
  endif()
  return()
endif()
if(NOT build_rc EQUAL 0)
  message(FATAL_ERROR "${build_line}:\n${build_log}")
endif()
copies_of(${WORK}/host_n copies)

if(OUTCOME STREQUAL "start" OR OUTCOME STREQUAL "call")
  if(NOT copies)
    message(FATAL_ERROR "${build_line}: no copy relocation, so nothing to refuse")
  endif()
  run(${WORK}/host_n ${LIB_N1})
  if(OUTCOME STREQUAL "start")
    set(refusal "error due to GNU_PROPERTY_1_NEEDED_INDIRECT_EXTERN_ACCESS")
  else()
    set(refusal "libcmdpaths: [^\n]*host_n holds its own copy of `(${copied})' \\(a copy relocation\\)[^\n]*: build the program as a position-independent executable \\(-fPIE -pie\\) or with -fPIC")
  endif()
  if(run_rc EQUAL 0 OR NOT run_out STREQUAL "" OR NOT run_err MATCHES "${refusal}")
    message(FATAL_ERROR "a host with copies against release N + 1: exit ${run_rc}, refused with:\n${run_err}\nanswers:\n${run_out}")
  endif()
  return()
endif()

if(NOT OUTCOME STREQUAL "exact")
  message(FATAL_ERROR "unknown OUTCOME '${OUTCOME}'")
endif()
if(copies OR NOT build_log STREQUAL "")
  message(FATAL_ERROR "${build_line}: the host copies the library's data:\n${copies}\n${build_log}")
endif()
file(READ ${EXPECTED} expected)
foreach(release N N1)
  run(${WORK}/host_n ${LIB_${release}})
  if(NOT run_rc EQUAL 0 OR NOT run_err STREQUAL "")
    message(FATAL_ERROR "against ${release}: exit ${run_rc}\n${run_err}${run_out}")
  endif()
  set(on_${release} "${run_out}")
endforeach()
if(NOT on_N1 STREQUAL expected)
  message(FATAL_ERROR "against N + 1:\n${on_N1}\nexpected:\n${expected}")
endif()
if(on_N STREQUAL on_N1)
  message(FATAL_ERROR "releases N and N + 1 answer alike; the test swaps nothing")
endif()
if(NOT MODE STREQUAL "legacy")
  # The same host built against N + 1 in the toolchain's default way.
  set(kind_flags)
  build_host(${WORK}/host_n1 ${LIB_N1} "")
  run(${WORK}/host_n1 ${LIB_N1})
  if(NOT build_rc EQUAL 0 OR NOT on_N1 STREQUAL run_out)
    message(FATAL_ERROR "built against N, run against N + 1:\n${on_N1}\nbuilt against N + 1:\n${build_log}${run_out}")
  endif()
endif()
