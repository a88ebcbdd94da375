// SNES planar tiles <-> one palette index per pixel. An 8x8 tile stores its bitplanes in
// pairs: for pixel row r, byte 2r of a pair holds the lower plane and byte 2r + 1 the upper,
// the leftmost pixel in bit 7; a 2bpp tile is one pair (16 bytes), 4bpp two, 8bpp four.
// planeByte says where each plane's byte lies; everything that decodes tiles (the sheets here,
// the depth guess, the gallery's page through the table conversor gives it) reads through it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

inline constexpr size_t kTileSide = 8;
inline constexpr size_t kTilePixels = kTileSide * kTileSide;
inline constexpr size_t kPlanePairBytes = 16;
// How many tiles a row of a picture holds unless -l says otherwise.
inline constexpr size_t kDefaultTilesPerRow = 16;
// The widest sheet, in tiles, is kMaxTilesPerRow: what the record of the pictures says too.

// 2, 4 or 8.
bool isTileDepth(unsigned bitsPerPixel);
size_t tileBytes(unsigned bitsPerPixel);

// The byte of a tile that holds bit `plane` of pixel row `row`.
constexpr size_t planeByte(unsigned plane, size_t row)
{
    return plane / 2 * kPlanePairBytes + 2 * row + plane % 2;
}

using TilePixels = std::array<uint8_t, kTilePixels>;  // row by row

// The pixels of the tile that starts at byte `at`; a byte past the end reads 0.
TilePixels decodeTile(std::span<const uint8_t> bytes, size_t at, unsigned bitsPerPixel);
// The tile's planes written over the tileBytes at `at`, which must lie inside `bytes`; the
// indices must be below 2^bitsPerPixel.
void encodeTile(const TilePixels& pixels, unsigned bitsPerPixel, std::span<uint8_t> bytes, size_t at);

struct PixelSheet {
    size_t width = 0;  // pixels, a multiple of 8
    size_t height = 0;
    std::vector<uint8_t> indices;  // row by row
};
