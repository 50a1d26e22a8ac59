# SPDX-License-Identifier: Apache-2.0
# read_listing(<var> <tool> <args>... <file>): runs the tool, whose last
# argument is the file it reads, and sets <var> to the lines of its output.
# A failure of the tool ends the check.
function(read_listing var)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    list(GET ARGN 0 tool)
    list(GET ARGN -1 file)
    message(FATAL_ERROR "${tool} failed on ${file}")
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  set(${var} "${lines}" PARENT_SCOPE)
endfunction()
