// SPDX-License-Identifier: Apache-2.0
// Bytes as registry.yaml: read, and when clean the registry and the tables
// of its empty units emitted, all in process. Every message must stay one
// line of printable text, whatever bytes the input holds.
#include "emit.h"
#include "reader.h"
#include "tables.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "../compiler_unit/messages.h"

using namespace cmdpaths_gen;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Diagnostics diags;
    const Registry registry =
        parse_registry("registry.yaml", std::string_view(reinterpret_cast<const char *>(data), size), diags);
    if (!diags.errors()) {
        if (emit_registry(registry).empty())
            std::abort();
        for (const auto &c : registry.components)
            if (c.kind == Kind::empty || c.kind == Kind::empty_bare)
                (void)emit_unit(empty_tables(c));
    }
    check_messages(diags);
    return 0;
}
