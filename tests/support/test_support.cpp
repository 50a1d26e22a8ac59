// SPDX-License-Identifier: Apache-2.0
#include "test_support.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

namespace cmdpaths_test {

namespace {
// Starts as a null pointer, so log_lines() can create the vector on first use, even for a syslog()
// call made during static initialisation.
std::vector<LogLine> *lines;
int fail_left;
int skip_left;
int seen;

// Skips are used up before failures: after fail_allocations(1, 2), calls one and two succeed, the
// third fails and the fourth succeeds. Each call counts in seen, whatever the answer.
bool should_fail() {
    ++seen;
    if (skip_left > 0) {
        --skip_left;
        return false;
    }
    if (fail_left > 0) {
        --fail_left;
        return true;
    }
    return false;
}

void record(int priority, const char *fmt, va_list ap) {
    // Longer messages are cut to 2047 characters plus the terminator.
    char text[2048];
    std::vsnprintf(text, sizeof text, fmt, ap);
    log_lines().push_back({priority, text});
}
} // namespace

std::vector<LogLine> &log_lines() {
    if (!lines) lines = new std::vector<LogLine>;
    return *lines;
}

void clear_log() { log_lines().clear(); }

void fail_allocations(int n, int skip) {
    fail_left = n;
    skip_left = skip;
    seen = 0;
}

int allocations_seen() { return seen; }

StdoutCapture::StdoutCapture() {
    std::fflush(stdout);
    char name[] = "/tmp/cmdpaths-stdout-XXXXXX";
    file_fd_ = mkstemp(name);
    if (file_fd_ < 0) throw std::runtime_error("mkstemp failed");
    // The open descriptor keeps the file alive; closing it frees the storage.
    unlink(name);
    saved_fd_ = dup(1);
    dup2(file_fd_, 1);
}

StdoutCapture::~StdoutCapture() {
    if (saved_fd_ >= 0) text();
}

std::string StdoutCapture::text() {
    // Flushed while descriptor 1 still points at the file, so that buffered text lands in the
    // capture. A second call finds both descriptors at -1 and returns an empty string.
    std::fflush(stdout);
    if (saved_fd_ >= 0) {
        dup2(saved_fd_, 1);
        close(saved_fd_);
        saved_fd_ = -1;
    }
    std::string out;
    if (file_fd_ >= 0) {
        lseek(file_fd_, 0, SEEK_SET);
        char chunk[4096];
        ssize_t n;
        while ((n = read(file_fd_, chunk, sizeof chunk)) > 0) out.append(chunk, size_t(n));
        close(file_fd_);
        file_fd_ = -1;
    }
    return out;
}

} // namespace cmdpaths_test

// The system log of the test process: these definitions take the place of
// the C library's for every caller in the program.
extern "C" void syslog(int priority, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    cmdpaths_test::record(priority, fmt, ap);
    va_end(ap);
}

// glibc's fortified headers turn syslog() into this call; the extra flag is ignored.
extern "C" void __syslog_chk(int priority, int, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    cmdpaths_test::record(priority, fmt, ap);
    va_end(ap);
}

// Allocation failures, through the linker's --wrap of the three routines.
extern "C" void *__real_malloc(size_t);
extern "C" void *__real_calloc(size_t, size_t);
extern "C" char *__real_strdup(const char *);

extern "C" void *__wrap_malloc(size_t n) {
    return cmdpaths_test::should_fail() ? nullptr : __real_malloc(n);
}
extern "C" void *__wrap_calloc(size_t n, size_t size) {
    return cmdpaths_test::should_fail() ? nullptr : __real_calloc(n, size);
}
extern "C" char *__wrap_strdup(const char *s) {
    return cmdpaths_test::should_fail() ? nullptr : __real_strdup(s);
}
