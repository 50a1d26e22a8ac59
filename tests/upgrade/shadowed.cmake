# SPDX-License-Identifier: Apache-2.0
# Runs PROGRAM, which defines the exported object NAME itself, and expects
# the library's refusal: no answer, the one message naming NAME and how to
# build, and the abort. EMULATOR runs the target's programs (cross builds).
set(message "libcmdpaths: ${PROGRAM} holds its own copy of `${NAME}' (a copy relocation), which the library neither sees nor keeps the size of: build the program as a position-independent executable (-fPIE -pie) or with -fPIC, including <cmdpaths/cmd_paths.h> for the declarations, and link it again\n")
execute_process(COMMAND ${EMULATOR} ${PROGRAM} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
# qemu-user reports the target's abort in a line of its own.
string(REPLACE "qemu: uncaught target signal 6 (Aborted) - core dumped\n" "" err "${err}")
if(NOT rc STREQUAL "Subprocess aborted" OR NOT out STREQUAL "" OR NOT err STREQUAL message)
  message(FATAL_ERROR "a program defining ${NAME}: ${rc}\nstdout:\n${out}\nstderr:\n${err}\nexpected the abort and:\n${message}")
endif()
