#include "conversion.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "file_io.h"
#include "messages.h"
#include "palette.h"
#include "png_io.h"
#include "tiles.h"

namespace fs = std::filesystem;

namespace {

using namespace conversor_messages;

// The colours a .bin is shown in: the chosen row, else the grey ramp.
Result<std::vector<Rgb>> sheetColours(const std::optional<PaletteChoice>& choice, unsigned depth)
{
    if (choice) return rowColours(*choice, depth);
    return greyRamp(1u << depth);
}

// How this run's options read a picture back.
ReadBack readBackOf(const ConvertOptions& options, const std::optional<PaletteChoice>& choice)
{
    return {options.depth, choice ? &*choice : nullptr, options.rawIndices};
}

// Whether the picture, read back as it was written (through its own notes, or this run's options
// where it lacks them), gives `bytes`: then it holds nothing that overwriting it would lose.
bool holdsOnly(const fs::path& picture, std::span<const uint8_t> bytes, const ConvertOptions& options,
               const std::optional<PaletteChoice>& choice)
{
    const Result<PngImage> image = readPng(picture);
    if (!image.ok()) return false;
    ReadBack how = readBackOf(options, choice);
    if (image->texts.count(kDepthKey) != 0) how.depth.reset();
    if (image->texts.count(kColoursKey) != 0) how.choice = nullptr;
    const Result<std::vector<uint8_t>> back = pictureBytes(*image, bytes, how);
    return back.ok() && std::equal(back->begin(), back->end(), bytes.begin(), bytes.end());
}

// The folder a file's record lives in: the file's own.
fs::path folderOf(const fs::path& file)
{
    const fs::path folder = file.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

Status binToPng(const fs::path& source, const fs::path& target, const ConvertOptions& options,
                const std::optional<PaletteChoice>& choice, std::vector<GalleryItem>& written,
                std::vector<RecordedConversion>& recorded)
{
    std::vector<uint8_t> bytes;
    if (!readWholeFile(source, bytes)) return Failure(kUnreadable);
    if (bytes.empty()) return Failure(kEmptyFile);
    std::error_code error;
    if (!options.overwrite && fs::exists(target, error) && !holdsOnly(target, bytes, options, choice))
        return Failure(kPngHasEdits, target.string(), source.string());
    const unsigned depth = options.depth.value_or(kDefaultDepth);
    const Result<std::vector<Rgb>> colours = sheetColours(choice, depth);
    if (!colours.ok()) return colours.failure();
    // A picture is written only when it can be read back.
    const size_t tiles = (bytes.size() + tileBytes(depth) - 1) / tileBytes(depth);
    const size_t width = options.tilesPerRow * kTileSide;
    const size_t height = (tiles + options.tilesPerRow - 1) / options.tilesPerRow * kTileSide;
    if (height > kMaxPngSide || width * height > kMaxPngPixels)
        return Failure(kPngTooLarge, static_cast<unsigned>(width), static_cast<unsigned>(std::min<size_t>(height, UINT32_MAX)));

    PixelSheet sheet = tilesToSheet(bytes, depth, options.tilesPerRow);
    PngImage image;
    image.width = sheet.width;
    image.height = sheet.height;
    image.indexed = true;
    image.pixels = std::move(sheet.indices);
    image.palette = *colours;
    image.texts[kDepthKey] = std::to_string(depth);
    image.texts[kLengthKey] = std::to_string(bytes.size());
    image.texts[kColoursKey] = paletteText(*colours);
    const std::optional<std::vector<uint8_t>> encoded = encodeIndexedPng(image, depth);
    if (!encoded || !writeFileAtomically(target, *encoded, kTemporaryTag)) return Failure(kWriteFailed, target.string());
    written.push_back({target, image.width, image.height, bytes.size(), tiles, depth, options.row, std::nullopt,
                       std::nullopt, std::nullopt});
    recorded.push_back({folderOf(source), recordKey(target),
                        {recordKey(source), depth, options.tilesPerRow, contentHashOf(*encoded), contentHashOf(bytes),
                         image.texts[kColoursKey]},
                        false});
    return {};
}

Status pngToBin(const fs::path& source, const fs::path& target, const ConvertOptions& options,
                const std::optional<PaletteChoice>& choice, std::vector<RecordedConversion>& recorded)
{
    std::vector<uint8_t> picture;
    Result<PngImage> image = readPng(source, picture);
    if (!image.ok()) return image.failure();
    std::vector<uint8_t> current;
    std::error_code error;
    const bool replacing = fs::is_regular_file(target, error) && readWholeFile(target, current);
    const ReadBack how = readBackOf(options, choice);
    const Result<std::vector<uint8_t>> bytes =
        pictureBytes(*image, replacing ? std::optional(std::span<const uint8_t>(current)) : std::nullopt, how);
    if (!bytes.ok()) return bytes.failure();
    if (!writeFileAtomically(target, *bytes, kTemporaryTag)) return Failure(kWriteFailed, target.string());
    RecordedPicture entry;
    entry.pictureHash = contentHashOf(picture);
    entry.fileHash = contentHashOf(*bytes);
    recorded.push_back({folderOf(target), recordKey(source), std::move(entry), true});
    return {};
}

}  // namespace

Status convertOne(const fs::path& source, fs::path& target, const ConvertOptions& options,
                  const std::optional<PaletteChoice>& choice, std::vector<GalleryItem>& written,
                  std::vector<RecordedConversion>& recorded)
{
    const std::string extension = lowerExtension(source);
    if (extension == ".bin") return binToPng(source, target.replace_extension(".png"), options, choice, written, recorded);
    if (extension == ".png") return pngToBin(source, target.replace_extension(".bin"), options, choice, recorded);
    return Failure(kUnknownExtension);
}

std::optional<fs::path> targetOf(const fs::path& source)
{
    const std::string extension = lowerExtension(source);
    fs::path target = source;
    if (extension == ".bin") return target.replace_extension(".png");
    if (extension == ".png") return target.replace_extension(".bin");
    return std::nullopt;
}
