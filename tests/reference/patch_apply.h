// Patch appliers written from the two formats' descriptions alone, not from the writer's code:
// what a patcher does with the patches compressor writes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <zlib.h>

namespace reference {

inline uint32_t crc32Of(std::span<const uint8_t> bytes)
{
    // The inner call yields zlib's starting value, so an empty span gives 0.
    return static_cast<uint32_t>(::crc32(::crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}

// The CRC-32s are those stored in the patch; applyBps hands them out only after they matched the
// computed ones.
struct BpsResult {
    std::vector<uint8_t> target;
    uint32_t sourceCrc = 0;
    uint32_t targetCrc = 0;
    uint32_t patchCrc = 0;
};

// Applies a BPS patch; none when it is malformed, its source size or CRC-32 does not fit
// `source`, or the CRC-32s it carries of the target and of itself are wrong.
inline std::optional<BpsResult> applyBps(std::span<const uint8_t> source, std::span<const uint8_t> patch)
{
    // Four bytes of marker and twelve of closing CRC-32s are the least a patch can have; the size
    // test comes first so that the marker is not read past the end.
    if (patch.size() < 4 + 12 || std::string(patch.begin(), patch.begin() + 4) != "BPS1") return std::nullopt;
    size_t at = 4;
    const size_t actionsEnd = patch.size() - 12;
    // Stays set once a number cannot be read. number() then returns 0, which looks like a value,
    // so bad must be tested before the result is relied on.
    bool bad = false;
    // Seven bits per byte, lowest first, with the high bit marking the last byte. Adding shift
    // after each continued byte gives every value a single spelling: 0x80 is 0, 0xff is 127, and
    // 0x00 0x80 is 128.
    auto number = [&]() -> uint64_t {
        uint64_t value = 0;
        uint64_t shift = 1;
        for (;;) {
            // At most nine bytes are taken, which keeps value within 64 bits.
            if (at >= actionsEnd || shift > (uint64_t{1} << 56)) {
                bad = true;
                return 0;
            }
            const uint8_t x = patch[at++];
            value += (x & 0x7f) * shift;
            if (x & 0x80) return value;
            shift <<= 7;
            value += shift;
        }
    };
    auto le32 = [&](size_t from) {
        return uint32_t{patch[from]} | uint32_t{patch[from + 1]} << 8 | uint32_t{patch[from + 2]} << 16 |
               uint32_t{patch[from + 3]} << 24;
    };
    const uint64_t sourceSize = number();
    const uint64_t targetSize = number();
    const uint64_t metadata = number();
    // The metadata length is compared with the bytes left rather than added to at, so a huge one
    // cannot wrap round. The target is limited to 2^28 bytes before anything is allocated.
    if (bad || sourceSize != source.size() || metadata > actionsEnd - at || targetSize > (uint64_t{1} << 28)) return std::nullopt;
    at += metadata;
    BpsResult result;
    std::vector<uint8_t>& target = result.target;
    target.assign(targetSize, 0);
    uint64_t out = 0;
    // Both offsets live across actions: each copy's distance counts from where the previous copy
    // of the same kind ended.
    int64_t sourceOffset = 0;
    int64_t targetOffset = 0;
    while (at < actionsEnd) {
        const uint64_t data = number();
        // The low two bits choose the action and the rest is the length less one: 13 is action 1
        // with length 4.
        const uint64_t action = data & 3;
        const uint64_t length = (data >> 2) + 1;
        if (bad || out + length > targetSize) return std::nullopt;
        switch (action) {
        case 0:  // SourceRead
            if (out + length > source.size()) return std::nullopt;
            for (uint64_t i = 0; i < length; ++i) target[out + i] = source[out + i];
            break;
        case 1:  // TargetRead
            if (length > actionsEnd - at) return std::nullopt;
            for (uint64_t i = 0; i < length; ++i) target[out + i] = patch[at++];
            break;
        case 2: {  // SourceCopy
            const uint64_t d = number();
            // The lowest bit is the sign and the rest the distance: 4 moves forward 2, 5 moves
            // back 2.
            sourceOffset += (d & 1) ? -static_cast<int64_t>(d >> 1) : static_cast<int64_t>(d >> 1);
            if (bad || sourceOffset < 0 || static_cast<uint64_t>(sourceOffset) + length > source.size()) return std::nullopt;
            for (uint64_t i = 0; i < length; ++i) target[out + i] = source[sourceOffset++];
            break;
        }
        default: {  // TargetCopy
            const uint64_t d = number();
            targetOffset += (d & 1) ? -static_cast<int64_t>(d >> 1) : static_cast<int64_t>(d >> 1);
            // Only the start must already be written; the copy may run on into bytes it produces
            // itself.
            if (bad || targetOffset < 0 || static_cast<uint64_t>(targetOffset) >= out) return std::nullopt;
            // Must go byte by byte, upwards: with out at 1, offset 0 and length 5, the first byte
            // is repeated five times. A block copy would break such runs.
            for (uint64_t i = 0; i < length; ++i) target[out + i] = target[targetOffset++];
            break;
        }
        }
        out += length;
    }
    if (out != targetSize) return std::nullopt;
    result.sourceCrc = le32(actionsEnd);
    result.targetCrc = le32(actionsEnd + 4);
    result.patchCrc = le32(actionsEnd + 8);
    // The patch's own CRC-32 covers everything before its last four bytes, the other two CRC-32s
    // included.
    if (result.sourceCrc != crc32Of(source) || result.targetCrc != crc32Of(target) ||
        result.patchCrc != crc32Of(patch.first(patch.size() - 4)))
        return std::nullopt;
    return result;
}

// Applies an IPS patch to a copy of `source`; none when it is malformed.
inline std::optional<std::vector<uint8_t>> applyIps(std::span<const uint8_t> source, std::span<const uint8_t> patch)
{
    if (patch.size() < 8 || std::string(patch.begin(), patch.begin() + 5) != "PATCH") return std::nullopt;
    std::vector<uint8_t> target(source.begin(), source.end());
    size_t at = 5;
    // Checks no bounds; each caller first makes sure that enough bytes are left.
    auto big = [&](unsigned width) {
        uint32_t value = 0;
        for (unsigned i = 0; i < width; ++i) value = value << 8 | patch[at++];
        return value;
    };
    for (;;) {
        if (patch.size() - at < 3) return std::nullopt;
        // Tested before the three bytes are taken as an offset, so a record at 0x454f46 cannot be
        // expressed. The marker must also end the patch.
        if (std::string(patch.begin() + at, patch.begin() + at + 3) == "EOF") return at + 3 == patch.size() ? std::optional(target) : std::nullopt;
        if (patch.size() - at < 5) return std::nullopt;
        const uint32_t offset = big(3);
        const uint32_t size = big(2);
        // Size 0 marks a run: a two-byte count and the one byte to repeat.
        if (size > 0) {
            if (patch.size() - at < size) return std::nullopt;
            // A record past the end lengthens the target, and any gap before it is filled with
            // zeros.
            if (target.size() < offset + size) target.resize(offset + size, 0);
            for (uint32_t i = 0; i < size; ++i) target[offset + i] = patch[at++];
        } else {
            if (patch.size() - at < 3) return std::nullopt;
            const uint32_t count = big(2);
            const uint8_t value = patch[at++];
            if (target.size() < offset + count) target.resize(offset + count, 0);
            for (uint32_t i = 0; i < count; ++i) target[offset + i] = value;
        }
    }
}

}  // namespace reference
