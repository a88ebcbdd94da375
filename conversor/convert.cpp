#include "convert.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "palette.h"
#include "png_io.h"
#include "romlib/console.h"
#include "romlib/file_io.h"
#include "tiles.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBanner = "Conversor v1.0";
constexpr std::string_view kUsage = "Uso:\nconversor [-b 2|4|8] [-l TILES_POR_LINHA] [-p PALETA] ARQUIVO...\n";
constexpr std::string_view kWritten = "Gravado: %s\n";
constexpr std::string_view kRefused = "Recusado: ";
constexpr std::string_view kBadPalette = "Paleta [%s] ilegível ou com menos de %u cores.";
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

bool parseArguments(std::span<const std::string> args, Options& options)
{
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool takesValue = arg == "-b" || arg == "-l" || arg == "-p";
        if (!takesValue) {
            options.files.push_back(arg);
            continue;
        }
        if (i + 1 >= args.size()) return false;
        const std::string& value = args[++i];
        if (arg == "-b") {
            options.depth = parseNumber<unsigned>(value);
            if (!options.depth || !isTileDepth(*options.depth)) return false;
        } else if (arg == "-l") {
            const auto perRow = parseNumber<size_t>(value);
            if (!perRow || *perRow == 0 || *perRow > kMaxTilesPerRow) return false;
            options.tilesPerRow = *perRow;
        } else {
            options.palettePath = value;
        }
    }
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

// Each conversion gives the reason it refused the file, as console text, or nothing once the
// target is written.
using Refusal = std::optional<std::string>;

Refusal binToPng(const fs::path& source, const fs::path& target, const Options& options, Palettes& palettes)
{
    std::vector<uint8_t> bytes;
    if (!readWholeFile(source, bytes)) return formatText("não foi possível ler o arquivo");
    if (bytes.empty()) return formatText("arquivo vazio");
    const unsigned depth = options.depth.value_or(kDefaultDepth);
    const std::vector<Rgb>* palette = palettes.forDepth(depth);
    if (!palette) return formatText(kBadPalette, palettes.path().c_str(), 1u << depth);

    PixelSheet sheet = tilesToSheet(bytes, depth, options.tilesPerRow);
    PngImage image;
    image.width = sheet.width;
    image.height = sheet.height;
    image.indexed = true;
    image.pixels = std::move(sheet.indices);
    image.palette = *palette;
    image.texts[kDepthKey] = std::to_string(depth);
    image.texts[kLengthKey] = std::to_string(bytes.size());
    if (!writeIndexedPng(target, image, depth)) {
        std::error_code error;
        fs::remove(target, error);
        return formatText("não foi possível gravar %s", target.string().c_str());
    }
    return std::nullopt;
}

Refusal pngToBin(const fs::path& source, const fs::path& target, const Options& options, Palettes& palettes)
{
    PngImage image;
    std::string error;
    if (!readPng(source, image, error)) return localText(error);
    if (image.width == 0 || image.height == 0 || image.width % kTileSide != 0 || image.height % kTileSide != 0)
        return formatText("o tamanho %zux%zu não é de tiles inteiros de 8x8", image.width, image.height);

    unsigned depth = kDefaultDepth;
    if (options.depth) {
        depth = *options.depth;
    } else if (const auto recorded = image.texts.find(kDepthKey); recorded != image.texts.end()) {
        const auto parsed = parseNumber<unsigned>(recorded->second);
        if (!parsed || !isTileDepth(*parsed)) return formatText("profundidade [%s] inválida no PNG", recorded->second.c_str());
        depth = *parsed;
    }
    const unsigned colours = 1u << depth;
    const size_t capacity = image.width / kTileSide * (image.height / kTileSide) * tileBytes(depth);
    size_t length = capacity;
    if (const auto recorded = image.texts.find(kLengthKey); recorded != image.texts.end()) {
        const auto parsed = parseNumber<size_t>(recorded->second);
        if (!parsed || *parsed == 0 || *parsed > capacity)
            return formatText("comprimento [%s] inválido para esta imagem", recorded->second.c_str());
        length = *parsed;
    }

    PixelSheet sheet;
    sheet.width = image.width;
    sheet.height = image.height;
    sheet.indices.resize(image.width * image.height);
    if (image.indexed) {
        for (size_t i = 0; i < sheet.indices.size(); ++i) {
            if (image.pixels[i] >= colours)
                return formatText("o pixel (%zu,%zu) tem o índice %u, além das %u cores", i % image.width,
                                  i / image.width, static_cast<unsigned>(image.pixels[i]), colours);
            sheet.indices[i] = image.pixels[i];
        }
    } else {
        const std::vector<Rgb>* palette = palettes.forDepth(depth);
        if (!palette) return formatText(kBadPalette, palettes.path().c_str(), colours);
        for (size_t i = 0; i < sheet.indices.size(); ++i) {
            const Rgb colour{image.pixels[3 * i], image.pixels[3 * i + 1], image.pixels[3 * i + 2]};
            const auto match = std::find(palette->begin(), palette->end(), colour);
            if (match == palette->end())
                return formatText("o pixel (%zu,%zu) tem a cor #%02x%02x%02x, que não está na paleta", i % image.width,
                                  i / image.width, static_cast<unsigned>(colour[0]), static_cast<unsigned>(colour[1]),
                                  static_cast<unsigned>(colour[2]));
            sheet.indices[i] = static_cast<uint8_t>(match - palette->begin());
        }
    }
    if (!writeWholeFile(target, sheetToTiles(sheet, depth, length))) return formatText("não foi possível gravar %s", target.string().c_str());
    return std::nullopt;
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
    Options options;
    if (!parseArguments(args, options)) {
        printLine(out, kUsage);
        return 1;
    }
    Palettes palettes(options.palettePath);
    int status = 0;
    for (const std::string& file : options.files) {
        const fs::path source = file;
        const std::string extension = lowerExtension(source);
        fs::path target = source;
        Refusal refusal;
        if (extension == ".bin") {
            refusal = binToPng(source, target.replace_extension(".png"), options, palettes);
        } else if (extension == ".png") {
            refusal = pngToBin(source, target.replace_extension(".bin"), options, palettes);
        } else {
            refusal = formatText("extensão desconhecida (use .bin ou .png)");
        }
        if (refusal) {
            out << localText(kRefused) << file << ": " << *refusal << '\n';
            status = 1;
        } else {
            print(out, kWritten, target.string().c_str());
        }
    }
    return status;
}

}  // namespace

int runConversor(std::span<const std::string> args, std::ostream& out)
{
    return runReportingMemory(out, [&] { return convert(args, out); });
}
