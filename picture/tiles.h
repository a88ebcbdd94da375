// SNES planar tiles <-> one palette index per pixel. An 8x8 tile stores its bitplanes in
// pairs: for pixel row r, byte 2r of a pair holds the lower plane and byte 2r + 1 the upper,
// the leftmost pixel in bit 7; a 2bpp tile is one pair (16 bytes), 4bpp two, 8bpp four.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <span>
#include <vector>

#include "work_record.h"

inline constexpr size_t kTileSide = 8;
inline constexpr size_t kPlanePairBytes = 16;
// How many tiles a row of a picture holds unless -l says otherwise.
inline constexpr size_t kDefaultTilesPerRow = 16;
// The widest sheet, in tiles, is kMaxTilesPerRow: what the record of the pictures says too.

// 2, 4 or 8.
bool isTileDepth(unsigned bitsPerPixel);
size_t tileBytes(unsigned bitsPerPixel);

struct PixelSheet {
    size_t width = 0;  // pixels, a multiple of 8
    size_t height = 0;
    std::vector<uint8_t> indices;  // row by row
};

// Lays the tiles out tilesPerRow to a row; a last tile that is not whole, and the rest of a
// last row that is not full, are index 0.
PixelSheet tilesToSheet(std::span<const uint8_t> bytes, unsigned bitsPerPixel, size_t tilesPerRow);

// The first pixel, in reading order, with a bit set in a byte at or past `length`: a bit that
// the tiles cut to `length` bytes would lose. None when every such bit is clear.
std::optional<std::pair<size_t, size_t>> firstPixelPastLength(const PixelSheet& sheet, unsigned bitsPerPixel,
                                                              size_t length);

// The tiles of a sheet whose sides are multiples of 8, row by row, cut to `length` bytes.
// Indices must be below 2^bitsPerPixel.
std::vector<uint8_t> sheetToTiles(const PixelSheet& sheet, unsigned bitsPerPixel, size_t length);
