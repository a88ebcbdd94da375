#include "conversion.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "depth_guess.h"
#include "file_io.h"
#include "conversor_messages.h"
#include "palette.h"
#include "png_io.h"
#include "tiles.h"

namespace fs = std::filesystem;

namespace {

using namespace conversor_messages;

// The colours a .bin is shown in: the chosen row, else the grey ramp; each entry distinct.
Result<std::vector<Rgb>> sheetColours(const std::optional<PaletteChoice>& choice, unsigned depth)
{
    if (choice) return rowColours(*choice, depth);
    return distinctColours(greyRamp(1u << depth));
}

const RecordedPicture* entryFor(const WorkRecord* record, const fs::path& picture, const fs::path& file)
{
    if (!record) return nullptr;
    const auto entry = record->pictures.find(recordKey(picture));
    if (entry == record->pictures.end() || entry->second.file != recordKey(file)) return nullptr;
    return &entry->second;
}

// How this run's options, and the record, read a picture back.
ReadBack readBackOf(const ConvertOptions& options, const std::optional<PaletteChoice>& choice,
                    const RecordedPicture* entry)
{
    return {options.depth, options.tilesPerRow, choice ? &*choice : nullptr, options.rawIndices, options.approximate, entry};
}

// Whether the picture, read back as it was written (through its own notes or the record, or
// this run's options where both lack something), gives `bytes`: then it holds nothing that
// overwriting it would lose.
bool holdsOnly(std::span<const uint8_t> pictureFile, std::span<const uint8_t> bytes, const ConvertOptions& options,
               const std::optional<PaletteChoice>& choice, const RecordedPicture* entry)
{
    const Result<PngImage> image = readPngBytes(pictureFile);
    if (!image.ok()) return false;
    ReadBack how = readBackOf(options, choice, entry);
    // What the picture or the record says of itself, this run's -b or -l do not contradict.
    if (image->texts.count(kDepthKey) != 0 || entry) how.depth.reset();
    if (image->texts.count(kTilesPerRowKey) != 0 || entry) how.tilesPerRow.reset();
    how.approximate = false;
    if (image->texts.count(kColoursKey) != 0 || entry) how.choice = nullptr;
    const Result<PictureBack> back = pictureBytes(*image, bytes, how);
    return back.ok() && std::equal(back->bytes.begin(), back->bytes.end(), bytes.begin(), bytes.end());
}

// The file's bytes, when it is a regular file that can be read and no larger than `most`.
std::optional<std::vector<uint8_t>> currentBytes(const fs::path& file, uintmax_t most)
{
    std::vector<uint8_t> bytes;
    std::error_code error;
    if (!fs::is_regular_file(file, error) || !readWholeFile(file, bytes, most)) return std::nullopt;
    return bytes;
}


Result<Converted> binToPng(const fs::path& source, const fs::path& target, const ConvertOptions& options,
                           const std::optional<PaletteChoice>& choice, const WorkRecord* record,
                           std::vector<GalleryItem>& written, std::vector<RecordedConversion>& recorded)
{
    std::vector<uint8_t> bytes;
    std::error_code error;
    if (fs::is_regular_file(source, error) && fs::file_size(source, error) > kMaxPngPixels)
        return Failure(kGraphicsTooLarge, kMaxPngPixels);
    if (!readWholeFile(source, bytes)) return Failure(kUnreadable);
    if (bytes.empty()) return Failure(kEmptyFile);
    // The page shows the graphics file whatever becomes of its picture (one with edits not yet
    // converted back is refused, and its graphic is still one to find).
    if (options.gallery) {
        GalleryItem shown;
        shown.file = source;
        shown.depth = options.depth ? *options.depth : guessDepth(bytes);
        shown.depthGuessed = !options.depth;
        shown.tilesPerRow = options.tilesPerRow.value_or(kDefaultTilesPerRow);
        shown.paletteRow = options.row.value_or(0);
        shown.bytes = bytes;
        written.push_back(std::move(shown));
    }
    const std::optional<std::vector<uint8_t>> existing = currentBytes(target, kMaxPngFile);
    if (fs::exists(target, error) && (!existing || !startsAsPng(*existing)))
        return Failure(kTargetNotAPicture, utf8FromPath(target));
    const unsigned depth = options.depth.value_or(kDefaultDepth);
    const size_t tilesPerRow = options.tilesPerRow.value_or(kDefaultTilesPerRow);
    const Result<std::vector<Rgb>> colours = sheetColours(choice, depth);
    if (!colours.ok()) return colours.failure();
    // A picture is written only when it can be read back.
    const size_t tiles = (bytes.size() + tileBytes(depth) - 1) / tileBytes(depth);
    const size_t width = tilesPerRow * kTileSide;
    const size_t height = (tiles + tilesPerRow - 1) / tilesPerRow * kTileSide;
    if (height > kMaxPngSide || width * height > kMaxPngPixels)
        return Failure(kPngTooLarge, static_cast<unsigned>(width), static_cast<unsigned>(std::min<size_t>(height, UINT32_MAX)));

    PngImage image = pictureOf(bytes, depth, tilesPerRow, *colours);
    const std::optional<std::vector<uint8_t>> encoded = encodeIndexedPng(image, depth);
    if (!encoded) return Failure(kWriteFailed, utf8FromPath(target));
    const bool unchanged = existing && *existing == *encoded;
    // A picture that is already these bytes loses nothing; another is overwritten only when it
    // holds nothing that its .bin lacks.
    if (!unchanged && !options.overwrite && existing &&
        !holdsOnly(*existing, bytes, options, choice, entryFor(record, target, source)))
        return Failure(kPngHasEdits, utf8FromPath(target), utf8FromPath(source));
    // A picture is a view that its .bin can always give again: renamed into place, not synced (the
    // run syncs its folder once); a dead run's leftovers went when the run began.
    if (!unchanged && !PendingFile(target, *encoded, kTemporaryTag, std::nullopt, Durability::renameOnly).commit())
        return Failure(kWriteFailed, utf8FromPath(target));
    recorded.push_back({folderOf(source), recordKey(target),
                        {recordKey(source), depth, tilesPerRow, contentHashOf(*encoded), contentHashOf(bytes),
                         image.texts[kColoursKey]},
                        false});
    return Converted{target, unchanged, 0};
}

Result<Converted> pngToBin(const fs::path& source, const fs::path& target, const ConvertOptions& options,
                           const std::optional<PaletteChoice>& choice, const WorkRecord* record,
                           std::vector<RecordedConversion>& recorded)
{
    std::vector<uint8_t> picture;
    Result<PngImage> image = readPng(source, picture);
    if (!image.ok()) return image.failure();
    // No graphics file a picture could stand for is larger than the picture's pixels.
    const std::optional<std::vector<uint8_t>> current = currentBytes(target, kMaxPngPixels);
    const ReadBack how = readBackOf(options, choice, entryFor(record, source, target));
    const Result<PictureBack> back =
        pictureBytes(*image, current ? std::optional(std::span<const uint8_t>(*current)) : std::nullopt, how);
    if (!back.ok()) return back.failure();
    const bool unchanged = current && *current == back->bytes;
    // The edited graphics are the user's work: synced as they are renamed in.
    if (!unchanged && !PendingFile(target, back->bytes, kTemporaryTag).commit()) return Failure(kWriteFailed, utf8FromPath(target));
    RecordedPicture entry;
    entry.pictureHash = contentHashOf(picture);
    entry.fileHash = contentHashOf(back->bytes);
    recorded.push_back({folderOf(target), recordKey(source), std::move(entry), true});
    return Converted{target, unchanged, back->approximated};
}

}  // namespace

