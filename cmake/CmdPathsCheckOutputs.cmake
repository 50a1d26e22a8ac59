# SPDX-License-Identifier: Apache-2.0
# Run by the build after cmdpaths-gen: the sources it made must be those
# that the build was configured with (read from registry.yaml's rows).
#   cmake -DGEN=... -DDEFINITIONS=dir -DEXPECTED=a.cpp,b.cpp -P CmdPathsCheckOutputs.cmake
execute_process(COMMAND ${GEN} --list-outputs ${DEFINITIONS}
                RESULT_VARIABLE rc OUTPUT_VARIABLE listed ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${err}")
endif()
string(STRIP "${listed}" listed)
string(REPLACE "\n" "," listed "${listed}")
if(NOT listed STREQUAL EXPECTED)
  # NOTICE prints the text as it stands; FATAL_ERROR only fails the step.
  message(NOTICE
    "${DEFINITIONS}/registry.yaml: error: the build reads each component row as "
    "`- [number, name, kind]` on a line of its own, and some row is written otherwise; "
    "write every row in that form\n"
    "  sources the build expected: ${EXPECTED}\n"
    "  sources cmdpaths-gen makes:  ${listed}")
  message(FATAL_ERROR "the catalogue's sources do not match registry.yaml")
endif()
