/* SPDX-License-Identifier: Apache-2.0 */
// The benchmark catalogue's routing unit: component 1, whose attribute ids
// are 0x??010000 + entry number (0x8000 added for a foreign attribute).
#pragma once

#include "cmd_paths.h"

inline constexpr int32_t bench_entry_count = 1121;
