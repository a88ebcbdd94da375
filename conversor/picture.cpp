/*
 * Turns a decoded PNG back into the tile bytes it stands for, in stages that can each refuse the
 * picture with a Failure. pictureBytes drives them: the depth is settled first, because the tile
 * size and the colour count both follow from it, then the length, the size check, the colours to
 * map through and one index per pixel. Only then are the indices packed into tiles. The stages
 * share no state: each result is passed on as an argument, and later stages rely on what earlier
 * ones checked.
 */
#include "picture.h"

#include <algorithm>

#include "decimal.h"
#include "messages.h"
#include "palette.h"
#include "tiles.h"

using namespace conversor_messages;

namespace {

std::optional<std::string> recorded(const PngImage& image, const char* key)
{
    const auto found = image.texts.find(key);
    if (found == image.texts.end()) return std::nullopt;
    return found->second;
}

Result<unsigned> pictureDepth(const PngImage& image, const ReadBack& how)
{
    std::optional<unsigned> noted;
    // The note is checked even when how.depth is given, so an unreadable one is refused rather
    // than overridden.
    if (const std::optional<std::string> text = recorded(image, kDepthKey)) {
        noted = parseNumber<unsigned>(*text);
        if (!noted || !isTileDepth(*noted)) return Failure(kBadDepth, *text);
    }
    if (how.depth && noted && *how.depth != *noted) return Failure(kDepthDiffers, *noted, *how.depth);
    if (how.depth) return *how.depth;
    if (noted) return *noted;
    // A 1-bit indexed picture counts as depth 2. Indexed pictures of more than 4 bits, and those
    // not indexed, fall to kDefaultDepth.
    if (image.indexed && image.bitDepth <= 2) return 2u;
    if (image.indexed && image.bitDepth == 4) return 4u;
    return kDefaultDepth;
}

// The height, in pixels, that `length` bytes of tiles take at this width.
size_t heightFor(size_t length, unsigned depth, size_t width)
{
    // Both divisions round up, so a part tile takes a whole tile and a part row a whole row. With
    // 32-byte tiles of side 8, 1056 bytes make 33 tiles; at width 128, 16 to a row, they need 3
    // rows, a height of 24. The width must be at least kTileSide, or perRow is zero and the
    // division fails.
    const size_t tiles = (length + tileBytes(depth) - 1) / tileBytes(depth);
    const size_t perRow = width / kTileSide;
    return (tiles + perRow - 1) / perRow * kTileSide;
}

// kWrongSize for a picture of the wrong height, naming the size that it should have: at its
// width, or, for a picture scaled up by a whole factor, at its width unscaled.
Status checkSize(const PngImage& image, size_t length, unsigned depth)
{
    if (image.height == heightFor(length, depth, image.width)) return {};
    // The smallest factor that fits is named. With the same 1056 bytes, a 256x48 picture should be
    // 16 high at its own width, but halved to 128x24 it matches, so factor 2 is reported. The
    // width is tested before heightFor is called, which keeps its divisor above zero.
    for (size_t factor = 2; factor <= 4; ++factor) {
        const size_t width = image.width / factor;
        const size_t height = image.height / factor;
        if (image.width % factor == 0 && image.height % factor == 0 && width % kTileSide == 0 && width > 0 &&
            heightFor(length, depth, width) == height)
            return Failure(kWrongSize, image.width, image.height, width, height, kScaledUp.format(factor));
    }
    return Failure(kWrongSize, image.width, image.height, image.width, heightFor(length, depth, image.width), std::string());
}

// "0 e 1", "0, 3 e 5".
std::string entryList(std::span<const size_t> entries)
{
    std::string text;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) text += i + 1 == entries.size() ? " e " : ", ";
        text += std::to_string(entries[i]);
    }
    return text;
}

// The colours to map through, or none to take the indices as they are.
Result<std::optional<std::vector<Rgb>>> mappingColours(const PngImage& image, unsigned depth, const ReadBack& how)
{
    const size_t count = size_t{1} << depth;
    if (how.choice) {
        Result<std::vector<Rgb>> row = rowColours(*how.choice, depth);
        if (!row.ok()) return row.failure();
        return std::optional(std::move(*row));
    }
    // Colours recorded in the picture are used before rawIndices is looked at, so that flag has no
    // effect on a picture that carries them.
    if (const std::optional<std::string> text = recorded(image, kColoursKey)) {
        std::optional<std::vector<Rgb>> colours = parsePaletteText(*text);
        if (!colours || colours->size() != count) return Failure(kBadPaletteChunk, *text);
        return colours;
    }
    const std::vector<Rgb> grey = greyRamp(static_cast<unsigned>(count));
    // Without indices to take or a palette to judge, the pixels can only be matched against the
    // grey ramp.
    if (!image.indexed) return std::optional(grey);
    // The empty optional inside a successful Result means "no mapping", which the caller must tell
    // apart from a failure.
    if (how.rawIndices) return std::optional<std::vector<Rgb>>();
    // The picture's own palette, reordered or cut by an editor, is still the grey ramp's colours.
    const bool greyOnly = std::all_of(image.palette.begin(), image.palette.end(),
                                      [&](const Rgb& colour) { return std::find(grey.begin(), grey.end(), colour) != grey.end(); });
    if (!greyOnly) return Failure(kNeedsPalette);
    return std::optional(grey);
}

