// What a picture gives back: the graphics file its pixels stand for, read through the notes
// that conversor leaves in every picture it writes, or, where an editor dropped them, through
// the folder's record of the picture and the graphics file it replaces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "message.h"
#include "png_io.h"
#include "work_record.h"

// Text chunks that let a converted image come back as the very file it was made from: its
// depth, its length, its width in tiles and the colours it was written with.
inline constexpr const char* kDepthKey = "snes-bpp";
inline constexpr const char* kLengthKey = "snes-length";
inline constexpr const char* kTilesPerRowKey = "snes-tiles-per-row";
inline constexpr const char* kColoursKey = "snes-palette";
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

// How a picture is read back: what the command line says of it, and what the folder's record
// says of it.
struct ReadBack {
    std::optional<unsigned> depth;            // -b
    std::optional<size_t> tilesPerRow;        // -l
    const PaletteChoice* choice = nullptr;    // -p and -r: map the colours through that row
    bool rawIndices = false;                  // -i: an indexed picture's indices as they are
    bool approximate = false;                 // -m: a colour off the palette takes its nearest entry
    const RecordedPicture* record = nullptr;  // the record's entry for the picture, when there is one
};

struct PictureBack {
    std::vector<uint8_t> bytes;
    size_t approximated = 0;  // pixels that -m moved to their nearest entry
};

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
Result<PictureBack> pictureBytes(const PngImage& image, std::optional<std::span<const uint8_t>> current,
                                 const ReadBack& how);
