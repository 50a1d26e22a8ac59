// SPDX-License-Identifier: Apache-2.0
// Hostile name lookups over the bundled registry: any NUL-terminated bytes
// as a component name, any component number, any buffer size up to the
// buffer given.
#include "cmd_paths.h"
#include "fuzz_input.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

[[noreturn]] void broken(const char *what, int32_t a) {
    std::fprintf(stderr, "names harness: %s (%d)\n", what, a);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_input::quiet_stdout();
    fuzz_input::Reader in(data, size);
    const int32_t number = in.take<int32_t>();
    const uint8_t buf_size = in.take<uint8_t>();
    size_t n = 0;
    const uint8_t *rest = in.rest(n);
    const std::string name(reinterpret_cast<const char *>(rest), n); // NUL-terminated copy

    int32_t found = -1;
    if (find_comp_index_from_name(name.c_str(), 0, &found)) {
        if (found < 0 || found >= last_component_idx ||
            std::strcmp(component_idx_2_name[found], name.c_str()) != 0)
            broken("name found at the wrong number", found);
    }

    // A buffer of exactly buf_size bytes, so that a write past it is seen.
    char *buf = static_cast<char *>(std::malloc(buf_size ? buf_size : 1));
    const int32_t r = find_comp_name_from_index(number, buf, buf_size);
    if (r != (number >= 0 && number < last_component_idx ? 1 : 0)) broken("number lookup", number);
    if (r == 1 && buf_size > 0 &&
        std::strncmp(buf, component_idx_2_name[number], buf_size) != 0)
        broken("name copied", number);
    std::free(buf);
    return 0;
}
