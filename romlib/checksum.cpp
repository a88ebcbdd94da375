#include "checksum.h"

#include <array>

namespace {

struct Mirrored {
    uint32_t sum;
    uint64_t coveredSize;  // the power of two that the repeated tail fills out
};

Mirrored mirroredSum(std::span<const uint8_t> bytes)
{
    uint64_t power = 1;
    while (power * 2 <= bytes.size()) power *= 2;
    uint32_t head = 0;
    for (size_t i = 0; i < bytes.size() && i < power; ++i) head += bytes[i];
    if (bytes.size() <= power) return {head, power};
    const Mirrored tail = mirroredSum(bytes.subspan(static_cast<size_t>(power)));
    return {head + tail.sum * static_cast<uint32_t>(power / tail.coveredSize), power * 2};
}

}  // namespace

uint16_t romChecksum(std::span<const uint8_t> romData)
{
    return static_cast<uint16_t>(mirroredSum(romData).sum);
}

namespace {

constexpr std::array<uint32_t, 256> kCrcTable = [] {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < table.size(); ++n) {
        uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

}  // namespace

uint32_t crc32Of(std::span<const uint8_t> bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const uint8_t byte : bytes) crc = kCrcTable[(crc ^ byte) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}