Result<std::vector<uint8_t>> pixelIndices(const PngImage& image, const std::optional<std::vector<Rgb>>& colours,
                                          unsigned depth, const std::optional<PixelSheet>& current)
{
    const unsigned count = 1u << depth;
    std::vector<uint8_t> indices(image.width * image.height);
    // When the palette equals the colours in size and order, each index already names the right
    // entry, so repeated colours cause no ambiguity. A reordered or shortened palette goes by
    // colour instead. Past this test colours is set, since mappingColours gives none only for
    // indexed pictures.
    const bool direct = image.indexed && (!colours || image.palette == *colours);
    std::vector<size_t> entries;
    for (size_t i = 0; i < indices.size(); ++i) {
        const size_t x = i % image.width;
        const size_t y = i / image.width;
        // Tested before the index or colour is looked at, so a transparent pixel is never refused
        // for either.
        if (!image.transparent.empty() && image.transparent[i]) {
            indices[i] = 0;
            continue;
        }
        if (direct) {
            if (image.pixels[i] >= count) return Failure(kIndexTooHigh, x, y, unsigned{image.pixels[i]}, count);
            indices[i] = image.pixels[i];
            continue;
        }
        Rgb colour{};
        if (image.indexed) {
            if (image.pixels[i] >= image.palette.size()) return Failure(kPngDamaged);
            colour = image.palette[image.pixels[i]];
        } else {
            colour = {image.pixels[3 * i], image.pixels[3 * i + 1], image.pixels[3 * i + 2]};
        }
        // An unedited pixel keeps the index it has, though another entry shares its colour.
        if (current && (*colours)[current->indices[i]] == colour) {
            indices[i] = current->indices[i];
            continue;
        }
        entries.clear();
        // The search goes on past the first match so that the failure can list every entry sharing
        // the colour.
        for (size_t entry = 0; entry < colours->size(); ++entry)
            if ((*colours)[entry] == colour) entries.push_back(entry);
        const unsigned r = colour[0], g = colour[1], b = colour[2];
        if (entries.empty()) return Failure(kColourNotInPalette, x, y, r, g, b);
        if (entries.size() > 1) return Failure(kAmbiguousColour, x, y, r, g, b, entryList(entries));
        indices[i] = static_cast<uint8_t>(entries.front());
    }
    return indices;
}

}  // namespace

Result<std::vector<Rgb>> rowColours(const PaletteChoice& choice, unsigned depth)
{
    const size_t count = size_t{1} << depth;
    // Rows count from 0 and their size follows the depth: at depth 4, row 2 starts at colour 32
    // and needs 48 in the file; at depth 2 it starts at 8. A partly filled row is refused, not
    // padded.
    const size_t first = size_t{choice.row} * count;
    if (choice.colours.size() < first + count)
        return Failure(kPaletteTooShort, choice.path, choice.colours.size(), choice.row, unsigned(count));
    return std::vector<Rgb>(choice.colours.begin() + first, choice.colours.begin() + first + count);
}

Result<std::vector<uint8_t>> pictureBytes(const PngImage& image, std::optional<std::span<const uint8_t>> current,
                                          const ReadBack& how)
{
    // This comes first because the later steps divide by the tiles per row and take the picture as
    // whole tiles.
    if (image.width == 0 || image.height == 0 || image.width % kTileSide != 0 || image.height % kTileSide != 0)
        return Failure(kNotWholeTiles, image.width, image.height);
    const Result<unsigned> depth = pictureDepth(image, how);
    if (!depth.ok()) return depth.failure();
    size_t length = image.width / kTileSide * (image.height / kTileSide) * tileBytes(*depth);
    if (const std::optional<std::string> text = recorded(image, kLengthKey)) {
        const auto parsed = parseNumber<size_t>(*text);
        if (!parsed || *parsed == 0) return Failure(kBadLength, *text);
        length = *parsed;
    } else if (current && !current->empty()) {
        length = current->size();
    }
    if (Status size = checkSize(image, length, *depth); !size.ok()) return size.failure();

    const Result<std::optional<std::vector<Rgb>>> colours = mappingColours(image, *depth, how);
    if (!colours.ok()) return colours.failure();
    // The current file laid out as the picture is, when it fills the same sheet.
    std::optional<PixelSheet> currentSheet;
    // Raw indices need no comparison with the current file, so it is laid out only when there are
    // colours to map through.
    if (current && *colours) {
        PixelSheet sheet = tilesToSheet(*current, *depth, image.width / kTileSide);
        // pixelIndices reads both sheets at the same position, so a current sheet of other
        // dimensions is dropped and pixels are matched by colour alone.
        if (sheet.width == image.width && sheet.height == image.height) currentSheet = std::move(sheet);
    }
    Result<std::vector<uint8_t>> indices = pixelIndices(image, *colours, *depth, currentSheet);
    if (!indices.ok()) return indices.failure();
    const PixelSheet sheet{image.width, image.height, std::move(*indices)};
    // The last row may hold more tiles than the length covers: 33 tiles in rows of 16 leave 15
    // spare. Anything drawn there has no place in the file, so it is reported before packing.
    if (const auto outside = firstPixelPastLength(sheet, *depth, length))
        return Failure(kPastTheFile, outside->first, outside->second, length);
    return sheetToTiles(sheet, *depth, length);
}
