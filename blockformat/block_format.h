// The compressed graphics block: groups of a control byte (flags, most significant bit
// first, 1 = reference) and up to eight tokens. A literal token is one byte; a reference
// token is b0 b1 with length b0 >> 2 and distance ((b0 & 3) << 8) | b1.
#pragma once

#include <cstdint>

inline constexpr unsigned kTokensPerGroup = 8;
inline constexpr uint32_t kMaxReferenceLength = 63;  // 6 bits
inline constexpr uint32_t kMinReferenceLength = 2;   // what the encoder writes
inline constexpr uint32_t kMaxDistance = 1023;        // 10 bits

inline constexpr uint8_t referenceByte0(uint32_t length, uint32_t distance)
{
    return static_cast<uint8_t>((length << 2) | (distance >> 8));
}
inline constexpr uint8_t referenceByte1(uint32_t distance)
{
    return static_cast<uint8_t>(distance & 0xFF);
}
inline constexpr uint32_t referenceLength(uint8_t b0)
{
    return b0 >> 2;
}
inline constexpr uint32_t referenceDistance(uint8_t b0, uint8_t b1)
{
    return uint32_t{static_cast<uint8_t>(b0 & 0x03)} << 8 | b1;
}
