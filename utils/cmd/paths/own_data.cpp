// SPDX-License-Identifier: Apache-2.0
// A program built without position-independent code (-fno-pie -no-pie) on
// targets whose compilers reach external data directly there (32-bit ARM,
// s390x), or one linked against a release that let it copy the data, holds
// copies of the exported tables made by its own copy relocations. The
// linker refuses such a link only on x86, and the loader refuses such a
// program only there. Everywhere else the library finds it out here: the
// process's definition of each exported object, the first in the loader's
// search order, must be the library's own object.
#include "own_data.h"

#include "cmd_paths.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>

namespace cmd_paths_internal {
namespace {

// True when `name` is defined by the main program (the copy of a copy
// relocation) at another address than the library's object `own`. A
// definition in another library, or none that the search reaches, is no
// copy of this program's.
bool copied_by_program(const char *name, const void *own) {
    void *found = dlsym(RTLD_DEFAULT, name);
    if (!found || found == own) return false;
    Dl_info info;
    link_map *map = nullptr;
    if (!dladdr1(found, &info, reinterpret_cast<void **>(&map), RTLD_DL_LINKMAP) || !map)
        return false;
    return map->l_prev == nullptr; // the first object of the namespace: the program
}

[[noreturn]] void refuse(const char *name) {
    std::fprintf(stderr,
                 "libcmdpaths: %s holds its own copy of `%s' (a copy relocation), which the "
                 "library neither sees nor keeps the size of: build the program as a "
                 "position-independent executable (-fPIE -pie) or with -fPIC, including "
                 "<cmdpaths/cmd_paths.h> for the declarations, and link it again\n",
                 program_invocation_name, name);
    std::abort();
}

void check_all() {
    const struct {
        const char *name;
        const void *own;
    } objects[] = {
        {"comp_info_table_def", comp_info_table_def},
        {"component_idx_2_name", component_idx_2_name},
        {"last_component_idx", &last_component_idx},
        {"cmd_comp_index", &cmd_comp_index},
        {"cmd_exact_path_found", &cmd_exact_path_found},
    };
    for (const auto &o : objects)
        if (copied_by_program(o.name, o.own)) refuse(o.name);

    // Each unit's <name>_command_info_table, the object that its
    // descriptor points to.
    constexpr char suffix[] = "_command_info_table";
    char local[128];
    for (int32_t i = 0; i + 1 < last_component_idx && comp_info_table_def[i].comp_num != 0; ++i) {
        const void *own = comp_info_table_def[i].info_table;
        const char *unit = component_idx_2_name[i + 1];
        if (!own || !unit) continue;
        const size_t n = std::strlen(unit);
        char *name = n + sizeof suffix <= sizeof local
                         ? local
                         : static_cast<char *>(std::malloc(n + sizeof suffix));
        if (!name) continue; // no memory to spell a long name: left unchecked
        std::memcpy(name, unit, n);
        std::memcpy(name + n, suffix, sizeof suffix);
        if (copied_by_program(name, own)) refuse(name);
        if (name != local) std::free(name);
    }
}

} // namespace

constinit std::atomic<bool> own_data_checked{false};

void check_own_data() {
    check_all();
    own_data_checked.store(true, std::memory_order_relaxed);
}

} // namespace cmd_paths_internal
