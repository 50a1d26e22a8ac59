# SPDX-License-Identifier: Apache-2.0
# Runs browser_test.mjs with node's test runner, after making sure that
# node, chromium and the pinned npm packages are there: without them the
# test fails with a message that says what to install.
find_program(NODE node)
if(NOT NODE)
  message(FATAL_ERROR "browser_test: node is not installed; run scripts/bootstrap (package nodejs)")
endif()
if(DEFINED ENV{CMDPATHS_CHROMIUM})
  set(CHROMIUM $ENV{CMDPATHS_CHROMIUM})
else()
  find_program(CHROMIUM chromium)
endif()
if(NOT CHROMIUM OR NOT EXISTS "${CHROMIUM}")
  message(FATAL_ERROR "browser_test: chromium is not installed (nor named by CMDPATHS_CHROMIUM); "
                      "run scripts/bootstrap (package chromium)")
endif()
foreach(package playwright-core axe-core)
  if(NOT EXISTS ${SOURCE}/node_modules/${package}/package.json)
    message(FATAL_ERROR "browser_test: the npm package ${package} is not in ${SOURCE}/node_modules; "
                        "run scripts/bootstrap (npm ci in tests/browser)")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E env CMDPATHS_CHROMIUM=${CHROMIUM} CMDPATHS_TOOL=${TOOL}
                        CMDPATHS_BUNDLED=${BUNDLED} CMDPATHS_OLD=${OLD} CMDPATHS_NEW=${NEW}
                        CMDPATHS_OUTPUT=${OUTPUT}
                        ${NODE} --test ${SOURCE}/browser_test.mjs
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "browser_test: failed (${rc})")
endif()
