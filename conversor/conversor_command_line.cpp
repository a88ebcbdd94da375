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
constexpr OperandsHelp kOperandsHelp = {
    {"ARQUIVO...", "FILE..."},
    {"cada .bin vira .png e cada .png vira .bin; aceita * e ?, e pastas (os grafico_*.bin delas)",
     "each .bin becomes a .png and each .png a .bin; takes * and ?, and folders (their grafico_*.bin)"}};

// Each option and what it sets; a value it does not take fails (and conversor then shows its usage).
Status setDepth(ConvertOptions& options, std::span<const std::string> values)
{
    options.depth = parseNumber<unsigned>(values[0]);
    if (!options.depth || !isTileDepth(*options.depth)) return Failure(kValueNotTaken);
    return {};
}

Status setTilesPerRow(ConvertOptions& options, std::span<const std::string> values)
{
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
    const auto row = parseNumber<unsigned>(values[0]);
    if (!row || *row > 255) return Failure(kValueNotTaken);
    options.row = *row;
    return {};
}

// The help texts that state a constant, in each language.
constexpr FixedText kPaletteHelpPortuguese =
    joinedText({"as cores: ", kPaletteFormatText<Language::portuguese>.view(), " (padrão: cinza)"});
constexpr FixedText kPaletteHelpEnglish =
    joinedText({"the colours: ", kPaletteFormatText<Language::english>.view(), " (default: grey)"});
constexpr FixedText kExportWordsPortuguese = joinedText({"[-x PALETA", kExportExtensions[0], "|", kExportExtensions[1], "]"});
constexpr FixedText kExportWordsEnglish = joinedText({"[-x PALETTE", kExportExtensions[0], "|", kExportExtensions[1], "]"});
constexpr FixedText kExportHelpPortuguese = joinedText({"grava a paleta escolhida (com -p e -r) como GIMP (", kExportExtensions[0],
                                                        ") ou JASC-PAL (", kExportExtensions[1], "), para o editor de imagens"});
constexpr FixedText kExportHelpEnglish = joinedText({"writes the palette chosen (with -p and -r) as GIMP (", kExportExtensions[0],
                                                     ") or JASC-PAL (", kExportExtensions[1], "), for the image editor"});
constexpr FixedText kDepthHelpPortuguese = joinedText({"bits por pixel dos tiles (padrão ", decimalText(kDefaultDepth).view(), ")"});
constexpr FixedText kDepthHelpEnglish = joinedText({"bits per pixel of the tiles (default ", decimalText(kDefaultDepth).view(), ")"});
constexpr FixedText kTilesPerRowHelpPortuguese =
    joinedText({"tiles por linha da imagem (padrão ", decimalText(kDefaultTilesPerRow).view(), "); com -o, objetos; com -a, entradas (padrão ",
                decimalText(kDefaultMapEntriesPerRow).view(), ")"});
constexpr FixedText kTilesPerRowHelpEnglish =
    joinedText({"tiles per row of the picture (default ", decimalText(kDefaultTilesPerRow).view(), "); with -o, objects; with -a, entries (default ",
                decimalText(kDefaultMapEntriesPerRow).view(), ")"});
constexpr FixedText kObjectHelpPortuguese = joinedText({"objetos de LxA pixels (", kObjectSizeText<Language::portuguese>.view(), ") de uma tabela de ",
                                                        decimalText(kNameTableTiles).view(), " tiles de largura"});
constexpr FixedText kObjectHelpEnglish = joinedText({"objects of WxH pixels (", kObjectSizeText<Language::english>.view(), ") of a table ",
                                                     decimalText(kNameTableTiles).view(), " tiles wide"});

constexpr auto kOptions = bindOptions<ConvertOptions>({
    {{"-b", 1, {"[-b 2|4|8]", "[-b 2|4|8]"}, false, {kDepthHelpPortuguese.c_str(), kDepthHelpEnglish.c_str()}}, setDepth},
    {{"-l", 1, {"[-l TILES_POR_LINHA]", "[-l TILES_PER_ROW]"}, false, {kTilesPerRowHelpPortuguese.c_str(), kTilesPerRowHelpEnglish.c_str()}},
     setTilesPerRow},
    {{"-o", 1, {"[-o LxA]", "[-o WxH]"}, false, {kObjectHelpPortuguese.c_str(), kObjectHelpEnglish.c_str()}}, setObject},
    {{"-t", 1, {"[-t PRIMEIRO+QUANTOS]", "[-t FIRST+COUNT]"}, false,
      {"só esses tiles (ou objetos, com -o), a partir de 0; volta só eles ao .bin",
       "only those tiles (or objects, with -o), from 0; only they go back to the .bin"}},
     setPart},
    {{"-a", 1, {"[-a MAPA]", "[-a MAP]"}, false,
      {"a tela que o MAPA de fundo (entradas de 16 bits: tile, linha da paleta, espelhos) monta com os tiles",
       "the screen that the background MAP (16-bit entries: tile, palette row, mirrors) builds from the tiles"}},
     setText<ConvertOptions, &ConvertOptions::mapPath>},
    {{"-p", 1, {"[-p PALETA]", "[-p PALETTE]"}, false, {kPaletteHelpPortuguese.c_str(), kPaletteHelpEnglish.c_str()}},
     setText<ConvertOptions, &ConvertOptions::palettePath>},
    {{"-r", 1, {"[-r LINHA]", "[-r ROW]"}, false, {"a linha da paleta, a partir de 0", "the palette's row, from 0"}}, setRow},
    {{"-f", 0, {"[-f]", "[-f]"}, false,
      {"sobrescreve um .png mesmo com edições que não voltaram ao .bin", "overwrites a .png even with edits that have not gone back to the .bin"}},
     setFlag<ConvertOptions, &ConvertOptions::overwrite>},
    {{"-i", 0, {"[-i]", "[-i]"}, false,
      {"lê pelos índices, como estão, uma imagem que nem as anotações nem o registro descrevem",
       "reads by its indices, as they are, a picture that neither its notes nor the record describe"}},
     setFlag<ConvertOptions, &ConvertOptions::rawIndices>},
    {{"-m", 0, {"[-m]", "[-m]"}, false,
      {"aproximar: cada cor fora da paleta vira a entrada mais perto", "approximate: each colour off the palette becomes the nearest entry"}},
     setFlag<ConvertOptions, &ConvertOptions::approximate>},
    {{"-g", 1, {"[-g GALERIA.html]", "[-g GALLERY.html]"}, false,
      {"grava uma página que mostra cada gráfico em qualquer profundidade, linha e largura",
       "writes a page that shows each graphic at any depth, row and width"}},
     setPath<ConvertOptions, &ConvertOptions::gallery>},
    {{"-x", 1, {kExportWordsPortuguese.c_str(), kExportWordsEnglish.c_str()}, false, {kExportHelpPortuguese.c_str(), kExportHelpEnglish.c_str()}},
     setPath<ConvertOptions, &ConvertOptions::paletteExport>},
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
    if (const std::optional<int> status = beginRun(out, kBanner, arguments, kOptions.options, usage, kOperandsHelp))
        return *status;
    if (!readOptions(*arguments, options)) {
        print(out, kUsage, usage);
        return 1;
    }
    return std::nullopt;
}
