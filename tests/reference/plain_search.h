// The greedy coder's reference: its match search worded as the coding rules are, scanning
// every window position farthest first. Tests and benchmarks compare the indexed search with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "block_writer.h"
#include "compress.h"
#include "match_search.h"

inline Match plainMatchAt(std::span<const uint8_t> input, size_t p)
{
    const auto limit = static_cast<uint32_t>(std::min<size_t>(kMaxReferenceLength, input.size() - p));
    const size_t window = p > kMaxDistance ? p - kMaxDistance : 0;
    Match best;
    for (size_t c = window; c < p; ++c) {
        if (input[c] != input[p]) continue;
        uint32_t length = 1;
        while (length < limit && input[c + length] == input[p + length]) ++length;
        if (length >= kMaxReferenceLength) return {kMaxReferenceLength, static_cast<uint32_t>(p - c)};
        if (length >= kMinReferenceLength && length > best.length) best = {length, static_cast<uint32_t>(p - c)};
    }
    return best;
}

// compressBlock's contract, with the plain scan.
inline uint32_t compressBlockPlain(std::span<const uint8_t> input, std::span<uint8_t> output)
{
    if (input.empty() || output.size() < maxBlockLength(input.size())) return 0;
    return writeBlock(input, output, [&](size_t p, unsigned) { return plainMatchAt(input, p); });
}
