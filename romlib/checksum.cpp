#include "checksum.h"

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
