/* SPDX-License-Identifier: Apache-2.0 */
// The process's definitions of the exported data must be the library's own.
#pragma once

#include <atomic>

namespace cmd_paths_internal {

// Set once the process's definitions are checked.
extern std::atomic<bool> own_data_checked;
void check_own_data();

// Ends the process, with a message on standard error that says how to
// rebuild the program, when the process's definition of an exported table
// or variable is not the library's own: a program that holds a copy of it
// (a copy relocation) would read and write its copy, unseen by the library,
// and an upgraded library outgrows the copy. Checked once per process, at
// the first lookup that reads the data; later calls cost one load, inline.
// Relaxed: the flag publishes nothing. A thread that does not yet see it
// set checks again, which reads only constant data and gives the same
// result.
inline void require_own_data() {
    if (!own_data_checked.load(std::memory_order_relaxed)) check_own_data();
}

} // namespace cmd_paths_internal
