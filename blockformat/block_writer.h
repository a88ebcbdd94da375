// Writes a block from a sequence of tokens: groups of a control byte and up to eight tokens.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>

#include "block_format.h"
#include "match_search.h"

// `tokenAt(p, slot)` gives the token at input position p, which takes that slot (0-7) of its
// group: length 0 a literal, else a reference that stays inside the input. It is called once
// per token, in input order. The first token is always a literal. `output` holds at least
// maxBlockLength(input.size()) bytes and input holds at least one. Returns the block length.
template <class TokenAt>
uint32_t writeBlock(std::span<const uint8_t> input, std::span<uint8_t> output, TokenAt tokenAt)
{
    assert(!input.empty() && output.size() >= input.size() + (input.size() + 7) / 8);
    const size_t count = input.size();
    // The first token's flag, 0, already stands in the group.
    output[1] = input[0];
    size_t p = 1;
    size_t out = 2;
    size_t control = 0;
    unsigned flags = 0;
    unsigned inGroup = 1;
    if (p == count) {
        output[control] = 0;
        return static_cast<uint32_t>(out);
    }
    for (;;) {
        const Match match = tokenAt(p, inGroup);
        assert(match.length == 0 || (match.length >= kMinReferenceLength && match.length <= kMaxReferenceLength &&
                                     match.distance >= 1 && match.distance <= std::min<size_t>(p, kMaxDistance) &&
                                     p + match.length <= count));
        unsigned flag = 0;
        if (match.length == 0) {
            output[out++] = input[p++];
        } else {
            output[out++] = referenceByte0(match.length, match.distance);
            output[out++] = referenceByte1(match.distance);
            p += match.length;
            flag = 1;
        }
        flags = ((flags << 1) | flag) & 0xFF;
        ++inGroup;
        if (inGroup == kTokensPerGroup || p == count) {
            // A last group of fewer tokens keeps its flags in the high bits, zeros below.
            output[control] = static_cast<uint8_t>(flags << (kTokensPerGroup - inGroup));
            if (p == count) return static_cast<uint32_t>(out);
            control = out++;
            flags = 0;
            inGroup = 0;
        }
    }
}
