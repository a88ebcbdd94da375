// What a picture gives back: the graphics file its pixels stand for, read through the notes
// that conversor leaves in every picture it writes, or, where an editor dropped them, through
// the graphics file it replaces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "message.h"
#include "png_io.h"

// Text chunks that let a converted image come back as the very file it was made from: its
// depth, its length, and the colours it was written with.
inline constexpr const char* kDepthKey = "snes-bpp";
inline constexpr const char* kLengthKey = "snes-length";
inline constexpr const char* kColoursKey = "snes-palette";
inline constexpr unsigned kDefaultDepth = 4;

// The colours that -p and -r choose: the palette file, read once, and its row.
struct PaletteChoice {
    std::string path;
    std::vector<Rgb> colours;
    unsigned row = 0;
};

// The 2^depth colours of the chosen row; kPaletteTooShort when the file has not that many.
Result<std::vector<Rgb>> rowColours(const PaletteChoice& choice, unsigned depth);

// How a picture is read back: what the command line says of it.
struct ReadBack {
    std::optional<unsigned> depth;            // -b
    const PaletteChoice* choice = nullptr;    // -p and -r: map the colours through that row
    bool rawIndices = false;                  // -i: an indexed picture's indices as they are
};

// The bytes of the graphics file `image` stands for; `current` is the file it replaces, when
// there is one. Depth: -b (which must agree with a recorded one), else the recorded one, else
// the picture's bit depth. Length: the recorded one, else the current file's, else whole tiles;
// the picture must have the size that length asks for at its width (kWrongSize, which names a
// picture scaled up 2x to 4x). Colours: the chosen row, else the recorded ones; an indexed
// picture with neither has its indices taken when -i says so or its palette holds only the
// grey ramp's colours, else is refused (kNeedsPalette). Mapped by colour, a pixel keeps the
// current file's index where that index has its colour, else takes its colour's one entry
// (kAmbiguousColour when several have it). A transparent pixel is index 0; pixels past the
// length must be index 0.
Result<std::vector<uint8_t>> pictureBytes(const PngImage& image, std::optional<std::span<const uint8_t>> current,
                                          const ReadBack& how);
