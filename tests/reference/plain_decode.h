// The decoder's reference: the block format worded as its rules are, one token and one byte at
// a time. Tests and the decoder's fuzz target compare the decoder with it.
#pragma once

#include <cstdint>
#include <span>

#include "block_format.h"
#include "decompress.h"

// Both lengths count what the block asks for, not what was stored, so a short or empty output
// still yields the full produced length. A block that ends early returns with truncated set and
// the counts reached so far.
inline DecodeResult decodeBlockPlain(std::span<const uint8_t> block, uint32_t declaredSize, std::span<uint8_t> output)
{
    DecodeResult result;
    uint32_t& produced = result.producedLength;
    uint32_t& consumed = result.blockLength;
    auto put = [&](uint32_t position, uint8_t value) {
        if (position < output.size()) output[position] = value;
    };
    // A source byte that lies past the end of output reads as 0, because put dropped it.
    auto producedAt = [&](uint32_t position) -> uint8_t { return position < output.size() ? output[position] : 0; };
    for (;;) {
        if (consumed >= block.size()) {
            result.truncated = true;
            return result;
        }
        uint8_t control = block[consumed++];
        for (unsigned flag = 0; flag < kTokensPerGroup; ++flag, control = static_cast<uint8_t>(control << 1)) {
            if ((control & 0x80) == 0) {
                if (consumed >= block.size()) {
                    result.truncated = true;
                    return result;
                }
                put(produced++, block[consumed++]);
            } else {
                // consumed never passes block.size(), so this subtraction cannot wrap.
                if (block.size() - consumed < 2) {
                    result.truncated = true;
                    return result;
                }
                const uint32_t length = referenceLength(block[consumed]);
                const uint32_t distance = referenceDistance(block[consumed], block[consumed + 1]);
                consumed += 2;
                // One byte at a time, so a reference may read bytes it has just written: distance
                // 1 repeats the last byte length times.
                for (uint32_t j = 0; j < length; ++j) {
                    const uint32_t target = produced + j;
                    put(target, distance != 0 && distance <= target ? producedAt(target - distance) : 0);
                }
                produced += length;
            }
            // Tested after a whole token: a declared size of 0 still decodes one token, and a
            // final reference may overshoot.
            if (produced >= declaredSize) return result;
        }
    }
}
