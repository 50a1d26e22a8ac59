/* SPDX-License-Identifier: Apache-2.0 */
// The sizing of the tables, which proves that every walk over them ends,
// and the check of the process's data definitions: inline, so that the
// lookups (cmd_paths.cpp) and the reverse lookup (cmd_paths_find.cpp) reach
// them directly over the library's constant instance, passing no instance.
// Private to the lookups' sources.
#pragma once

#include "cmd_paths_engine.h"
#include "own_data.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <pthread.h>

namespace cmd_paths_engine {

// Walk limits: the arrays carry no length, only a terminator.
constexpr int32_t descriptor_limit = 10000;
constexpr int32_t entry_limit = 100000;

// Holds a mutex for its scope. Locking a default mutex that the thread does
// not hold cannot fail.
class LockHold {
  public:
    explicit LockHold(pthread_mutex_t &m) : m_(m) { pthread_mutex_lock(&m_); }
    ~LockHold() { pthread_mutex_unlock(&m_); }
    LockHold(const LockHold &) = delete;
    LockHold &operator=(const LockHold &) = delete;

  private:
    pthread_mutex_t &m_;
};

CMD_PATHS_FOLDED inline void Engine::require_own_data() const {
#ifndef CMD_PATHS_ENGINE_ONLY
    if (own_data) cmd_paths_internal::require_own_data();
#endif
}

// The state that the sizing writes and how it is published: cmd_paths.cpp.
CMD_PATHS_FOLDED inline int32_t Engine::cmd_paths_table_sizing() const {
    if (sized.load(std::memory_order_acquire)) return 1;
    const LockHold hold(sizing_lock);
    if (sized.load(std::memory_order_relaxed)) return 1;
    require_own_data();

    int32_t n = 0;
    while (n < descriptor_limit && comp_info_table_def[n].comp_num != 0) ++n;
    if (n == descriptor_limit) return 0;

    int32_t *highest = nullptr;
    if (n > 0) {
        highest = static_cast<int32_t *>(std::malloc(sizeof(int32_t) * size_t(n)));
        if (!highest) return 0;
    }
    for (int32_t i = 0; i < n; ++i) {
        const cmd_path_entry *table = comp_info_table_def[i].entries;
        if (!table) {
            highest[i] = 0;
            continue;
        }
        int32_t k = 0;
        while (k < entry_limit && table[k].entry_num != 0) ++k;
        if (k == entry_limit) {
            std::free(highest);
            return 0;
        }
        highest[i] = k - 1;
    }
    cmd_max_entry_idx = highest;
    cmd_max_comp_idx = n - 1;
    sized.store(true, std::memory_order_release);
    return 1;
}

} // namespace cmd_paths_engine
