// SPDX-License-Identifier: Apache-2.0
// Where the library's standard-output messages go: standard output, or the
// host's output installed with cmdpaths_set_output.
#include "output.h"

#include "cmd_paths.h"

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace {

// The host's output, or null for standard output. One pointer, so that a
// message sees a whole (write, ctx) pair without a lock: nothing can be held
// by a thread that fork() leaves behind. Acquire pairs with the release of
// cmdpaths_set_output, so that a message sees the pair as the host filled it.
constinit std::atomic<const cmdpaths_output *> installed{nullptr};
static_assert(std::atomic<const cmdpaths_output *>::is_always_lock_free);

} // namespace

namespace cmd_paths_internal {

void print(const char *format, ...) {
    std::va_list args;
    va_start(args, format);
    const cmdpaths_output *out = installed.load(std::memory_order_acquire);
    if (!out) {
        std::vprintf(format, args);
    } else if (out->write) {
        // The longest message is a dump line with its path; most fit here.
        char local[1024];
        std::va_list again;
        va_copy(again, args);
        const int n = std::vsnprintf(local, sizeof local, format, args);
        if (n >= 0 && size_t(n) < sizeof local) {
            out->write(out->ctx, local, size_t(n));
        } else if (n >= 0) {
            // Without memory for the whole text the host gets what fitted.
            char *text = static_cast<char *>(std::malloc(size_t(n) + 1));
            if (text) std::vsnprintf(text, size_t(n) + 1, format, again);
            out->write(out->ctx, text ? text : local, text ? size_t(n) : sizeof local - 1);
            std::free(text);
        }
        va_end(again);
    }
    va_end(args);
}

const cmdpaths_output *set_output(const cmdpaths_output *output) {
    return installed.exchange(output, std::memory_order_acq_rel);
}

} // namespace cmd_paths_internal

// The tool's own build of the lookups exports nothing.
#ifndef CMD_PATHS_ENGINE_ONLY
extern "C" const cmdpaths_output *cmdpaths_set_output(const cmdpaths_output *output) {
    return cmd_paths_internal::set_output(output);
}
#endif
