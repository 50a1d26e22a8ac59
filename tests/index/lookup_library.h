/* SPDX-License-Identifier: Apache-2.0 */
// One build of the lookups over a catalogue, loaded with dlopen so that a
// program can hold the indexed build and the scanning build side by side,
// each with its own sizing, shared buffer and exported variables.
#pragma once

#include <dlfcn.h>

#include <stdexcept>
#include <string>

// The records only: cmd_paths.h would tie the program to a libcmdpaths of
// its own.
#include "cmd_paths_types.h"

namespace index_test {

// The exported functions that the programs call, as cmd_paths.h declares them.
extern "C" {
using FindCompIndexFromName = int32_t (*)(const char *, int32_t, int32_t *);
using FindAttr = const cmd_path_entry *(*)(int32_t, int32_t, uint32_t, const char **);
using PathGet = const char *(*)(int32_t, uint32_t, uint8_t *);
using XmlPathGet = const char *(*)(int32_t, uint32_t, uint32_t *, uint32_t);
using PathGetFromEntry = const char *(*)(int32_t, int32_t);
using EnumGet = const char *(*)(int32_t, uint32_t, int32_t);
using EnumMapGet = int32_t (*)(int32_t, uint32_t, int32_t);
using SrAddAttr = int32_t (*)(cmd_sr_cmd *, uint32_t, uint32_t, const uint32_t *, int32_t *);
using FindPath = int32_t (*)(int32_t, const char *, uint32_t *, int32_t *, int32_t *);
using PathComplete = char *(*)(const cmd_path_entry *, int32_t, const char *, uint32_t, uint32_t, uint32_t, char *,
                               char *);
}

struct LookupLibrary {
    void *handle = nullptr;
    const comp_info_def *descriptors = nullptr;
    const char *const *names = nullptr;
    const int32_t *name_count = nullptr;
    int32_t *comp_index = nullptr;
    int32_t *exact = nullptr;
    FindCompIndexFromName find_comp_index_from_name = nullptr;
    FindAttr find_attr = nullptr;
    PathGet path_get = nullptr;
    XmlPathGet xmlpath_get = nullptr;
    PathGetFromEntry path_get_from_entry = nullptr;
    EnumGet enum_get = nullptr;
    EnumMapGet enum_map_get = nullptr;
    SrAddAttr sr_add_attr = nullptr;
    FindPath find_path = nullptr;
    PathComplete path_complete = nullptr;
};

template <class T>
void resolve(void *handle, const char *name, T &to) {
    void *p = dlsym(handle, name);
    if (!p) throw std::runtime_error(std::string("no symbol ") + name);
    to = reinterpret_cast<T>(p);
}

// Loads the library at `path` on its own (RTLD_LOCAL): its references to
// its own functions and tables stay inside it.
inline LookupLibrary load_library(const char *path) {
    LookupLibrary lib;
    lib.handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!lib.handle) throw std::runtime_error(std::string("cannot load ") + path + ": " + dlerror());
    resolve(lib.handle, "comp_info_table_def", lib.descriptors);
    resolve(lib.handle, "component_idx_2_name", lib.names);
    resolve(lib.handle, "last_component_idx", lib.name_count);
    resolve(lib.handle, "cmd_comp_index", lib.comp_index);
    resolve(lib.handle, "cmd_exact_path_found", lib.exact);
    resolve(lib.handle, "find_comp_index_from_name", lib.find_comp_index_from_name);
    resolve(lib.handle, "cmd_find_attr", lib.find_attr);
    resolve(lib.handle, "cmd_path_get", lib.path_get);
    resolve(lib.handle, "cmd_xmlpath_get", lib.xmlpath_get);
    resolve(lib.handle, "cmd_path_get_from_entry", lib.path_get_from_entry);
    resolve(lib.handle, "cmd_enum_get", lib.enum_get);
    resolve(lib.handle, "cmd_enum_map_get", lib.enum_map_get);
    resolve(lib.handle, "cmd_sr_add_attr", lib.sr_add_attr);
    resolve(lib.handle, "cmdpaths_find_path", lib.find_path);
    resolve(lib.handle, "cmd_path_complete", lib.path_complete);
    return lib;
}

} // namespace index_test
