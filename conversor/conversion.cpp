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

// The colours a .bin is shown in: the chosen rows, else the grey ramp; each entry distinct.
Result<std::vector<Rgb>> sheetColours(const std::optional<PaletteChoice>& choice, unsigned depth, size_t rows)
{
    if (choice) return shownColours(*choice, depth, rows);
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
    ReadBack how;
    how.depth = options.depth;
    how.tilesPerRow = options.tilesPerRow;
    how.object = options.object;
    how.part = options.part;
    how.byMap = options.mapPath.has_value();
    how.choice = choice ? &*choice : nullptr;
    how.rawIndices = options.rawIndices;
    how.approximate = options.approximate;
    how.record = entry;
    return how;
}

// Whether the picture, read back as it was written (through its own notes or the record, or
// this run's options where both lack something), gives `bytes`: then it holds nothing that
// overwriting it would lose.
bool holdsOnly(const fs::path& picture, std::span<const uint8_t> pictureFile, std::span<const uint8_t> bytes,
               const ConvertOptions& options, const std::optional<PaletteChoice>& choice, const RecordedPicture* entry)
{
    const Result<PngImage> image = readPngBytes(pictureFile);
    if (!image.ok()) return false;
    ReadBack how = readBackOf(options, choice, entry);
    // What the picture or the record says of itself, this run's options do not contradict.
    const bool described = image->texts.count(kDepthKey) != 0 || entry;
    if (described) {
        how.depth.reset();
        how.object.reset();
        how.part.reset();
        how.byMap = false;
    }
    if (image->texts.count(kTilesPerRowKey) != 0 || entry) how.tilesPerRow.reset();
    how.approximate = false;
    if (image->texts.count(kColoursKey) != 0 || entry) how.choice = nullptr;
    const std::optional<PictureMap> map = readMapOf(picture, *image, entry, described ? std::nullopt : options.mapPath);
    useMap(how, map);
    const Result<PictureBack> back = pictureBytes(*image, bytes, how);
    return back.ok() && std::equal(back->bytes.begin(), back->bytes.end(), bytes.begin(), bytes.end());
}

// The file's bytes, when it is a regular file that can be read and no larger than `most`.
std::optional<std::vector<uint8_t>> currentBytes(const fs::path& file, uintmax_t most)
{
    std::vector<uint8_t> bytes;
    if (!readWholeFile(file, bytes, most)) return std::nullopt;
    return bytes;
}

// The map of -a for a picture written beside `source`: read, and named as the notes keep it
// (by its name alone when it lies in the picture's folder, else by its whole path).
Result<MapOfPicture> mapFor(const fs::path& source, const std::string& asked)
{
    const fs::path path = pathFromUtf8(asked);
    MapOfPicture map;
    std::error_code error;
    if (!fs::is_regular_file(path, error) || !readWholeFile(path, map.bytes, kMaxPngPixels)) return Failure(kMapMissing, asked);
    if (!mapEntries(map.bytes)) return Failure(kMapOddLength, asked);
    const fs::path folder = fs::absolute(source, error).lexically_normal().parent_path();
    const fs::path whole = fs::absolute(path, error).lexically_normal();
    map.noted = notedPath(utf8FromPath(whole.parent_path() == folder ? whole.filename() : whole));
    return map;
}

// The arrangement the options ask for, -l in it.
Arrangement askedArrangement(const ConvertOptions& options)
{
    Arrangement arrangement;
    arrangement.object = options.object;
    arrangement.part = options.part;
    arrangement.byMap = options.mapPath.has_value();
    arrangement.perRow = options.tilesPerRow.value_or(defaultPerRow(arrangement));
    return arrangement;
}

// The PNG's bit depth for a palette of that many colours.
unsigned pngBitDepth(size_t colours)
{
    return colours <= 4 ? 2 : colours <= 16 ? 4 : 8;
}

