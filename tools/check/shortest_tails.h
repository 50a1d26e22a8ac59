/* SPDX-License-Identifier: Apache-2.0 */
// The smallest size of a path pool's tails, found in time linear in the
// bytes of the paths.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace cmdpaths::check {

// The sum over `paths`, in their order, of (shortest tail + 1): a path's
// shortest tail follows the longest prefix prefix(P, d) (up to, not
// including, its (d + 1)-th '/'; d >= 1) that an earlier path holding at
// least d '/' shares; a path that shares none is its own tail.
uint64_t shortest_tails_bytes(std::span<const std::string_view> paths);

} // namespace cmdpaths::check
