// SPDX-License-Identifier: Apache-2.0
// Bytes as the definitions file of unit "fz" in a fixed registry: read, and
// when clean built into tables and emitted, all in process. Every message
// must stay one line of printable text, whatever bytes the input holds.
#include "emit.h"
#include "reader.h"
#include "tables.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "messages.h"

using namespace cmdpaths_gen;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const Registry registry = [] {
        Diagnostics d;
        Registry r = parse_registry("registry.yaml",
                                    "placeholder: zero\ncomponents:\n  - [1, gone, absent]\n"
                                    "  - [2, idle, empty]\n  - [3, fz, unit]\n",
                                    d);
        if (d.errors())
            std::abort();
        return r;
    }();
    Diagnostics diags;
    const Unit unit = parse_unit("fz.yaml", std::string_view(reinterpret_cast<const char *>(data), size),
                                 registry.components[2], diags);
    if (unit.clean) {
        const UnitTables tables = build_tables(unit, diags);
        if (emit_unit(tables).empty())
            std::abort();
    }
    check_messages(diags);
    return 0;
}
