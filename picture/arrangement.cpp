/*
 * Works out which tile of a graphics file each cell of a picture shows, then moves pixels across
 * that grid in both directions. layoutOf turns an Arrangement into a SheetLayout; drawLayout and
 * tilesFromSheet both walk its cells and place pixels through tilePixel, so a picture reads back
 * by the geometry it was drawn with. Cells for tiles past the file's end are drawn as index 0 and
 * must still be 0 on the way back.
 */
#include "arrangement.h"

#include <algorithm>
#include <cassert>

#include "decimal.h"
#include "picture_messages.h"

using namespace picture_messages;

std::string objectText(const ObjectSize& size)
{
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

std::optional<ObjectSize> parseObjectSize(std::string_view text)
{
    const size_t times = text.find('x');
    // The list check must come before the dereferences below: each listed name is digits, an x and
    // digits, so both parseNumber calls succeed and times is a real position. A spelling such as
    // 016x16 is refused here.
    if (std::find(kObjectSizeNames.begin(), kObjectSizeNames.end(), text) == kObjectSizeNames.end()) return std::nullopt;
    return ObjectSize{*parseNumber<unsigned>(std::string(text.substr(0, times))),
                      *parseNumber<unsigned>(std::string(text.substr(times + 1)))};
}

std::string partText(const Part& part)
{
    return std::to_string(part.first) + "+" + std::to_string(part.count);
}

std::optional<Part> parsePart(std::string_view text)
{
    const size_t plus = text.find('+');
    if (plus == std::string_view::npos) return std::nullopt;
    const std::optional<size_t> first = parseNumber<size_t>(std::string(text.substr(0, plus)));
    const std::optional<size_t> count = parseNumber<size_t>(std::string(text.substr(plus + 1)));
    // A part of more tiles than a picture can have pixels is none a file has.
    if (!first || !count || *count == 0 || *first > kMaxPngPixels || *count > kMaxPngPixels) return std::nullopt;
    return Part{*first, *count};
}

size_t defaultPerRow(const Arrangement& arrangement)
{
    if (arrangement.byMap) return kDefaultMapEntriesPerRow;
    // An object 16 pixels wide covers 2 tiles, so 16 / 2 gives 8 objects a row. The width must be
    // at least kTileSide, or the divisor is zero.
    if (arrangement.object) return kNameTableTiles / (arrangement.object->width / kTileSide);
    return kDefaultTilesPerRow;
}

size_t perRowOf(const Arrangement& arrangement)
{
    return arrangement.perRow.value_or(defaultPerRow(arrangement));
}

std::optional<std::vector<uint16_t>> mapEntries(std::span<const uint8_t> bytes)
{
    if (bytes.size() % kMapEntryBytes != 0) return std::nullopt;
    std::vector<uint16_t> entries(bytes.size() / kMapEntryBytes);
    // Low byte first: 0x05 then 0x44 make 0x4405.
    for (size_t i = 0; i < entries.size(); ++i) entries[i] = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return entries;
}

size_t tilesIn(size_t length, unsigned bitsPerPixel)
{
    // Rounds up: with tiles of 32 bytes, 33 bytes count as 2 tiles and 0 bytes as none.
    return (length + tileBytes(bitsPerPixel) - 1) / tileBytes(bitsPerPixel);
}

namespace {

// `units` blocks of unitColumns x unitRows cells, perRow blocks to a row; `place` gives the
// placement of cell (column, row) of block `unit`.
template <class Place>
SheetLayout blocks(size_t units, size_t unitColumns, size_t unitRows, size_t perRow, Place place)
{
    SheetLayout layout;
    layout.columns = perRow * unitColumns;
    // Rounds up to whole rows of blocks: 5 units of 2x2 cells, 4 to a row, give 8 columns and (5 +
    // 3) / 4 * 2 = 4 rows, with unit 4 at left 0, top 2. Cells that no unit fills keep the default
    // Placement, which is padding.
    layout.rows = (units + perRow - 1) / perRow * unitRows;
    layout.cells.resize(layout.columns * layout.rows);
    for (size_t unit = 0; unit < units; ++unit) {
        const size_t left = unit % perRow * unitColumns;
        const size_t top = unit / perRow * unitRows;
        for (size_t y = 0; y < unitRows; ++y)
            for (size_t x = 0; x < unitColumns; ++x) layout.cells[(top + y) * layout.columns + left + x] = place(unit, x, y);
    }
    return layout;
}

}  // namespace

Result<SheetLayout> layoutOf(const Arrangement& arrangement, size_t tiles, std::span<const uint16_t> map)
{
    const size_t perRow = perRowOf(arrangement);
    assert(perRow > 0);
    auto tile = [&](size_t number) {
        Placement placement;
        placement.shown = number < tiles;
        placement.tile = number;
        return placement;
    };
    SheetLayout layout;
    // A map is tested for first, so an object or a part set beside it has no effect.
    if (arrangement.byMap) {
        layout = blocks(map.size(), 1, 1, perRow, [&](size_t unit, size_t, size_t) {
            const unsigned entry = map[unit];
            Placement placement = tile(entry & kMapTileMask);
            // Padding is shown in no row, unflipped.
            if (!placement.shown) return placement;
            // Entry 0x4405 shows tile 5 in palette row 1 (0x4405 >> 10 is 17, and 17 & 7 is 1),
            // flipped horizontally by bit 14.
            placement.row = entry >> kMapRowShift & kMapRowMask;
            placement.horizontalFlip = (entry & kMapHorizontalFlip) != 0;
            placement.verticalFlip = (entry & kMapVerticalFlip) != 0;
            return placement;
        });
    } else if (const std::optional<ObjectSize> object = arrangement.object) {
        // The table's rows of objects: as many as the file's tiles fill, a last one padded.
        const size_t columns = object->width / kTileSide, rows = object->height / kTileSide;
        const size_t tableAcross = kNameTableTiles / columns;
        const size_t tableRows = (tiles + kNameTableTiles - 1) / kNameTableTiles;
        // For 32x32 objects and 100 tiles: 4 objects across, 7 table rows, (7 + 3) / 4 = 2 rows of
        // objects, so 8 objects.
        const size_t objects = (tableRows + rows - 1) / rows * tableAcross;
        const Part part = arrangement.part.value_or(Part{0, objects});
        // Subtracting, instead of adding first and count, keeps huge values from wrapping round. A
        // file with no tiles has no objects, so even the default part fails.
        if (part.first >= objects || part.count > objects - part.first)
            return Failure(kPartOutside, partText(part), objects, kObjectsWord.format());
        // A part is no wider than it is long.
        const size_t across = arrangement.part ? std::min(perRow, part.count) : perRow;
        layout = blocks(part.count, columns, rows, across, [&](size_t unit, size_t x, size_t y) {
            const size_t number = part.first + unit;
            // With 16x16 objects, number 9 is the second in the second row of eight: (9 / 8 * 2 +
            // 0) * 16 + 9 % 8 * 2 gives tile 34, and its other cells are 35, 50 and 51.
            return tile((number / tableAcross * rows + y) * kNameTableTiles + number % tableAcross * columns + x);
        });
    } else {
        const Part part = arrangement.part.value_or(Part{0, tiles});
        if (part.first >= tiles || part.count > tiles - part.first)
            return Failure(kPartOutside, partText(part), tiles, kTilesWord.format());
        // A part of 5 tiles with 16 to a row makes a picture 5 cells wide; without a part the
        // width stays 16 and the spare cells are padding.
        const size_t across = arrangement.part ? std::min(perRow, part.count) : perRow;
        layout = blocks(part.count, 1, 1, across, [&](size_t unit, size_t, size_t) { return tile(part.first + unit); });
    }
    return layout;
}

namespace {

// Where pixel (x, y) of a cell comes from in its tile.
size_t tilePixel(const Placement& placement, size_t x, size_t y)
{
    // A flip is its own inverse, so this one mapping serves both drawLayout, which reads the tile
    // through it, and tilesFromSheet, which writes through it. Flipped horizontally, x 0 comes
    // from column 7.
    const size_t column = placement.horizontalFlip ? kTileSide - 1 - x : x;
    const size_t row = placement.verticalFlip ? kTileSide - 1 - y : y;
    return row * kTileSide + column;
}

}  // namespace

PixelSheet drawLayout(const SheetLayout& layout, std::span<const uint8_t> bytes, unsigned bitsPerPixel)
{
    PixelSheet sheet;
    sheet.width = layout.columns * kTileSide;
    sheet.height = layout.rows * kTileSide;
    // The zero fill is what draws padding, as the loop skips unshown cells.
    sheet.indices.assign(sheet.width * sheet.height, 0);
    for (size_t cell = 0; cell < layout.cells.size(); ++cell) {
        const Placement& placement = layout.cells[cell];
        if (!placement.shown) continue;
        const TilePixels pixels = decodeTile(bytes, placement.tile * tileBytes(bitsPerPixel), bitsPerPixel);
        const size_t left = cell % layout.columns * kTileSide, top = cell / layout.columns * kTileSide;
        for (size_t y = 0; y < kTileSide; ++y)
            for (size_t x = 0; x < kTileSide; ++x)
                sheet.indices[(top + y) * sheet.width + left + x] = pixels[tilePixel(placement, x, y)];
    }
    return sheet;
}

// Uses the pixel order of drawLayout's indices, so one position serves both results. Padding gets
// row 0.
std::vector<uint8_t> rowsOfPixels(const SheetLayout& layout)
{
    const size_t width = layout.columns * kTileSide;
    std::vector<uint8_t> rows(width * layout.rows * kTileSide, 0);
    for (size_t cell = 0; cell < layout.cells.size(); ++cell) {
        const size_t left = cell % layout.columns * kTileSide, top = cell / layout.columns * kTileSide;
        for (size_t y = 0; y < kTileSide; ++y)
            std::fill_n(rows.begin() + static_cast<std::ptrdiff_t>((top + y) * width + left), kTileSide,
                        static_cast<uint8_t>(layout.cells[cell].row));
    }
    return rows;
}

// Makes one pass over the cells and stops at the first refusal. For each shown cell it undoes the
// flips, checks for bits past the file's end, then either encodes the tile or compares it with its
// first appearance.
Result<std::vector<uint8_t>> tilesFromSheet(const SheetLayout& layout, const PixelSheet& sheet, unsigned bitsPerPixel,
                                            std::span<const uint8_t> base)
{
    assert(sheet.width == layout.columns * kTileSide && sheet.height == layout.rows * kTileSide);
    const size_t length = base.size();
    const size_t perTile = tileBytes(bitsPerPixel);
    // The bytes of whole tiles, cut to the file's length at the end.
    std::vector<uint8_t> bytes(tilesIn(length, bitsPerPixel) * perTile, 0);
    std::copy(base.begin(), base.end(), bytes.begin());
    // The tiles taken, each with the first place it was seen at (a pixel's x and y).
    struct Taken {
        TilePixels pixels;
        Placement shownAs;
        size_t x, y;
    };
    // Indexed by tile number, so the layout must come from the same tile count as base gives.
    std::vector<std::optional<Taken>> taken(tilesIn(length, bitsPerPixel));
    for (size_t cell = 0; cell < layout.cells.size(); ++cell) {
        const Placement& placement = layout.cells[cell];
        const size_t left = cell % layout.columns * kTileSide, top = cell / layout.columns * kTileSide;
        auto index = [&](size_t x, size_t y) { return sheet.indices[(top + y) * sheet.width + left + x]; };
        if (!placement.shown) {
            for (size_t y = 0; y < kTileSide; ++y)
                for (size_t x = 0; x < kTileSide; ++x)
                    if (index(x, y) != 0) return Failure(kPastTheFile, left + x, top + y, length);
            continue;
        }
        TilePixels pixels{};
        for (size_t y = 0; y < kTileSide; ++y)
            for (size_t x = 0; x < kTileSide; ++x) pixels[tilePixel(placement, x, y)] = index(x, y);
        // A bit of the last tile past the file's end is no byte of it.
        const size_t at = placement.tile * perTile;
        for (size_t y = 0; y < kTileSide; ++y)
            for (size_t x = 0; x < kTileSide; ++x) {
                const size_t pixel = tilePixel(placement, x, y);
                // Just the last tile can have bytes past the length. With 32-byte tiles and a
                // length of 40, tile 1 starts at 32, so a set bit whose planeByte is 8 or more is
                // refused.
                for (unsigned plane = 0; plane < bitsPerPixel; ++plane)
                    if ((pixels[pixel] >> plane & 1) != 0 && at + planeByte(plane, pixel / kTileSide) >= length)
                        return Failure(kPastTheFile, left + x, top + y, length);
            }
        std::optional<Taken>& seen = taken[placement.tile];
        if (!seen) {
            seen = Taken{pixels, placement, left, top};
            encodeTile(pixels, bitsPerPixel, bytes, at);
            continue;
        }
        // Both sets are in the tile's own order with flips undone, so a tile and its mirrored
        // showing count as the same drawing. Palette rows are not compared.
        if (seen->pixels == pixels) continue;
        // The first pixel where the two places differ, in the tile's own order, at each place.
        const auto differs = std::mismatch(pixels.begin(), pixels.end(), seen->pixels.begin()).first - pixels.begin();
        auto placeOf = [](const Placement& shownAs, size_t pixel, size_t x0, size_t y0) {
            for (size_t y = 0; y < kTileSide; ++y)
                for (size_t x = 0; x < kTileSide; ++x)
                    if (tilePixel(shownAs, x, y) == pixel) return std::pair{x0 + x, y0 + y};
            // Not reached for a pixel of a tile, since tilePixel maps the cell's positions one to
            // one onto the tile's.
            return std::pair{x0, y0};
        };
        const auto [x1, y1] = placeOf(seen->shownAs, static_cast<size_t>(differs), seen->x, seen->y);
        const auto [x2, y2] = placeOf(placement, static_cast<size_t>(differs), left, top);
        return Failure(kTileDrawnTwice, placement.tile, x1, y1, x2, y2);
    }
    // Drops just the fill of a cut last tile; bits drawn there were refused above.
    bytes.resize(length);
    return bytes;
}

PixelSheet tilesToSheet(std::span<const uint8_t> bytes, unsigned bitsPerPixel, size_t tilesPerRow)
{
    Arrangement plain;
    // Must be above zero, as layoutOf asserts.
    plain.perRow = tilesPerRow;
    const size_t tiles = tilesIn(bytes.size(), bitsPerPixel);
    if (tiles == 0) return {};
    const Result<SheetLayout> layout = layoutOf(plain, tiles);
    return layout.ok() ? drawLayout(*layout, bytes, bitsPerPixel) : PixelSheet{};
}

std::vector<uint8_t> sheetToTiles(const PixelSheet& sheet, unsigned bitsPerPixel, size_t length)
{
    // Pixels right of or below the last whole cell are left out. A sheet narrower than one tile
    // gives no tiles, so the loop's division by perRow never runs with zero.
    const size_t perRow = sheet.width / kTileSide;
    const size_t tiles = perRow * (sheet.height / kTileSide);
    std::vector<uint8_t> bytes(tiles * tileBytes(bitsPerPixel), 0);
    for (size_t tile = 0; tile < tiles; ++tile) {
        TilePixels pixels{};
        const size_t left = tile % perRow * kTileSide, top = tile / perRow * kTileSide;
        for (size_t y = 0; y < kTileSide; ++y)
            for (size_t x = 0; x < kTileSide; ++x) pixels[y * kTileSide + x] = sheet.indices[(top + y) * sheet.width + left + x];
        encodeTile(pixels, bitsPerPixel, bytes, tile * tileBytes(bitsPerPixel));
    }
    // Cuts but never pads: a sheet whose tiles hold fewer bytes than length gives a shorter
    // result.
    bytes.resize(std::min(length, bytes.size()));
    return bytes;
}
