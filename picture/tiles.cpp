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

TilePixels decodeTile(std::span<const uint8_t> bytes, size_t at, unsigned bitsPerPixel)
{
    TilePixels pixels{};
    for (size_t row = 0; row < kTileSide; ++row) {
        for (unsigned plane = 0; plane < bitsPerPixel; ++plane) {
            const size_t i = at + planeByte(plane, row);
            const unsigned byte = i < bytes.size() ? bytes[i] : 0;
            for (size_t column = 0; column < kTileSide; ++column)
                pixels[row * kTileSide + column] |= static_cast<uint8_t>((byte >> (7 - column) & 1) << plane);
        }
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
