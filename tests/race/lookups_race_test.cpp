// SPDX-License-Identifier: Apache-2.0
// 16 threads call the read-only lookups at once, from the start of a process
// in which no lookup has happened yet: sizing, bounds, search, names,
// enumeration membership, the reverse lookup of cli paths, and the dump in a
// mode that lists nothing, which only allocates the shared path buffer. Each round is a fresh process, so
// that the first-use sizing and allocation race every time. Meanwhile one
// more thread swaps the output of the library's messages, which every pass
// makes once, between two outputs of the test's.
#include "cmd_paths.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <latch>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int thread_count = 16;
constexpr int iterations = 20;
constexpr int rounds = 8;
// A dump mode outside 0 to 4 walks the table and prints nothing.
constexpr int32_t silent_mode = 99;

std::atomic<int> failures{0};

// The two outputs that the messages go to, each counting what it received.
constexpr char bounds_line[] = "cmd_path_get: invalid attribute index 0 component 1\n";
std::atomic<int> received[2];
void count(void *ctx, const char *text, size_t len) {
    if (len != sizeof bounds_line - 1 || std::strcmp(text, bounds_line) != 0)
        failures.fetch_add(1);
    static_cast<std::atomic<int> *>(ctx)->fetch_add(1);
}
const cmdpaths_output outputs[2] = {{count, &received[0]}, {count, &received[1]}};

void fail(const char *what, int32_t a, int32_t b) {
    failures.fetch_add(1);
    std::fprintf(stderr, "lookups_race: %s (%d, %d)\n", what, a, b);
}

// One pass over the catalogue; the descriptors and tables are read in place,
// as a host reads them.
void pass() {
    if (cmd_paths_table_sizing() != 1) fail("sizing failed", 0, 0);
    if (cmd_paths_check_bounds(0, -1, nullptr) != 0) fail("bounds of entry -1", 0, -1);
    for (int32_t idx = 0; comp_info_table_def[idx].comp_num != 0; ++idx) {
        const comp_info_def &comp = comp_info_table_def[idx];
        const int32_t number = idx + 1;
        if (number < last_component_idx) {
            int32_t found = -1;
            if (!find_comp_index_from_name(component_idx_2_name[number], 0, &found) ||
                found != number)
                fail("name lookup", number, found);
            char name[32];
            if (!find_comp_name_from_index(number, name, sizeof name) ||
                std::strncmp(name, component_idx_2_name[number], sizeof name) != 0)
                fail("number lookup", number, 0);
        }
        // An empty table fails entry 0 with a line on standard output:
        // only absent and populated ones are checked.
        const bool empty = comp.entries && comp.entries[0].entry_num == 0;
        if (!empty && cmd_paths_check_bounds(idx, 0, nullptr) != 1) fail("bounds", idx, 0);
        if (!comp.entries || empty) continue;
        cmd_path_show(number, silent_mode);
        int32_t k = 0;
        for (; comp.entries[k].entry_num != 0; ++k) {
            const cmd_path_entry &e = comp.entries[k];
            if (!cmd_paths_check_bounds(idx, k, nullptr)) fail("bounds", idx, k);
            const cmd_path_entry *hit = cmd_find_attr(idx, e.cid, e.attr, nullptr);
            if (!hit || ((hit->attr ^ e.attr) & 0xFFFFFF) != 0) fail("search", idx, k);
            if (e.enum_idx != 0 && ((e.attr >> 16) & 0xFF) != 0xFF) {
                const cmd_enum_item *items = comp.enum_table + e.enum_idx;
                const int32_t r = cmd_enum_map_get(e.cid, e.attr, items[0].value);
                if (r != 0 && r != -1) fail("enum membership", idx, k);
            }
            if (k % 4 == 0) {
                // The cli path, expanded into a buffer of this thread's, and
                // found back.
                thread_local std::vector<char> buf(CMD_PATH_BUF_SIZE);
                const char *path = cmd_path_complete(comp.entries, k, comp.path_pool, 12, 16, 20, buf.data(),
                                                     buf.data() + buf.size());
                uint32_t cursor = 0;
                int32_t c = -1, at = -1;
                bool seen = false;
                while (path && cmdpaths_find_path(3, path, &cursor, &c, &at) == 1) seen |= c == idx && at == k;
                if (!seen) fail("reverse lookup", idx, k);
            }
        }
        if (k > 0 && cmd_paths_check_bounds(idx, k - 1, nullptr) != 1) fail("last entry", idx, k);
    }
}

int race() {
    cmdpaths_set_output(&outputs[0]);
    std::latch start(thread_count + 1);
    std::atomic<bool> done{false};
    std::thread swapper([&] {
        start.arrive_and_wait();
        for (int n = 0; !done.load(); ++n) cmdpaths_set_output(&outputs[n % 2]);
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t)
        threads.emplace_back([&] {
            start.arrive_and_wait();
            for (int i = 0; i < iterations; ++i) pass();
        });
    for (std::thread &t : threads) t.join();
    done.store(true);
    swapper.join();
    // Every message reached one of the outputs, whole, and none was lost.
    if (received[0].load() + received[1].load() != thread_count * iterations)
        fail("messages received", received[0].load() + received[1].load(), thread_count * iterations);
    return failures.load() == 0 ? 0 : 1;
}

} // namespace

int main() {
    // The parent makes no lookup and starts no thread: every round is a
    // forked child that starts with the library as loaded. A fork rather
    // than a new program, so that the test runs under an emulator too.
    for (int r = 0; r < rounds; ++r) {
        const pid_t pid = fork();
        if (pid < 0) {
            std::perror("lookups_race: fork");
            return 1;
        }
        if (pid == 0) std::_Exit(race());
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "lookups_race: round %d failed (status 0x%x)\n", r, status);
            return 1;
        }
    }
    std::printf("%d rounds of %d threads x %d passes: no fault\n", rounds, thread_count, iterations);
    return 0;
}
