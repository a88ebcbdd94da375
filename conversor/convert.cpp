#include "convert.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "console.h"
#include "extraction_log.h"
#include "file_io.h"
#include "gallery.h"
#include "decimal.h"
#include "messages.h"
#include "operands.h"
#include "options.h"
#include "palette.h"
#include "picture.h"
#include "png_io.h"
#include "tiles.h"

namespace fs = std::filesystem;

namespace {

using namespace conversor_messages;

constexpr std::string_view kProgram = "conversor";
constexpr std::string_view kOperands = "ARQUIVO...";
constexpr OperandsHelp kOperandsHelp = {
    kOperands, "cada .bin vira .png e cada .png vira .bin; aceita * e ?, e pastas (os grafico_*.bin delas)"};
constexpr size_t kDefaultTilesPerRow = 16;
constexpr size_t kMaxTilesPerRow = 1024;

struct Options {
    std::optional<unsigned> depth;  // -b
    size_t tilesPerRow = kDefaultTilesPerRow;
    std::optional<std::string> palettePath;
    std::optional<unsigned> row;    // -r
    bool overwrite = false;         // -f: a picture with edits not yet converted back is overwritten all the same
    bool rawIndices = false;        // -i: a picture without its colours is read by its indices
    std::optional<fs::path> gallery;
    std::vector<std::string> files;
};

// Each option and what it sets; a value it does not take fails (and conversor then shows its usage).
Status setDepth(Options& options, std::span<const std::string> values)
{
    options.depth = parseNumber<unsigned>(values[0]);
    if (!options.depth || !isTileDepth(*options.depth)) return Failure(kValueNotTaken);
    return {};
}

Status setTilesPerRow(Options& options, std::span<const std::string> values)
{
    const auto perRow = parseNumber<size_t>(values[0]);
    if (!perRow || *perRow == 0 || *perRow > kMaxTilesPerRow) return Failure(kValueNotTaken);
    options.tilesPerRow = *perRow;
    return {};
}

Status setRow(Options& options, std::span<const std::string> values)
{
    const auto row = parseNumber<unsigned>(values[0]);
    if (!row || *row > 255) return Failure(kValueNotTaken);
    options.row = *row;
    return {};
}

Status setPalette(Options& options, std::span<const std::string> values)
{
    options.palettePath = values[0];
    return {};
}

Status setGallery(Options& options, std::span<const std::string> values)
{
    options.gallery = pathFromUtf8(values[0]);
    return {};
}

constexpr auto kOptions = bindOptions<Options>({
    {{"-b", 1, "[-b 2|4|8]", false, "bits por pixel dos tiles (padrão 4)"}, setDepth},
    {{"-l", 1, "[-l TILES_POR_LINHA]", false, "tiles por linha da imagem (padrão 16)"}, setTilesPerRow},
    {{"-p", 1, "[-p PALETA]", false, "as cores: dump da CGRAM, JASC-PAL ou GIMP (padrão: cinza)"}, setPalette},
    {{"-r", 1, "[-r LINHA]", false, "a linha da paleta, a partir de 0"}, setRow},
    {{"-f", 0, "[-f]", false, "sobrescreve um .png mesmo com edições que não voltaram ao .bin"}, setFlag<Options, &Options::overwrite>},
    {{"-i", 0, "[-i]", false, "lê uma imagem sem as cores gravadas pelos índices, como estão"}, setFlag<Options, &Options::rawIndices>},
    {{"-g", 1, "[-g GALERIA.html]", false, "grava uma página com todas as imagens gravadas"}, setGallery},
});

// The options' values and the files; false when a value is not what its option takes or no
// file is named.
bool readOptions(const Arguments& arguments, Options& options)
{
    if (!applyOptions(arguments, kOptions, options).ok()) return false;
    options.files = arguments.operands;
    return !options.files.empty();
}

// The colours a .bin is shown in: the chosen row, else the grey ramp.
Result<std::vector<Rgb>> sheetColours(const std::optional<PaletteChoice>& choice, unsigned depth)
{
    if (choice) return rowColours(*choice, depth);
    return greyRamp(1u << depth);
}

// How this run's options read a picture back.
ReadBack readBackOf(const Options& options, const std::optional<PaletteChoice>& choice)
{
    return {options.depth, choice ? &*choice : nullptr, options.rawIndices};
}

// Whether the picture, read back as it was written (through its own notes, or this run's options
// where it lacks them), gives `bytes`: then it holds nothing that overwriting it would lose.
bool holdsOnly(const fs::path& picture, std::span<const uint8_t> bytes, const Options& options,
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

Status binToPng(const fs::path& source, const fs::path& target, const Options& options,
                const std::optional<PaletteChoice>& choice, std::vector<GalleryItem>& written)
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
    if (!writeIndexedPng(target, image, depth)) return Failure(kWriteFailed, target.string());
    GalleryItem item{target, image.width, image.height, bytes.size(),
                     (bytes.size() + tileBytes(depth) - 1) / tileBytes(depth), depth, std::nullopt, std::nullopt,
                     std::nullopt, std::nullopt};
    item.paletteRow = options.row;
    written.push_back(std::move(item));
    return {};
}

Status pngToBin(const fs::path& source, const fs::path& target, const Options& options,
                const std::optional<PaletteChoice>& choice)
{
    Result<PngImage> image = readPng(source);
    if (!image.ok()) return image.failure();
    std::vector<uint8_t> current;
    std::error_code error;
    const bool replacing = fs::is_regular_file(target, error) && readWholeFile(target, current);
    const ReadBack how = readBackOf(options, choice);
    const Result<std::vector<uint8_t>> bytes =
        pictureBytes(*image, replacing ? std::optional(std::span<const uint8_t>(current)) : std::nullopt, how);
    if (!bytes.ok()) return bytes.failure();
    if (!writeFileAtomically(target, *bytes, kTemporaryTag)) return Failure(kWriteFailed, target.string());
    return {};
}

// One file by its extension: a .bin to the .png beside it, a .png to the .bin; `target` is
// set to the file written.
Status convertOne(const fs::path& source, fs::path& target, const Options& options,
                  const std::optional<PaletteChoice>& choice, std::vector<GalleryItem>& written)
{
    const std::string extension = lowerExtension(source);
    if (extension == ".bin") return binToPng(source, target.replace_extension(".png"), options, choice, written);
    if (extension == ".png") return pngToBin(source, target.replace_extension(".bin"), options, choice);
    return Failure(kUnknownExtension);
}

std::string lowerCase(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The file a source is converted to: the .png beside a .bin, the .bin beside a .png; none for
// another name.
std::optional<fs::path> targetOf(const fs::path& source)
{
    const std::string extension = lowerExtension(source);
    fs::path target = source;
    if (extension == ".bin") return target.replace_extension(".png");
    if (extension == ".png") return target.replace_extension(".bin");
    return std::nullopt;
}

struct OutputCheck {
    std::map<std::string, Failure> refused;  // by a source's identity: why it is not converted
};

// What lands where: a source whose output is one of the run's inputs (a source, the palette) or
// the output of another source is refused; a gallery that would land on any of them refuses
// the run.
Result<OutputCheck> checkOutputs(std::span<const std::pair<std::string, Result<std::vector<fs::path>>>> expanded,
                                 const Options& options)
{
    std::map<std::string, std::string> inputs;  // identity -> name, for messages
    if (options.palettePath) inputs.emplace(fileIdentity(pathFromUtf8(*options.palettePath)), *options.palettePath);
    for (const auto& [operand, files] : expanded)
        if (files.ok())
            for (const fs::path& source : *files) inputs.emplace(fileIdentity(source), source.string());
    OutputCheck check;
    std::set<std::string> sources;
    std::map<std::string, std::string> outputs;  // identity -> the source that writes it
    for (const auto& [operand, files] : expanded) {
        if (!files.ok()) continue;
        for (const fs::path& source : *files) {
            const std::optional<fs::path> target = targetOf(source);
            const std::string sourceIdentity = fileIdentity(source);
            if (!target || !sources.insert(sourceIdentity).second) continue;
            const std::string identity = fileIdentity(*target);
            if (const auto input = inputs.find(identity); input != inputs.end())
                check.refused.emplace(sourceIdentity, Failure(kOutputIsInput, target->string(), input->second));
            else if (const auto output = outputs.find(identity); output != outputs.end())
                check.refused.emplace(sourceIdentity, Failure(kOutputOfAnother, target->string(), output->second));
            else
                outputs.emplace(identity, source.string());
        }
    }
    if (options.gallery) {
        const std::string identity = fileIdentity(*options.gallery);
        if (!isPlaceForAFile(*options.gallery)) return Failure(kGalleryNoPlace);
        if (const auto input = inputs.find(identity); input != inputs.end())
            return Failure(kOutputIsInput, options.gallery->string(), input->second);
        if (const auto output = outputs.find(identity); output != outputs.end())
            return Failure(kOutputOfAnother, options.gallery->string(), output->second);
    }
    return check;
}

void printRefusal(std::ostream& out, const std::string& file, const Failure& reason)
{
    print(out, kRefused, file, reason.text());
}

int convert(std::span<const std::string> args, std::ostream& out)
{
    const std::string usage = usageLine(kProgram, kOptions.options, kOperands);
    const Result<Arguments> arguments = parseArguments(kOptions.options, args);
    if (const std::optional<int> status = beginRun(out, kBanner, arguments, kOptions.options, usage, kOperandsHelp))
        return *status;
    Options options;
    if (!readOptions(*arguments, options)) {
        print(out, kUsage, usage);
        return 1;
    }
    // The palette is read, and its row checked, before any file is converted.
    std::optional<PaletteChoice> choice;
    if (options.palettePath) {
        Result<std::vector<Rgb>> colours = loadPalette(pathFromUtf8(*options.palettePath));
        if (!colours.ok()) {
            print(out, colours.failure());
            return 1;
        }
        choice = PaletteChoice{*options.palettePath, std::move(*colours), options.row.value_or(0)};
        if (Result<std::vector<Rgb>> row = rowColours(*choice, options.depth.value_or(kDefaultDepth)); !row.ok()) {
            print(out, row.failure());
            return 1;
        }
    }
    // Every name is expanded before anything is written, so that no output lands on an input.
    std::vector<std::pair<std::string, Result<std::vector<fs::path>>>> expanded;
    for (const std::string& operand : options.files) expanded.emplace_back(operand, expandOperand(pathFromUtf8(operand)));
    const Result<OutputCheck> check = checkOutputs(expanded, options);
    if (!check.ok()) {
        printRefusal(out, options.gallery->string(), check.failure());
        return 1;
    }

    std::vector<GalleryItem> written;  // what each picture written shows, for the gallery
    std::set<std::string> converted;   // the sources done, by identity
    int status = 0;
    for (const auto& [operand, files] : expanded) {
        if (!files.ok()) {
            printRefusal(out, operand, files.failure());
            status = 1;
            continue;
        }
        for (const fs::path& source : *files) {
            const std::string identity = fileIdentity(source);
            if (!converted.insert(identity).second) continue;  // named twice: converted once
            fs::path target = source;
            Status converted = {};
            if (const auto clash = check->refused.find(identity); clash != check->refused.end()) converted = clash->second;
            else converted = convertOne(source, target, options, choice, written);
            if (converted.ok()) {
                print(out, kWritten, target.string());
            } else {
                printRefusal(out, source.string(), converted.failure());
                status = 1;
            }
        }
    }
    if (options.gallery) {
        // Where each graphic lives, from the log of the extraction beside, when there is one.
        std::string rom;
        if (const Result<ExtractionLog> log = readExtractionLog(kLogFileName); log.ok()) {
            rom = log->romPath;
            for (GalleryItem& item : written) {
                fs::path file = item.image;
                const std::string name = lowerCase(file.replace_extension(".bin").filename().string());
                for (const LogEntry& entry : log->entries)
                    if (lowerCase(entry.name) == name) {
                        item.entryAddress = entry.entryAddress;
                        item.pointer = entry.pointer;
                        item.blockLength = entry.blockLength;
                    }
            }
        }
        if (!writeGallery(*options.gallery, written, rom)) {
            print(out, kGalleryWriteFailed, options.gallery->string());
            return 1;
        }
        print(out, kGalleryWritten, options.gallery->string());
    }
    return status;
}

}  // namespace

int runConversor(std::span<const std::string> args, std::ostream& out)
{
    return runReportingMemory(out, [&] {
        // A run stopped by a signal or Ctrl-C ends with status 1, each file old or new.
        InterruptScope interrupts;
        return convert(args, out);
    });
}
