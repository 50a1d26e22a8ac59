// SPDX-License-Identifier: Apache-2.0
#include "fuzz_input.h"

#include <cstdio>

namespace fuzz_input {

void quiet_stdout() {
    static const bool done = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)done;
}

} // namespace fuzz_input

// The harness process's system log: these take the place of the C library's
// for the library as well, and drop every message.
extern "C" void syslog(int, const char *, ...) {}
extern "C" void __syslog_chk(int, int, const char *, ...) {}
