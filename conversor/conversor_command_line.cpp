/*
 * Turns the program's arguments into a ConvertOptions, or into the status the run must end with.
 * One table pairs each flag with a setter, and parsing, the usage line and the start of the run
 * all draw on it. readCommandLine parses first, lets beginRun answer what ends a run at once, and
 * only then applies the setters and checks which options go together. A refused value is answered
 * with the usage line and status 1; the setter's own reason is not printed.
 */
#include "conversor_command_line.h"

#include <ostream>

#include "console.h"
#include "decimal.h"
#include "file_io.h"
#include "conversor_messages.h"
#include "options.h"
#include "palette.h"
#include "picture.h"
#include "tiles.h"

namespace fs = std::filesystem;

namespace {

using namespace conversor_messages;

constexpr std::string_view kProgram = "conversor";
constexpr OperandsHelp kOperandsHelp = {kFilesWords, kFilesHelp};

// Each option and what it sets; a value it does not take fails (and conversor then shows its usage).
Status setDepth(ConvertOptions& options, std::span<const std::string> values)
{
    // The result is stored before it is checked, so a refused value leaves `options` altered; the
    // caller has to end the run on failure, as readCommandLine does.
    options.depth = parseNumber<unsigned>(values[0]);
    if (!options.depth || !isTileDepth(*options.depth)) return Failure(kValueNotTaken);
    return {};
}

Status setTilesPerRow(ConvertOptions& options, std::span<const std::string> values)
{
    // Zero is refused because it would give rows without tiles; kMaxTilesPerRow itself is still
    // taken.
    const auto perRow = parseNumber<size_t>(values[0]);
    if (!perRow || *perRow == 0 || *perRow > kMaxTilesPerRow) return Failure(kValueNotTaken);
    options.tilesPerRow = *perRow;
    return {};
}

Status setObject(ConvertOptions& options, std::span<const std::string> values)
{
    options.object = parseObjectSize(values[0]);
    if (!options.object) return Failure(kValueNotTaken);
    return {};
}

Status setPart(ConvertOptions& options, std::span<const std::string> values)
{
    options.part = parsePart(values[0]);
    if (!options.part) return Failure(kValueNotTaken);
    return {};
}

Status setRow(ConvertOptions& options, std::span<const std::string> values)
{
    // Rows count from 0, so 0 and 255 are both taken and 256 is refused.
    const auto row = parseNumber<unsigned>(values[0]);
    if (!row || *row > 255) return Failure(kValueNotTaken);
    options.row = *row;
    return {};
}

// The number after each flag is how many values it takes. The setters above read values[0]
// unchecked, so an entry bound to one of them needs 1 there; the setFlag entries have 0.
constexpr auto kOptions = bindOptions<ConvertOptions>({
    {{"-b", 1, kDepthWords, false, kDepthHelp}, setDepth},
    {{"-l", 1, kTilesPerRowWords, false, kTilesPerRowHelp}, setTilesPerRow},
    {{"-o", 1, kObjectWords, false, kObjectHelp}, setObject},
    {{"-t", 1, kPartWords, false, kPartHelp}, setPart},
    {{"-a", 1, kMapWords, false, kMapHelp}, setText<ConvertOptions, &ConvertOptions::mapPath>},
    {{"-p", 1, kPaletteWords, false, kPaletteHelp}, setText<ConvertOptions, &ConvertOptions::palettePath>},
    {{"-r", 1, kRowWords, false, kRowHelp}, setRow},
    {{"-f", 0, kOverwriteWords, false, kOverwriteHelp}, setFlag<ConvertOptions, &ConvertOptions::overwrite>},
    {{"-i", 0, kRawIndicesWords, false, kRawIndicesHelp}, setFlag<ConvertOptions, &ConvertOptions::rawIndices>},
    {{"-m", 0, kApproximateWords, false, kApproximateHelp}, setFlag<ConvertOptions, &ConvertOptions::approximate>},
    {{"-g", 1, kGalleryWords, false, kGalleryHelp}, setPath<ConvertOptions, &ConvertOptions::gallery>},
    {{"-x", 1, kExportWords, false, kExportHelp}, setPath<ConvertOptions, &ConvertOptions::paletteExport>},
});

// The options' values and the files; false when a value is not what its option takes or there is
// nothing to do.
bool readOptions(const Arguments& arguments, ConvertOptions& options)
{
    if (!applyOptions(arguments, kOptions, options).ok()) return false;
    options.files = arguments.operands;
    // A map places every tile itself: no object size, part or palette row besides.
    if (options.mapPath && (options.object || options.part || options.row)) return false;
    return !options.files.empty() || options.paletteExport;
}

}  // namespace

std::optional<int> readCommandLine(std::span<const std::string> args, std::ostream& out, ConvertOptions& options)
{
    const std::string usage = usageLine(kProgram, kOptions.options, kOperandsHelp.words.pattern());
    const Result<Arguments> arguments = parseArguments(kOptions.options, args);
    // beginRun gets the parse result, failed or not, and must return a status for a failed one:
    // `*arguments` is read below with no further check.
    if (const std::optional<int> status = beginRun(out, kBanner, arguments, kOptions.options, usage, kOperandsHelp))
        return *status;
    if (!readOptions(*arguments, options)) {
        print(out, kUsage, usage);
        return 1;
    }
    return std::nullopt;
}