PngImage pictureOf(std::span<const uint8_t> bytes, unsigned depth, size_t tilesPerRow, std::span<const Rgb> colours)
{
    PixelSheet sheet = tilesToSheet(bytes, depth, tilesPerRow);
    PngImage image;
    image.width = sheet.width;
    image.height = sheet.height;
    image.indexed = true;
    image.pixels = std::move(sheet.indices);
    image.palette.assign(colours.begin(), colours.end());
    image.texts[kDepthKey] = std::to_string(depth);
    image.texts[kLengthKey] = std::to_string(bytes.size());
    image.texts[kTilesPerRowKey] = std::to_string(tilesPerRow);
    image.texts[kColoursKey] = paletteText(colours);
    return image;
}

fs::path folderOf(const fs::path& file)
{
    const fs::path folder = file.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

Result<Converted> convertOne(const fs::path& source, const ConvertOptions& options, const std::optional<PaletteChoice>& choice,
                             const WorkRecord* record, std::vector<GalleryItem>& written,
                             std::vector<RecordedConversion>& recorded)
{
    const std::optional<fs::path> target = targetOf(source);
    if (!target) return Failure(kUnknownExtension);
    if (lowerExtension(source) == ".bin") return binToPng(source, *target, options, choice, record, written, recorded);
    return pngToBin(source, *target, options, choice, record, recorded);
}

std::optional<fs::path> targetOf(const fs::path& source)
{
    const std::string extension = lowerExtension(source);
    fs::path target = source;
    if (extension == ".bin") return target.replace_extension(".png");
    if (extension == ".png") return target.replace_extension(".bin");
    return std::nullopt;
}
