// Where each tile of a graphics file goes in its picture, and flipped how: the one statement of a
// sheet's geometry, which writing a picture, reading it back and the gallery's page all follow.
// A picture is a grid of 8x8 cells; each shows one tile of the file (flipped as a background
// map entry says, in that entry's palette row) or is padding, index 0. The arrangements:
//   tiles    the file's tiles in reading order, perRow to a row (-l);
//   objects  the file's tiles as an object name table kNameTableTiles wide, cut into objects
//            of one size (-o) in reading order, perRow objects to a row;
//   a part   of either (-t FIRST+COUNT): just those tiles or objects;
//   a map    (-a) of background map entries, perRow to a row, each entry one cell.
// Tiles past the file's end are padding, as is the rest of a last row that is not full.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fixed_text.h"
#include "message.h"
#include "png_io.h"
#include "shared_messages.h"
#include "tiles.h"
#include "work_record.h"

// An object's width and height, in pixels.
struct ObjectSize {
    unsigned width = 0;
    unsigned height = 0;
    bool operator==(const ObjectSize&) const = default;
};
// The sizes the console's objects take, as objectText writes them.
inline constexpr std::array<std::string_view, 7> kObjectSizeNames = {"8x8", "16x16", "32x32", "64x64", "8x16", "16x32", "32x64"};
inline constexpr auto kObjectSizeText =
    inEachLanguage([](Language language) consteval { return listedText(kObjectSizeNames, kListLastSeparator.pattern(language)); });
// The object name table's width, in tiles: an object's tiles below its first are this far on.
inline constexpr size_t kNameTableTiles = 16;

// A background map entry, 16 bits little-endian: the tile number, the palette row, the priority
// (which a picture does not show) and the flips.
inline constexpr unsigned kMapTileMask = 0x3ff;
inline constexpr unsigned kMapRowShift = 10;
inline constexpr unsigned kMapRowMask = 7;
inline constexpr unsigned kMapHorizontalFlip = 1u << 14;
inline constexpr unsigned kMapVerticalFlip = 1u << 15;
inline constexpr size_t kMapEntryBytes = 2;
inline constexpr size_t kDefaultMapEntriesPerRow = 32;

// FIRST+COUNT of -t: tiles, or objects with -o.
struct Part {
    size_t first = 0;
    size_t count = 0;
    bool operator==(const Part&) const = default;
};

struct Arrangement {
    std::optional<ObjectSize> object;
    std::optional<Part> part;
    bool byMap = false;
    std::optional<size_t> perRow;  // -l: tiles, objects or entries a row; else the kind's own
    bool operator==(const Arrangement&) const = default;
};

// "16x16", "16+32": as the command line, the notes, the record and the pictures' names write them.
std::string objectText(const ObjectSize& size);
std::optional<ObjectSize> parseObjectSize(std::string_view text);
std::string partText(const Part& part);
std::optional<Part> parsePart(std::string_view text);

// What -l counts when it is not given: the table's width in objects, kDefaultTilesPerRow tiles
// or kDefaultMapEntriesPerRow entries.
size_t defaultPerRow(const Arrangement& arrangement);
size_t perRowOf(const Arrangement& arrangement);

// What a cell shows: a tile of the file (flipped, in a palette row), or padding.
struct Placement {
    bool shown = false;
    size_t tile = 0;
    bool horizontalFlip = false;
    bool verticalFlip = false;
    unsigned row = 0;
};

struct SheetLayout {
    size_t columns = 0;  // in cells
    size_t rows = 0;
    std::vector<Placement> cells;  // row by row
};

// The entries of a map file; none for a file of an odd size, which holds no whole entries.
std::optional<std::vector<uint16_t>> mapEntries(std::span<const uint8_t> bytes);

// The cells of a file of `tiles` tiles (whole or not) in an arrangement; `map` the entries of -a.
// kPartOutside when the part does not lie in the file (or is empty).
Result<SheetLayout> layoutOf(const Arrangement& arrangement, size_t tiles, std::span<const uint16_t> map = {});

// How many tiles a file of `length` bytes has at a depth, a last one not whole included.
size_t tilesIn(size_t length, unsigned bitsPerPixel);

// The picture's pixels: each cell's tile as decoded, flipped as the cell says; padding 0.
PixelSheet drawLayout(const SheetLayout& layout, std::span<const uint8_t> bytes, unsigned bitsPerPixel);
// The palette row of each pixel: its cell's.
std::vector<uint8_t> rowsOfPixels(const SheetLayout& layout);

// The file again from the picture's pixels (indices below 2^bitsPerPixel): `base` (length bytes,
// what tiles no cell shows keep) with each shown tile's pixels taken from the picture, its flips
// undone. Refused: a pixel that is not 0 where it stands for no byte of the file (padding, or
// bits past `length`: kPastTheFile), and a tile shown at several places not drawn the same at all
// of them (kTileDrawnTwice, naming a pixel of each).
Result<std::vector<uint8_t>> tilesFromSheet(const SheetLayout& layout, const PixelSheet& sheet, unsigned bitsPerPixel,
                                            std::span<const uint8_t> base);

// The plain arrangement's two ways, for what has no picture notes: the tiles tilesPerRow to a row,
// and back cut to `length` bytes (a pixel past the file must be 0, unchecked here).
PixelSheet tilesToSheet(std::span<const uint8_t> bytes, unsigned bitsPerPixel, size_t tilesPerRow);
std::vector<uint8_t> sheetToTiles(const PixelSheet& sheet, unsigned bitsPerPixel, size_t length);
