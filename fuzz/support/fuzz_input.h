/* SPDX-License-Identifier: Apache-2.0 */
// Shared pieces of the lookup harnesses: a reader that takes numbers from
// the front of a fuzz input (zeros once it is used up), and a quiet process
// (standard output to /dev/null, the system log dropped) so that the
// library's messages do not slow the fuzzer down.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fuzz_input {

class Reader {
public:
    Reader(const uint8_t *data, size_t size) : data_(data), left_(size) {}
    bool empty() const { return left_ == 0; }
    template <class T>
    T take() {
        T v{};
        const size_t n = left_ < sizeof v ? left_ : sizeof v;
        std::memcpy(&v, data_, n);
        data_ += n;
        left_ -= n;
        return v;
    }
    // The rest of the input.
    const uint8_t *rest(size_t &size) {
        size = left_;
        left_ = 0;
        return data_;
    }

private:
    const uint8_t *data_;
    size_t left_;
};

// Sends standard output to /dev/null, once.
void quiet_stdout();

} // namespace fuzz_input