Result<Converted> binToPng(const fs::path& source, const fs::path& target, const ConvertOptions& options,
                           const std::optional<PaletteChoice>& choice, const WorkRecord* record,
                           std::vector<GalleryItem>& written, std::vector<RecordedConversion>& recorded, const TargetSeen& seen)
{
    std::vector<uint8_t> bytes;
    std::error_code error;
    if (const uintmax_t size = fs::file_size(source, error); !error && size > kMaxPngPixels)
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
        shown.tilesPerRow = perRowOf(askedArrangement(options));
        shown.paletteRow = options.row.value_or(0);
        if (options.object) shown.object = objectText(*options.object);
        if (options.part) shown.part = partText(*options.part);
        // The card takes the map when the page shows it too (a graphics file of the run).
        if (options.mapPath) shown.map = utf8FromPath(pathFromUtf8(*options.mapPath).filename());
        shown.bytes = bytes;
        written.push_back(std::move(shown));
    }
    // The picture there, read unless it is as the record last saw it (then it is the one
    // conversor wrote or found, and is read only when something else than its hash is asked).
    const bool targetThere = !seen.missing && fs::exists(target, error);
    const RecordedPicture* was = entryFor(record, target, source);
    const bool stampHolds = targetThere && was && was->pictureStamp && seen.stamp == was->pictureStamp;
    std::optional<std::vector<uint8_t>> existing;
    auto readExisting = [&]() -> Status {
        if (!targetThere || existing) return {};
        existing = currentBytes(target, kMaxPngFile);
        if (!existing || !startsAsPng(*existing)) return Failure(kTargetNotAPicture, utf8FromPath(target));
        return {};
    };
    if (!stampHolds)
        if (Status read = readExisting(); !read.ok()) return read.failure();
    const unsigned depth = options.depth.value_or(kDefaultDepth);
    const Arrangement arrangement = askedArrangement(options);
    std::optional<MapOfPicture> map;
    if (options.mapPath) {
        Result<MapOfPicture> read = mapFor(source, *options.mapPath);
        if (!read.ok()) return read.failure();
        map = std::move(*read);
    }
    const Result<SheetLayout> layout = layoutOf(arrangement, tilesIn(bytes.size(), depth), map ? *mapEntries(map->bytes) : std::vector<uint16_t>());
    if (!layout.ok()) return layout.failure();
    const Result<std::vector<Rgb>> colours = sheetColours(choice, depth, paletteRowsShown(*layout, depth));
    if (!colours.ok()) return colours.failure();
    // A picture is written only when it can be read back.
    const size_t width = layout->columns * kTileSide;
    const size_t height = layout->rows * kTileSide;
    if (width == 0 || height == 0) return Failure(kEmptyFile);
    if (width > kMaxPngSide || height > kMaxPngSide || width * height > kMaxPngPixels)
        return Failure(kPngTooLarge, static_cast<unsigned>(std::min<size_t>(width, UINT32_MAX)),
                       static_cast<unsigned>(std::min<size_t>(height, UINT32_MAX)));

    // What the record is told of the picture, and what it says of the picture there already.
    RecordedPicture entry;
    entry.file = recordKey(source);
    entry.depth = depth;
    entry.tilesPerRow = *arrangement.perRow;
    entry.fileHash = contentHashOf(bytes);
    entry.colours = paletteText(*colours);
    entry.asWritten = true;
    if (arrangement.object) entry.object = objectText(*arrangement.object);
    if (arrangement.part) entry.part = partText(*arrangement.part);
    if (map) {
        entry.map = map->noted;
        entry.mapHash = contentHashOf(map->bytes);
    }
    // The picture there is the one this view writes, as the record says it was written from these
    // very bytes: it is left alone without being encoded again.
    if (targetThere && was && was->asWritten && was->unknownFields.empty() && was->depth == entry.depth &&
        was->tilesPerRow == entry.tilesPerRow && was->fileHash == entry.fileHash && was->colours == entry.colours &&
        was->object == entry.object && was->part == entry.part && was->map == entry.map && was->mapHash == entry.mapHash &&
        (stampHolds || contentHashOf(*existing) == was->pictureHash)) {
        entry.pictureHash = was->pictureHash;
        entry.pictureStamp = seen.stamp;
        recorded.push_back({folderOf(source), recordKey(target), std::move(entry), false});
        return Converted{target, true, 0};
    }
    if (Status read = readExisting(); !read.ok()) return read.failure();
    PngImage image = pictureOf(bytes, depth, *layout, arrangement, *colours, map ? &*map : nullptr);
    const std::optional<std::vector<uint8_t>> encoded = encodeIndexedPng(image, pngBitDepth(image.palette.size()));
    if (!encoded) return Failure(kWriteFailed, utf8FromPath(target));
    const bool unchanged = existing && *existing == *encoded;
    // A picture that is already these bytes loses nothing; another is overwritten only when it
    // holds nothing that its .bin lacks.
    if (!unchanged && !options.overwrite && existing &&
        !holdsOnly(target, *existing, bytes, options, choice, entryFor(record, target, source)))
        return Failure(kPngHasEdits, utf8FromPath(target), utf8FromPath(source));
    // A picture is a view that its .bin can always give again: renamed into place, not synced (the
    // run syncs its folder once); a dead run's leftovers went when the run began.
    if (!unchanged && !PendingFile(target, *encoded, kTemporaryTag, std::nullopt, Durability::renameOnly, seen.missing).commit())
        return Failure(kWriteFailed, utf8FromPath(target));
    entry.pictureHash = contentHashOf(*encoded);
    entry.pictureStamp = unchanged ? seen.stamp : fileStampOf(target);
    recorded.push_back({folderOf(source), recordKey(target), std::move(entry), false});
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
    const RecordedPicture* entry = entryFor(record, source, target);
    ReadBack how = readBackOf(options, choice, entry);
    const std::optional<PictureMap> map = readMapOf(source, *image, entry, options.mapPath);
    useMap(how, map);
    const Result<PictureBack> back =
        pictureBytes(*image, current ? std::optional(std::span<const uint8_t>(*current)) : std::nullopt, how);
    if (!back.ok()) return back.failure();
    const bool unchanged = current && *current == back->bytes;
    // The edited graphics are the user's work: synced as they are renamed in.
    if (!unchanged && !PendingFile(target, back->bytes, kTemporaryTag).commit()) return Failure(kWriteFailed, utf8FromPath(target));
    RecordedPicture hashes;
    hashes.pictureHash = contentHashOf(picture);
    hashes.fileHash = contentHashOf(back->bytes);
    recorded.push_back({folderOf(target), recordKey(source), std::move(hashes), true});
    return Converted{target, unchanged, back->approximated};
}

