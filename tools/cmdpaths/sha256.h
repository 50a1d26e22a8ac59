/* SPDX-License-Identifier: Apache-2.0 */
// SHA-256 (FIPS 180-4), for the catalogue's identity in `cmdpaths --version`.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace cmdpaths_tool {

class Sha256 {
public:
    void update(std::string_view bytes);
    // The digest of everything given, as 64 lower-case hex digits. Call once.
    std::string hex_digest();

private:
    void block(const unsigned char *p);

    std::array<uint32_t, 8> h_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                               0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::array<unsigned char, 64> pending_{};
    std::size_t pending_size_ = 0;
    uint64_t length_ = 0;
};

} // namespace cmdpaths_tool
