#include "tiles.h"

#include <cassert>

bool isTileDepth(unsigned bitsPerPixel)
{
    return bitsPerPixel == 2 || bitsPerPixel == 4 || bitsPerPixel == 8;
}

size_t tileBytes(unsigned bitsPerPixel)
{
    return kPlanePairBytes * (bitsPerPixel / 2);
}

namespace {

// A plane's byte spread over a row's eight pixels, one bit in each pixel's byte (the leftmost
// pixel, bit 7, in the lowest byte): a row's planes are then shifted and or-ed eight pixels at a
// time, not pixel by pixel.
constexpr std::array<uint64_t, 256> kSpreadBits = [] {
    std::array<uint64_t, 256> spread{};
    for (unsigned byte = 0; byte < 256; ++byte)
        for (unsigned column = 0; column < kTileSide; ++column)
            spread[byte] |= uint64_t{byte >> (7 - column) & 1} << (8 * column);
    return spread;
}();

}  // namespace

TilePixels decodeTile(std::span<const uint8_t> bytes, size_t at, unsigned bitsPerPixel)
{
    TilePixels pixels{};
    const bool whole = at <= bytes.size() && bytes.size() - at >= tileBytes(bitsPerPixel);
    for (size_t row = 0; row < kTileSide; ++row) {
        uint64_t rowPixels = 0;
        for (unsigned plane = 0; plane < bitsPerPixel; ++plane) {
            const size_t i = at + planeByte(plane, row);
            const unsigned byte = whole || i < bytes.size() ? bytes[i] : 0;
            rowPixels |= kSpreadBits[byte] << plane;
        }
        for (size_t column = 0; column < kTileSide; ++column)
            pixels[row * kTileSide + column] = static_cast<uint8_t>(rowPixels >> (8 * column));
    }
    return pixels;
}

void encodeTile(const TilePixels& pixels, unsigned bitsPerPixel, std::span<uint8_t> bytes, size_t at)
{
    assert(at + tileBytes(bitsPerPixel) <= bytes.size());
    for (size_t row = 0; row < kTileSide; ++row) {
        for (unsigned plane = 0; plane < bitsPerPixel; ++plane) {
            uint8_t byte = 0;
            for (size_t column = 0; column < kTileSide; ++column)
                byte = static_cast<uint8_t>(byte | (pixels[row * kTileSide + column] >> plane & 1) << (7 - column));
            bytes[at + planeByte(plane, row)] = byte;
        }
    }
}