// A picture's name less one arrangement suffix (".16x16", ".16+32", ".mapa-NAME"), when it ends so.
std::optional<std::string> withoutSuffix(const std::string& stem)
{
    const size_t dot = stem.rfind('.');
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    const std::string suffix = stem.substr(dot + 1);
    if (parseObjectSize(suffix) || parsePart(suffix) || (suffix.rfind(kMapSuffix, 0) == 0 && suffix.size() > kMapSuffix.size()))
        return stem.substr(0, dot);
    return std::nullopt;
}

}  // namespace

PngImage pictureOf(std::span<const uint8_t> bytes, unsigned depth, const SheetLayout& layout, const Arrangement& arrangement,
                   std::span<const Rgb> colours, const MapOfPicture* map)
{
    PixelSheet sheet = drawLayout(layout, bytes, depth);
    PngImage image;
    image.width = sheet.width;
    image.height = sheet.height;
    image.indexed = true;
    image.pixels = std::move(sheet.indices);
    // A map's picture shows each cell in its row's entries: the palette holds the rows one after another.
    if (colours.size() > (size_t{1} << depth)) {
        const std::vector<uint8_t> rows = rowsOfPixels(layout);
        for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<uint8_t>(image.pixels[i] + (rows[i] << depth));
    }
    image.palette.assign(colours.begin(), colours.end());
    image.texts[kDepthKey] = std::to_string(depth);
    image.texts[kLengthKey] = std::to_string(bytes.size());
    image.texts[kTilesPerRowKey] = std::to_string(perRowOf(arrangement));
    image.texts[kColoursKey] = paletteText(colours);
    if (arrangement.object) image.texts[kObjectKey] = objectText(*arrangement.object);
    if (arrangement.part) image.texts[kPartKey] = partText(*arrangement.part);
    if (map) {
        image.texts[kMapKey] = map->noted;
        image.texts[kMapHashKey] = contentHashText(contentHashOf(map->bytes));
    }
    return image;
}

fs::path folderOf(const fs::path& file)
{
    const fs::path folder = file.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

Result<Converted> convertOne(const fs::path& source, const ConvertOptions& options, const std::optional<PaletteChoice>& choice,
                             const WorkRecord* record, std::vector<GalleryItem>& written,
                             std::vector<RecordedConversion>& recorded, const TargetSeen& seen)
{
    const std::optional<fs::path> target = targetOf(source, options);
    if (!target) return Failure(kUnknownExtension);
    // A graphics file whose name ends as an arranged picture's would not come back to itself.
    if (lowerExtension(source) == ".bin" && targetOf(*target, options) != source)
        return Failure(kNameLikeAnArrangement, utf8FromPath(target->filename()));
    if (lowerExtension(source) == ".bin")
        return binToPng(source, *target, options, choice, record, written, recorded, seen);
    return pngToBin(source, *target, options, choice, record, recorded);
}

std::optional<fs::path> targetOf(const fs::path& source, const ConvertOptions& options)
{
    const std::string extension = lowerExtension(source);
    std::string stem = utf8FromPath(source.stem());
    if (extension == ".bin") {
        if (options.mapPath) {
            // The map's name, its dots made underscores, so that the suffix is one.
            std::string map = utf8FromPath(pathFromUtf8(*options.mapPath).stem());
            std::replace(map.begin(), map.end(), '.', '_');
            // Appended apart: GCC 12 warns falsely of "." + a temporary.
            stem += '.';
            stem += kMapSuffix;
            stem += map;
        }
        if (options.object) {
            stem += '.';
            stem += objectText(*options.object);
        }
        if (options.part) {
            stem += '.';
            stem += partText(*options.part);
        }
        return source.parent_path() / pathFromUtf8(stem + ".png");
    }
    if (extension == ".png") {
        // At most an object size and a part, or a map.
        for (int suffixes = 0; suffixes < 2; ++suffixes)
            if (const std::optional<std::string> shorter = withoutSuffix(stem)) stem = *shorter;
        return source.parent_path() / pathFromUtf8(stem + ".bin");
    }
    return std::nullopt;
}
