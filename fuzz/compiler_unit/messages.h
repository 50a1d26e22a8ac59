/* SPDX-License-Identifier: Apache-2.0 */
// Shared by the compiler's two harnesses: a message is one line of printable
// ASCII (input bytes in it are escaped) and names its place.
#pragma once

#include "diagnostics.h"

#include <cstdlib>

inline void check_messages(const cmdpaths_gen::Diagnostics &diags)
{
    for (const auto &d : diags.all()) {
        if (d.text.empty() || d.where.line < 0 || d.where.column < 0)
            std::abort();
        for (const char c : cmdpaths_gen::format(d))
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
                std::abort();
    }
}
