#include "convert.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "console.h"
#include "file_io.h"
#include "messages.h"
#include "options.h"
#include "palette.h"
#include "png_io.h"
#include "tiles.h"

namespace fs = std::filesystem;

namespace {

using namespace conversor_messages;

constexpr std::string_view kProgram = "conversor";
constexpr Option kOptions[] = {
    {"-b", 1, "[-b 2|4|8]"},
    {"-l", 1, "[-l TILES_POR_LINHA]"},
    {"-p", 1, "[-p PALETA]"},
};
constexpr std::string_view kOperands = "ARQUIVO...";
// Text chunks that let a converted image come back as the very file it was made from.
constexpr const char* kDepthKey = "snes-bpp";
constexpr const char* kLengthKey = "snes-length";
constexpr unsigned kDefaultDepth = 4;
constexpr size_t kDefaultTilesPerRow = 16;
constexpr size_t kMaxTilesPerRow = 1024;

struct Options {
    std::optional<unsigned> depth;  // -b
    size_t tilesPerRow = kDefaultTilesPerRow;
    std::optional<std::string> palettePath;
    std::vector<std::string> files;
};

template <class Number>
std::optional<Number> parseNumber(std::string_view text)
{
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The options' values; false when one is not what its option takes.
bool readOptions(const Arguments& arguments, Options& options)
{
    for (const Arguments::Given& given : arguments.options) {
        const std::string& value = given.values[0];
        if (given.option->name == "-b") {
            options.depth = parseNumber<unsigned>(value);
            if (!options.depth || !isTileDepth(*options.depth)) return false;
        } else if (given.option->name == "-l") {
            const auto perRow = parseNumber<size_t>(value);
            if (!perRow || *perRow == 0 || *perRow > kMaxTilesPerRow) return false;
            options.tilesPerRow = *perRow;
        } else {
            options.palettePath = value;
        }
    }
    options.files = arguments.operands;
    return !options.files.empty();
}

class Palettes {
public:
    explicit Palettes(const std::optional<std::string>& path) : path_(path) {}
    // The sheet colours for a depth: the palette file's, else the grey ramp; none when the file
    // cannot give that many.
    const std::vector<Rgb>* forDepth(unsigned depth)
    {
        auto found = cache_.find(depth);
        if (found == cache_.end()) {
            const unsigned colours = 1u << depth;
            std::optional<std::vector<Rgb>> palette = path_ ? loadSnesPalette(*path_, colours) : greyRamp(colours);
            found = cache_.emplace(depth, std::move(palette)).first;
        }
        return found->second ? &*found->second : nullptr;
    }
    std::string path() const { return path_.value_or(""); }

private:
    std::optional<std::string> path_;
    std::map<unsigned, std::optional<std::vector<Rgb>>> cache_;
};

Status binToPng(const fs::path& source, const fs::path& target, const Options& options, Palettes& palettes)
{
    std::vector<uint8_t> bytes;
    if (!readWholeFile(source, bytes)) return Failure(kUnreadable);
    if (bytes.empty()) return Failure(kEmptyFile);
    const unsigned depth = options.depth.value_or(kDefaultDepth);
    const std::vector<Rgb>* palette = palettes.forDepth(depth);
    if (!palette) return Failure(kBadPalette, palettes.path(), 1u << depth);

    PixelSheet sheet = tilesToSheet(bytes, depth, options.tilesPerRow);
    PngImage image;
    image.width = sheet.width;
    image.height = sheet.height;
    image.indexed = true;
    image.pixels = std::move(sheet.indices);
    image.palette = *palette;
    image.texts[kDepthKey] = std::to_string(depth);
    image.texts[kLengthKey] = std::to_string(bytes.size());
    if (!writeIndexedPng(target, image, depth)) return Failure(kWriteFailed, target.string());
    return {};
}

Status pngToBin(const fs::path& source, const fs::path& target, const Options& options, Palettes& palettes)
{
    Result<PngImage> read = readPng(source);
    if (!read.ok()) return read.failure();
    const PngImage& image = *read;
    if (image.width == 0 || image.height == 0 || image.width % kTileSide != 0 || image.height % kTileSide != 0)
        return Failure(kNotWholeTiles, image.width, image.height);

    unsigned depth = kDefaultDepth;
    if (options.depth) {
        depth = *options.depth;
    } else if (const auto recorded = image.texts.find(kDepthKey); recorded != image.texts.end()) {
        const auto parsed = parseNumber<unsigned>(recorded->second);
        if (!parsed || !isTileDepth(*parsed)) return Failure(kBadDepth, recorded->second);
        depth = *parsed;
    }
    const unsigned colours = 1u << depth;
    const size_t capacity = image.width / kTileSide * (image.height / kTileSide) * tileBytes(depth);
    size_t length = capacity;
    if (const auto recorded = image.texts.find(kLengthKey); recorded != image.texts.end()) {
        const auto parsed = parseNumber<size_t>(recorded->second);
        if (!parsed || *parsed == 0 || *parsed > capacity)
            return Failure(kBadLength, recorded->second);
        length = *parsed;
    }

    PixelSheet sheet;
    sheet.width = image.width;
    sheet.height = image.height;
    sheet.indices.resize(image.width * image.height);
    if (image.indexed) {
        for (size_t i = 0; i < sheet.indices.size(); ++i) {
            if (image.pixels[i] >= colours)
                return Failure(kIndexTooHigh, i % image.width, i / image.width, unsigned{image.pixels[i]}, colours);
            sheet.indices[i] = image.pixels[i];
        }
    } else {
        const std::vector<Rgb>* palette = palettes.forDepth(depth);
        if (!palette) return Failure(kBadPalette, palettes.path(), colours);
        for (size_t i = 0; i < sheet.indices.size(); ++i) {
            const Rgb colour{image.pixels[3 * i], image.pixels[3 * i + 1], image.pixels[3 * i + 2]};
            const auto match = std::find(palette->begin(), palette->end(), colour);
            if (match == palette->end())
                return Failure(kColourNotInPalette, i % image.width, i / image.width, unsigned{colour[0]},
                               unsigned{colour[1]}, unsigned{colour[2]});
            sheet.indices[i] = static_cast<uint8_t>(match - palette->begin());
        }
    }
    if (!writeFileAtomically(target, sheetToTiles(sheet, depth, length), kTemporaryTag))
        return Failure(kWriteFailed, target.string());
    return {};
}

std::string lowerExtension(const fs::path& path)
{
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

int convert(std::span<const std::string> args, std::ostream& out)
{
    beginProgram(out, kBanner);
    const std::string usage = usageText(kProgram, kOptions, kOperands);
    const Result<Arguments> arguments = parseArguments(kOptions, args);
    if (printUsageIfAsked(arguments, usage, out)) return arguments.ok() ? 0 : 1;
    Options options;
    if (!readOptions(*arguments, options)) {
        printLine(out, kUsageText, usage);
        return 1;
    }
    Palettes palettes(options.palettePath);
    int status = 0;
    for (const std::string& file : options.files) {
        const fs::path source = file;
        const std::string extension = lowerExtension(source);
        fs::path target = source;
        Status converted;
        if (extension == ".bin") {
            converted = binToPng(source, target.replace_extension(".png"), options, palettes);
        } else if (extension == ".png") {
            converted = pngToBin(source, target.replace_extension(".bin"), options, palettes);
        } else {
            converted = Failure(kUnknownExtension);
        }
        if (!converted.ok()) {
            print(out, kRefused, file);
            print(out, converted.failure());
            out << '\n';
            status = 1;
        } else {
            print(out, kWritten, target.string());
        }
    }
    return status;
}

}  // namespace

int runConversor(std::span<const std::string> args, std::ostream& out)
{
    return runReportingMemory(out, [&] { return convert(args, out); });
}
