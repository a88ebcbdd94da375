// What a picture gives back: the graphics file its pixels stand for, read through the notes
// that conversor leaves in every picture it writes, or, where an editor dropped them, through
// the folder's record of the picture and the graphics file it replaces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "arrangement.h"
#include "message.h"
#include "png_io.h"
#include "work_record.h"

// Text chunks that let a converted image come back as the very file it was made from: its
// depth, its length, what -l gave (tiles, objects or map entries a row), the colours it was
// written with (for a map, every palette row up to the last it shows, row after row) and its
// arrangement: the object size, the part, the map (its path, kept as notedPath writes it, and
// its hash).
inline constexpr const char* kDepthKey = "snes-bpp";
inline constexpr const char* kLengthKey = "snes-length";
inline constexpr const char* kTilesPerRowKey = "snes-tiles-per-row";
inline constexpr const char* kColoursKey = "snes-palette";
inline constexpr const char* kObjectKey = "snes-object";
inline constexpr const char* kPartKey = "snes-part";
inline constexpr const char* kMapKey = "snes-map";
inline constexpr const char* kMapHashKey = "snes-map-hash";
inline constexpr unsigned kDefaultDepth = 4;

// The colours that -p and -r choose: the palette file, read once, and its row.
struct PaletteChoice {
    std::string path;
    std::vector<Rgb> colours;
    unsigned row = 0;
};

// The 2^depth colours of the chosen row, as conversor writes them (distinctColours);
// kPaletteTooShort when the file has not that many.
Result<std::vector<Rgb>> rowColours(const PaletteChoice& choice, unsigned depth);
// The colours a picture shows `rows` palette rows in: the chosen row for one, else rows 0 to
// rows - 1 of the palette, one after another, each entry distinct.
Result<std::vector<Rgb>> shownColours(const PaletteChoice& choice, unsigned depth, size_t rows);
// How many palette rows a layout shows at a depth: to the last row of a shown cell (1 at 8 bpp,
// where a tile has the whole palette).
size_t paletteRowsShown(const SheetLayout& layout, unsigned depth);

// A path as the notes and the record keep it, in printable ASCII with no blank (each other byte
// as %XX), so that no editor re-encodes it and a record's field holds it; and back.
std::string notedPath(std::string_view utf8);
std::optional<std::string> pathFromNote(std::string_view text);

// How a picture is read back: what the command line says of it, and what the folder's record
// says of it.
struct ReadBack {
    std::optional<unsigned> depth;            // -b
    std::optional<size_t> tilesPerRow;        // -l
    std::optional<ObjectSize> object;         // -o
    std::optional<Part> part;                 // -t
    bool byMap = false;                       // -a
    // The map's bytes, for a picture laid out by one (as mapOfPicture finds it).
    std::optional<std::span<const uint8_t>> map;
    std::string mapName;  // as messages name it
    const PaletteChoice* choice = nullptr;    // -p and -r: map the colours through that row
    bool rawIndices = false;                  // -i: an indexed picture's indices as they are
    bool approximate = false;                 // -m: a colour off the palette takes its nearest entry
    const RecordedPicture* record = nullptr;  // the record's entry for the picture, when there is one
};

struct PictureBack {
    std::vector<uint8_t> bytes;
    size_t approximated = 0;  // pixels that -m moved to their nearest entry
};

// The map a picture is laid out by, as its notes (else the record's entry) name it: its path
// (relative ones are in the picture's folder) and the hash it had; none when it has no map.
struct NamedMap {
    std::filesystem::path path;
    std::optional<ContentHash> hash;
};
std::optional<NamedMap> mapOfPicture(const std::filesystem::path& picture, const PngImage& image,
                                     const RecordedPicture* record);
// That map read (else the one `asked`, -a, for a picture that names none), and set in `how`;
// the bytes none when it cannot be read, which pictureBytes refuses (kMapMissing).
struct PictureMap {
    std::string name;
    std::optional<std::vector<uint8_t>> bytes;
};
std::optional<PictureMap> readMapOf(const std::filesystem::path& picture, const PngImage& image, const RecordedPicture* record,
                                    const std::optional<std::string>& asked = std::nullopt);
void useMap(ReadBack& how, const std::optional<PictureMap>& map);

// The bytes of the graphics file `image` stands for; `current` is the file it replaces, when
// there is one. What the picture's notes say, else what the record says, holds for each of
// depth, width in tiles and colours; -b and -l must agree with it (kDepthDiffers,
// kTilesPerRowDiffers). Depth: that, else -b, else the picture's bit depth. Length: the noted
// one, else the current file's, else the recorded file's, else whole tiles; the picture must
// have the size that length asks for at the width in tiles, when one is known, else at its own
// width (kWrongSize, which names a picture scaled up 2x to 4x). Colours: the chosen row (or the
// noted ones when they are the same game colours), else the noted or recorded ones; a picture
// with none has its indices taken when -i says so of an indexed one, or is read in the grey
// ramp's colours when it holds only those, else is refused (kNeedsPalette). By colour, a pixel
// takes the entry of exactly its colour (among several, the current file's index there), else
// the one entry of its game colour (kAmbiguousColour when several have it), else is off the
// palette: refused with a count (kOffPalette), or with -m moved to its nearest entry. A
// transparent pixel is index 0; pixels past the length must be index 0.
// Arrangement: the noted one (else the recorded one, for a picture without notes), which -o, -t
// and -a must agree with (kArrangementDiffers), else theirs. A part or a map needs the current
// file of the noted length, whose bytes the tiles not shown keep (kNeedsCurrentFile); a map must
// be the one the picture was written from (kMapChanged). Laid out by a map, a pixel takes its
// entry in the palette row of its cell (kOtherRow when its colour is of another row only), and a
// tile shown twice must be drawn the same (kTileDrawnTwice).
Result<PictureBack> pictureBytes(const PngImage& image, std::optional<std::span<const uint8_t>> current,
                                 const ReadBack& how);
