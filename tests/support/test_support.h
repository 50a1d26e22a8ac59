/* SPDX-License-Identifier: Apache-2.0 */
// Test hooks over the C library calls that the lookups make: the system
// log is intercepted in the test process, heap allocation can be made to
// fail, and standard output can be captured as text.
#pragma once

#include <string>
#include <vector>

namespace cmdpaths_test {

struct LogLine {
    int priority;
    std::string text;
    bool operator==(const LogLine &) const = default;
};

// The death-test style whose child starts as a fresh process, with the
// catalogue unsized and no shared path buffer. "threadsafe" runs the test
// program again; an emulator (cross builds) cannot run it again from
// inside, so there the child is forked: fresh as well, because ctest runs
// every test in a process of its own and the test forks first.
inline const char *fresh_process_style() {
#ifdef CMDPATHS_EMULATED
    return "fast";
#else
    return "threadsafe";
#endif
}

// Every syslog() call of the process since the last clear.
std::vector<LogLine> &log_lines();
void clear_log();

// Makes the next `n` allocations (malloc, calloc, strdup) fail, after
// letting `skip` of them succeed; fail_allocations(0) ends it.
void fail_allocations(int n, int skip = 0);
// Allocations counted since the last fail_allocations() call.
int allocations_seen();

// Captures everything written to standard output between construction and
// text(); text() ends the capture.
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture &) = delete;
    StdoutCapture &operator=(const StdoutCapture &) = delete;
    std::string text();

private:
    int saved_fd_ = -1;
    int file_fd_ = -1;
};

} // namespace cmdpaths_test
