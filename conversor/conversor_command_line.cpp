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
constexpr std::string_view kOperands = "ARQUIVO...";
constexpr OperandsHelp kOperandsHelp = {
    kOperands, "cada .bin vira .png e cada .png vira .bin; aceita * e ?, e pastas (os grafico_*.bin delas)"};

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

constexpr FixedText kPaletteHelp = joinedText({"as cores: ", kPaletteFormatList, " (padrão: cinza)"});
constexpr FixedText kExportWords = joinedText({"[-x PALETA", kExportExtensions[0], "|", kExportExtensions[1], "]"});
constexpr FixedText kExportHelp = joinedText({"grava a paleta escolhida (com -p e -r) como GIMP (", kExportExtensions[0],
                                              ") ou JASC-PAL (", kExportExtensions[1], "), para o editor de imagens"});

constexpr FixedText kDepthHelp = joinedText({"bits por pixel dos tiles (padrão ", decimalText(kDefaultDepth).view(), ")"});
constexpr FixedText kTilesPerRowHelp =
    joinedText({"tiles por linha da imagem (padrão ", decimalText(kDefaultTilesPerRow).view(), "); com -o, objetos; com -a, entradas (padrão ",
                decimalText(kDefaultMapEntriesPerRow).view(), ")"});
constexpr FixedText kObjectHelp = joinedText({"objetos de LxA pixels (", kObjectSizeText.view(), ") de uma tabela de ",
                                              decimalText(kNameTableTiles).view(), " tiles de largura"});

constexpr auto kOptions = bindOptions<ConvertOptions>({
    {{"-b", 1, "[-b 2|4|8]", false, kDepthHelp.view()}, setDepth},
    {{"-l", 1, "[-l TILES_POR_LINHA]", false, kTilesPerRowHelp.view()}, setTilesPerRow},
    {{"-o", 1, "[-o LxA]", false, kObjectHelp.view()}, setObject},
    {{"-t", 1, "[-t PRIMEIRO+QUANTOS]", false, "só esses tiles (ou objetos, com -o), a partir de 0; volta só eles ao .bin"}, setPart},
    {{"-a", 1, "[-a MAPA]", false, "a tela que o MAPA de fundo (entradas de 16 bits: tile, linha da paleta, espelhos) monta com os tiles"}, setText<ConvertOptions, &ConvertOptions::mapPath>},
    {{"-p", 1, "[-p PALETA]", false, kPaletteHelp.view()}, setText<ConvertOptions, &ConvertOptions::palettePath>},
    {{"-r", 1, "[-r LINHA]", false, "a linha da paleta, a partir de 0"}, setRow},
    {{"-f", 0, "[-f]", false, "sobrescreve um .png mesmo com edições que não voltaram ao .bin"}, setFlag<ConvertOptions, &ConvertOptions::overwrite>},
    {{"-i", 0, "[-i]", false, "lê pelos índices, como estão, uma imagem que nem as anotações nem o registro descrevem"}, setFlag<ConvertOptions, &ConvertOptions::rawIndices>},
    {{"-m", 0, "[-m]", false, "aproximar: cada cor fora da paleta vira a entrada mais perto"}, setFlag<ConvertOptions, &ConvertOptions::approximate>},
    {{"-g", 1, "[-g GALERIA.html]", false, "grava uma página que mostra cada gráfico em qualquer profundidade, linha e largura"}, setPath<ConvertOptions, &ConvertOptions::gallery>},
    {{"-x", 1, kExportWords.view(), false, kExportHelp.view()}, setPath<ConvertOptions, &ConvertOptions::paletteExport>},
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
    const std::string usage = usageLine(kProgram, kOptions.options, kOperands);
    const Result<Arguments> arguments = parseArguments(kOptions.options, args);
    if (const std::optional<int> status = beginRun(out, kBanner, arguments, kOptions.options, usage, kOperandsHelp))
        return *status;
    if (!readOptions(*arguments, options)) {
        print(out, kUsage, usage);
        return 1;
    }
    return std::nullopt;
}
