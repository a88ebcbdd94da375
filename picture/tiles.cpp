#include "tiles.h"

#include <algorithm>

bool isTileDepth(unsigned bitsPerPixel)
{
    return bitsPerPixel == 2 || bitsPerPixel == 4 || bitsPerPixel == 8;
}

size_t tileBytes(unsigned bitsPerPixel)
{
    return kPlanePairBytes * (bitsPerPixel / 2);
}

PixelSheet tilesToSheet(std::span<const uint8_t> bytes, unsigned bitsPerPixel, size_t tilesPerRow)
{
    const size_t perTile = tileBytes(bitsPerPixel);
    const size_t tiles = (bytes.size() + perTile - 1) / perTile;
    PixelSheet sheet;
    sheet.width = tilesPerRow * kTileSide;
    sheet.height = (tiles + tilesPerRow - 1) / tilesPerRow * kTileSide;
    sheet.indices.assign(sheet.width * sheet.height, 0);
    auto byteAt = [&](size_t i) -> unsigned { return i < bytes.size() ? bytes[i] : 0; };
    for (size_t tile = 0; tile < tiles; ++tile) {
        const size_t left = tile % tilesPerRow * kTileSide;
        const size_t top = tile / tilesPerRow * kTileSide;
        for (size_t row = 0; row < kTileSide; ++row) {
            for (size_t column = 0; column < kTileSide; ++column) {
                const unsigned bit = 7 - static_cast<unsigned>(column);
                unsigned index = 0;
                for (unsigned pair = 0; pair < bitsPerPixel / 2; ++pair) {
                    const size_t at = tile * perTile + pair * kPlanePairBytes + 2 * row;
                    index |= ((byteAt(at) >> bit) & 1) << (2 * pair);
                    index |= ((byteAt(at + 1) >> bit) & 1) << (2 * pair + 1);
                }
                sheet.indices[(top + row) * sheet.width + left + column] = static_cast<uint8_t>(index);
            }
        }
    }
    return sheet;
}

std::vector<uint8_t> sheetToTiles(const PixelSheet& sheet, unsigned bitsPerPixel, size_t length)
{
    const size_t perTile = tileBytes(bitsPerPixel);
    const size_t tilesPerRow = sheet.width / kTileSide;
    const size_t tiles = tilesPerRow * (sheet.height / kTileSide);
    std::vector<uint8_t> bytes(tiles * perTile, 0);
    for (size_t tile = 0; tile < tiles; ++tile) {
        const size_t left = tile % tilesPerRow * kTileSide;
        const size_t top = tile / tilesPerRow * kTileSide;
        for (size_t row = 0; row < kTileSide; ++row) {
            for (size_t column = 0; column < kTileSide; ++column) {
                const unsigned index = sheet.indices[(top + row) * sheet.width + left + column];
                const auto bit = static_cast<uint8_t>(0x80 >> column);
                for (unsigned pair = 0; pair < bitsPerPixel / 2; ++pair) {
                    const size_t at = tile * perTile + pair * kPlanePairBytes + 2 * row;
                    if (index >> (2 * pair) & 1) bytes[at] |= bit;
                    if (index >> (2 * pair + 1) & 1) bytes[at + 1] |= bit;
                }
            }
        }
    }
    bytes.resize(std::min(length, bytes.size()));
    return bytes;
}

std::optional<std::pair<size_t, size_t>> firstPixelPastLength(const PixelSheet& sheet, unsigned bitsPerPixel,
                                                              size_t length)
{
    const size_t perTile = tileBytes(bitsPerPixel);
    const size_t tilesPerRow = sheet.width / kTileSide;
    for (size_t y = 0; y < sheet.height; ++y) {
        for (size_t x = 0; x < sheet.width; ++x) {
            const unsigned index = sheet.indices[y * sheet.width + x];
            const size_t tile = y / kTileSide * tilesPerRow + x / kTileSide;
            for (unsigned plane = 0; plane < bitsPerPixel; ++plane) {
                const size_t at = tile * perTile + plane / 2 * kPlanePairBytes + 2 * (y % kTileSide) + plane % 2;
                if ((index >> plane & 1) != 0 && at >= length) return std::pair{x, y};
            }
        }
    }
    return std::nullopt;
}
