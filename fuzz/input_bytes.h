#pragma once
// A fuzz input read as a program: bytes, small numbers and pieces, taken in order; zero once it is used up.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorrin::fuzz {

class InputBytes {
public:
    InputBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool Empty() const { return at_ >= size_; }
    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    // A little-endian number of `bytes` bytes (up to 4).
    std::uint32_t Number(int bytes)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            value |= std::uint32_t{Byte()} << (8 * i);
        }
        return value;
    }
    // The next `count` bytes, fewer at the end of the input.
    std::vector<std::uint8_t> Take(std::size_t count)
    {
        const std::size_t taken = std::min(count, size_ - std::min(at_, size_));
        std::vector<std::uint8_t> piece(data_ + at_, data_ + at_ + taken);
        at_ += taken;
        return piece;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

}  // namespace quorrin::fuzz
