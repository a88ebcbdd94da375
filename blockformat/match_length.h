// What a match search finds, and how long two places of the input agree.
#pragma once

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "block_format.h"

struct Match {
    uint32_t length = 0;  // 0: no match, emit a literal
    uint32_t distance = 0;
};

// Bytes that agree from c and p onward, counted from `known` on (the first `known` already
// agree) and never past `limit`. One byte at a time: fast where most candidates fail at once.
inline uint32_t matchLength(std::span<const uint8_t> input, size_t c, size_t p, uint32_t known, uint32_t limit)
{
    assert(c < p && p + limit <= input.size() && known <= limit);
    uint32_t length = known;
    while (length < limit && input[c + length] == input[p + length]) ++length;
    return length;
}

// The same count, eight bytes at a time: fast where matches tend to be long.
inline uint32_t wordwiseMatchLength(std::span<const uint8_t> input, size_t c, size_t p, uint32_t known, uint32_t limit)
{
    assert(c < p && p + limit <= input.size() && known <= limit);
    uint32_t length = known;
    if constexpr (std::endian::native == std::endian::little) {
        // The first differing byte is the lowest set byte of the XOR.
        while (length + 8 <= limit) {
            uint64_t a;
            uint64_t b;
            std::memcpy(&a, input.data() + c + length, 8);
            std::memcpy(&b, input.data() + p + length, 8);
            if (a != b) return length + static_cast<uint32_t>(std::countr_zero(a ^ b) / 8);
            length += 8;
        }
    }
    return matchLength(input, c, p, length, limit);
}

// The first position at which a match for p can start: kMaxDistance bytes back at most.
inline size_t windowStart(size_t p)
{
    return p > kMaxDistance ? p - kMaxDistance : 0;
}
