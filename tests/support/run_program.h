/* SPDX-License-Identifier: Apache-2.0 */
// Runs a program of the build (through its emulator wrapper in cross
// builds) as a child, its outputs captured in files, and judges the outcome.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace cmdpaths_test {

struct Outcome {
    int status = -1; // exit status, 128 + the signal, or -1 (and a test failure) when it could not start
    std::string out, err;
};

// The whole contents of `file`; empty when it cannot be read.
std::string slurp(const std::string &file);

// argv[0] is the program's path. Standard output goes to `stdout_to` when
// given (and is then not read back), else it is captured in out.
Outcome run_program(std::vector<std::string> argv, const std::string &stdout_to = "");

// Success when `r`, the outcome of `argv`, is a refused command line: exit
// status 2, nothing on standard output, and on standard error one line that
// is `err`, or starts with what precedes the dots when `err` ends in "...".
// The failure names the command line and shows all it printed.
testing::AssertionResult refused(const std::vector<std::string> &argv, const Outcome &r, std::string_view err);

} // namespace cmdpaths_test
