/* SPDX-License-Identifier: Apache-2.0 */
// Shared helpers of the core lookup tests: what a call printed and logged,
// and runs in a new process where no lookup has happened yet.
#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cmd_paths.h"
#include "test_support.h"

namespace core_test {

using cmdpaths_test::LogLine;
using Log = std::vector<LogLine>;

// What one call left on standard output and in the system log.
struct Trace {
    std::string out;
    Log log;
};

template <class Call>
Trace trace(Call &&call) {
    cmdpaths_test::clear_log();
    Trace t;
    {
        cmdpaths_test::StdoutCapture capture;
        call();
        t.out = capture.text();
    }
    t.log = cmdpaths_test::log_lines();
    cmdpaths_test::clear_log();
    return t;
}

// The source file named by the library's log lines.
inline const std::string source = "utils/cmd/paths/cmd_paths.cpp";

// Runs `body`, writes its failures to standard error and ends the process:
// the child's side of in_fresh_process.
template <class Body>
[[noreturn]] void run_and_exit(Body &body) {
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
        body();
    }
    int failed = 0;
    for (int i = 0; i < results.size(); ++i) {
        const ::testing::TestPartResult &r = results.GetTestPartResult(i);
        if (!r.failed()) continue;
        ++failed;
        std::fprintf(stderr, "%s:%d: %s\n", r.file_name() ? r.file_name() : "?", r.line_number(),
                     r.message());
    }
    std::fflush(stdout);
    std::_Exit(failed ? 1 : 0);
}

// Runs `body` in a new copy of this test program, so that it starts with the
// catalogue unsized and no shared path buffer; the parent reports the
// child's failures.
template <class Body>
void in_fresh_process(Body body) {
    GTEST_FLAG_SET(death_test_style, cmdpaths_test::fresh_process_style());
    EXPECT_EXIT(run_and_exit(body), ::testing::ExitedWithCode(0), "");
}

} // namespace core_test
