// The block encoder: a greedy LZ coder whose every choice is fixed, so one input always
// gives one block. It writes only inside `output` and allocates nothing but its match index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The largest block an input of this length can give: every token a literal.
constexpr size_t maxBlockLength(size_t inputLength)
{
    return inputLength + (inputLength + 7) / 8;
}

// Writes the block of `input` from output[0] on and returns its length. Returns 0, writing
// nothing, for an empty input or when `output` is shorter than maxBlockLength(input.size()).
uint32_t compressBlock(std::span<const uint8_t> input, std::span<uint8_t> output);

// Writes the shortest block that decodes to `input`: among all token sequences the format
// allows, one with the fewest bytes, control bytes included. Same contract as compressBlock.
uint32_t compressBlockOptimal(std::span<const uint8_t> input, std::span<uint8_t> output);
