// SPDX-License-Identifier: Apache-2.0
// The fault-injection build of cmdpaths-gen: the compiler itself, stopped
// inside a commit where the environment says.
//   CMDPATHS_GEN_KILL_AT=N    SIGKILL at commit step N (see commit_step)
//   CMDPATHS_GEN_PAUSE_AT=N   at step N, print "paused" on standard error
//                             and wait until CMDPATHS_GEN_RESUME (a FIFO)
//                             is opened for writing
#include "output.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace cmdpaths_gen {

void commit_step(std::size_t step)
{
    const auto at = [&](const char *name) {
        const char *value = std::getenv(name);
        return value && std::to_string(step) == value;
    };
    if (at("CMDPATHS_GEN_KILL_AT"))
        ::raise(SIGKILL);
    if (at("CMDPATHS_GEN_PAUSE_AT")) {
        std::fputs("paused\n", stderr);
        if (const char *fifo = std::getenv("CMDPATHS_GEN_RESUME")) {
            int fd;
            while ((fd = ::open(fifo, O_RDONLY | O_CLOEXEC)) < 0 && errno == EINTR) {
                // a stop signal, noted by the compiler's handler: wait on
            }
            if (fd >= 0)
                ::close(fd);
        }
    }
}

} // namespace cmdpaths_gen
