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

// Eight tables: table[k][n] is the CRC of byte n followed by k zero bytes, so that eight bytes
// are taken at once (slicing by eight), several times faster than one table a byte.
constexpr std::array<std::array<uint32_t, 256>, 8> kCrcTables = [] {
    std::array<std::array<uint32_t, 256>, 8> tables{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables[0][n] = c;
    }
    for (uint32_t n = 0; n < 256; ++n)
        for (size_t k = 1; k < tables.size(); ++k) tables[k][n] = tables[0][tables[k - 1][n] & 0xFF] ^ (tables[k - 1][n] >> 8);
    return tables;
}();

}  // namespace

uint32_t crc32Of(std::span<const uint8_t> bytes)
{
    const auto& t = kCrcTables;
    uint32_t crc = 0xFFFFFFFFu;
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        const uint32_t low = crc ^ (uint32_t{bytes[i]} | uint32_t{bytes[i + 1]} << 8 | uint32_t{bytes[i + 2]} << 16 |
                                    uint32_t{bytes[i + 3]} << 24);
        crc = t[7][low & 0xFF] ^ t[6][low >> 8 & 0xFF] ^ t[5][low >> 16 & 0xFF] ^ t[4][low >> 24] ^ t[3][bytes[i + 4]] ^
              t[2][bytes[i + 5]] ^ t[1][bytes[i + 6]] ^ t[0][bytes[i + 7]];
    }
    for (; i < bytes.size(); ++i) crc = t[0][(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}
