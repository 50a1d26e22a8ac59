# SPDX-License-Identifier: Apache-2.0
# A changed library of the diff benchmark holds the edits edit_catalogue.py
# claims, each seen by `cmdpaths diff`: RENAMES renamed enumeration values,
# CLIS changed cli paths, REMOVALS removed entries, and a breaking exit status.
#   cmake -DTOOL=cmdpaths -DSAME=lib -DCHANGED=lib -DRENAMES=n -DCLIS=n -DREMOVALS=n -P check_changed.cmake
execute_process(COMMAND ${TOOL} diff ${SAME} ${CHANGED} RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "cmdpaths diff exited with ${rc}, expected 1:\n${out}")
endif()
foreach(pair enum-value-renamed:${RENAMES} cli-path:${CLIS} attribute-removed:${REMOVALS})
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 kind)
  list(GET pair 1 expected)
  string(REGEX MATCHALL " ${kind} " found "${out}")
  list(LENGTH found count)
  if(NOT count EQUAL expected)
    message(FATAL_ERROR "${count} changes of kind ${kind}, expected ${expected}:\n${out}")
  endif()
endforeach()
