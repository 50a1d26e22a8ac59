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
  message(FATAL_ERROR
    "${DEFINITIONS}/registry.yaml: the build reads each component row as `- [number, name, kind]` "
    "on a line of its own, and some row is written otherwise; write the rows in that form.\n"
    "  the build expected: ${EXPECTED}\n  cmdpaths-gen makes: ${listed}")
endif()
