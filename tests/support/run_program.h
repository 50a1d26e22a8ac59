/* SPDX-License-Identifier: Apache-2.0 */
// Runs a program of the build (through its emulator wrapper in cross
// builds) as a child, its outputs captured in files.
#pragma once

#include <string>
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

} // namespace cmdpaths_test
