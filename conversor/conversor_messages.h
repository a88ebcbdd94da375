// Every text that conversor prints, in one place (UTF-8; printed in the console's encoding).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "arrangement.h"
#include "fixed_text.h"
#include "message.h"
#include "palette.h"
#include "picture.h"
#include "picture_messages.h"
#include "tiles.h"

namespace conversor_messages {

// The reasons the picture library gives, shown by conversor as its own.
using namespace picture_messages;

inline constexpr Message<> kBanner = AnyLanguage{"Conversor v1.0"};
// The Portuguese text comes first, the English second. The arguments fill the placeholders in
// order, so both texts must hold the same ones in the same order, matching the types in
// Message<...>: %s for a string, %zu for a size_t.
inline constexpr Message<std::string> kWritten = {"Gravado: %s", "Written: %s"};
// The file, and how many pixels -m moved (kApproximatedOne or kApproximatedMany).
inline constexpr Message<std::string, std::string> kWrittenApproximated = {"Gravado: %s (%s)", "Written: %s (%s)"};
inline constexpr Message<size_t> kApproximatedOne = {"%zu pixel aproximado", "%zu pixel approximated"};
// Differs from kApproximatedOne in the plural alone: 3 gives "3 pixels approximated", 1 takes the
// text above. The count is Converted::approximated, which stays 0 on the way from .bin to .png.
inline constexpr Message<size_t> kApproximatedMany = {"%zu pixels aproximados", "%zu pixels approximated"};
// A file that would come back exactly as it is: left alone.
inline constexpr Message<std::string> kUnchanged = {"Sem mudança: %s", "Unchanged: %s"};
// After a run of several files: written, left as they were, refused.
inline constexpr Message<size_t, size_t, size_t> kBatchSummary =
    {"Convertidos: %zu; sem mudança: %zu; recusados: %zu.",
     "Converted: %zu; unchanged: %zu; refused: %zu."};
inline constexpr Message<std::string> kPaletteWritten = {"Paleta gravada: %s", "Palette written: %s"};
inline constexpr Message<std::string> kPaletteWriteFailed =
    {"Erro de escrita da paleta [%s].",
     "Error writing the palette [%s]."};
// The file, and the reason.
inline constexpr Message<std::string, std::string> kRefused = {"Recusado: %s: %s", "Refused: %s: %s"};

// A value an option does not take: conversor answers it with its usage alone.
inline constexpr Message<> kValueNotTaken = {"valor que a opção não aceita", "a value the option does not take"};

// binToPng gives this for a .bin of zero bytes, and also when the arrangement leaves no column or
// no row to draw although the file has bytes.
inline constexpr Message<> kEmptyFile = {"arquivo vazio", "empty file"};
// The most bytes a picture can show (at 8 bits a pixel).
inline constexpr Message<size_t> kGraphicsTooLarge =
    {"o arquivo tem mais de %zu bytes: grande demais para uma imagem",
     "the file has more than %zu bytes: too large for a picture"};
// binToPng tests the file at the target's name before it looks at the overwrite option, which is
// why -f makes no difference. A target that cannot be read or is larger than kMaxPngFile gets the
// same text, since its bytes are not there to be recognised as a PNG.
inline constexpr Message<std::string> kTargetNotAPicture =
    {"%s existe e não é um PNG (um link para outro arquivo?): tire-o dali antes; nem -f o sobrescreve",
     "%s exists and is not a PNG (a link to another file?): move it away first; not even -f overwrites it"};
inline constexpr Message<std::string> kGalleryWritten = {"Galeria: %s", "Gallery: %s"};
inline constexpr Message<std::string> kGalleryWriteFailed =
    {"Erro de escrita da galeria [%s].",
     "Error writing the gallery [%s]."};
// The argument is the target. binToPng returns this when the picture cannot be encoded as well as
// when the finished file cannot be renamed into place, so the cause need not be the disk.
inline constexpr Message<std::string> kWriteFailed = {"não foi possível gravar %s", "%s could not be written"};
inline constexpr Message<> kNoMatch = {"nenhum arquivo corresponde ao padrão", "no file matches the pattern"};
// The pattern grafico_*.bin is spelled out here and again in kFilesHelp, so a change of pattern
// has to reach both texts.
inline constexpr Message<> kNoGraphicsInFolder =
    {"a pasta não tem nenhum grafico_*.bin",
     "the folder has no grafico_*.bin"};
// The picture's name.
inline constexpr Message<std::string> kNameLikeAnArrangement =
    {"a imagem se chamaria %s, que volta a outro .bin (o nome termina como o de uma imagem de objetos, parte ou mapa): "
     "renomeie o .bin",
     "the picture would be named %s, which goes back to another .bin (the name ends like an objects, part or map picture's): rename the .bin"};
// convertOne answers with this when targetOf finds no target, which happens for an extension other
// than .bin and .png, before the file is opened.
inline constexpr Message<> kUnknownExtension =
    {"extensão desconhecida (use .bin ou .png)",
     "unknown extension (use .bin or .png)"};
inline constexpr Message<> kNoSuchName =
    {"não há pasta nem arquivo com esse nome",
     "there is no folder or file by that name"};
inline constexpr Message<> kNoGraphicsFolder =
    {"a pasta não existe: extraia os gráficos antes, com descompressor -i <rom>",
     "the folder does not exist: extract the graphics first, with descompressor -i <rom>"};
// The picture comes first and its .bin second; swapped, the text would send the user to convert
// the wrong file. It is reached when the new picture differs from the one there, -f is absent and
// holdsOnly cannot get the .bin's bytes back from the old one. A PNG that fails to decode
// therefore ends here too.
inline constexpr Message<std::string, std::string> kPngHasEdits =
    {"%s tem edições que não estão em %s: converta-o de volta primeiro, ou use -f para sobrescrevê-lo",
     "%s has edits that are not in %s: convert it back first, or use -f to overwrite it"};
// Two sources of one run can meet in one target, since targetOf drops the arrangement suffix:
// grafico_05.png and grafico_05.16x16.png both go to grafico_05.bin. The first argument is that
// shared file, the second the other source that writes it.
inline constexpr Message<std::string, std::string> kOutputOfAnother =
    {"%s é também o arquivo que a conversão de %s grava: escolha outro nome",
     "%s is also the file that the conversion of %s writes: choose another name"};
// The gallery's name.
inline constexpr Message<std::string> kNotAGallery =
    {"%s já existe e não é uma galeria gravada pelo conversor: escolha outro nome",
     "%s already exists and is not a gallery written by conversor: choose another name"};
// The palette's name (-x).
inline constexpr Message<std::string> kNotAPalette =
    {"%s já existe e não é uma paleta GIMP ou JASC-PAL: escolha outro nome",
     "%s already exists and is not a GIMP or JASC-PAL palette: choose another name"};
// Cards come from binToPng, so a run of .png files adds none. An empty .bin adds none either,
// being refused before its card is made.
inline constexpr Message<> kGalleryEmpty =
    {"a galeria não teria nenhuma imagem: nomeie arquivos .bin, que viram imagens",
     "the gallery would have no picture: name .bin files, which become pictures"};
// The extensions a palette can be written in.
inline constexpr Message<std::string> kExportExtension =
    {"extensão desconhecida para uma paleta (use %s)",
     "unknown extension for a palette (use %s)"};
// An output that is the game's ROM (the log's, or the clean ROM or its copy in a record), by any
// name: the file, and the ROM as named there.
inline constexpr Message<std::string, std::string> kOutputIsTheRom =
    {"%s é a ROM [%s] (a do log.txt ou do registro): o conversor não a grava; escolha outro nome",
     "%s is the ROM [%s] (log.txt's or the record's): conversor does not write it; choose another name"};
inline constexpr Message<std::string, std::string> kTargetIsALink =
    {"%s é um link para [%s]: o conversor não grava através dele; tire-o dali antes",
     "%s is a link to [%s]: conversor does not write through it; move it away first"};
inline constexpr Message<std::string> kTargetNoPlace =
    {"%s não é um arquivo que se possa gravar (uma pasta, um dispositivo ou outra coisa): tire-o dali antes",
     "%s is not a file that can be written (a folder, a device or something else): move it away first"};
inline constexpr Message<> kGalleryNoPlace =
    {"não é um arquivo que se possa gravar (uma pasta, um dispositivo ou um nome vazio)",
     "not a file that can be written (a folder, a device or an empty name)"};

// The help texts that state a constant, in each language.
inline constexpr FixedText kPaletteHelpPortuguese =
    joinedText({"as cores: ", kPaletteFormatText[Language::portuguese].view(), " (padrão: cinza)"});
// The joined text is an inline constexpr object, so it lasts as long as the program, and the
// c_str() that kPaletteHelp takes from it further down stays valid. Text held in a temporary would
// be gone by the time it is printed.
inline constexpr FixedText kPaletteHelpEnglish =
    joinedText({"the colours: ", kPaletteFormatText[Language::english].view(), " (default: grey)"});
inline constexpr FixedText kExportWordsPortuguese = joinedText({"[-x PALETA", kExportExtensions[0], "|", kExportExtensions[1], "]"});
inline constexpr FixedText kExportWordsEnglish = joinedText({"[-x PALETTE", kExportExtensions[0], "|", kExportExtensions[1], "]"});
// Entry 0 of kExportExtensions is named as GIMP and entry 1 as JASC-PAL by position alone:
// reordering that array would make the help wrong without any error, and a third extension would
// not appear here.
inline constexpr FixedText kExportHelpPortuguese = joinedText({"grava a paleta escolhida (com -p e -r) como GIMP (", kExportExtensions[0],
                                                        ") ou JASC-PAL (", kExportExtensions[1], "), para o editor de imagens"});
inline constexpr FixedText kExportHelpEnglish = joinedText({"writes the palette chosen (with -p and -r) as GIMP (", kExportExtensions[0],
                                                     ") or JASC-PAL (", kExportExtensions[1], "), for the image editor"});
// The number is the constant binToPng falls back on when -b is absent, so the help follows it. The
// temporary from decimalText lives until the end of the whole expression, by when joinedText has
// its characters.
inline constexpr FixedText kDepthHelpPortuguese = joinedText({"bits por pixel dos tiles (padrão ", decimalText(kDefaultDepth).view(), ")"});
inline constexpr FixedText kDepthHelpEnglish = joinedText({"bits per pixel of the tiles (default ", decimalText(kDefaultDepth).view(), ")"});
inline constexpr FixedText kObjectHelpPortuguese = joinedText({"objetos de LxA pixels (", kObjectSizeText[Language::portuguese].view(), ") de uma tabela de ",
                                                        decimalText(kNameTableTiles).view(), " tiles de largura"});
inline constexpr FixedText kObjectHelpEnglish = joinedText({"objects of WxH pixels (", kObjectSizeText[Language::english].view(), ") of a table ",
                                                     decimalText(kNameTableTiles).view(), " tiles wide"});
// What -l counts depends on the arrangement: tiles by default, objects with -o, map entries with
// -a. The two defaults printed are those for tiles and for entries; none is stated for objects.
inline constexpr FixedText kTilesPerRowHelpPortuguese =
    joinedText({"tiles por linha da imagem (padrão ", decimalText(kDefaultTilesPerRow).view(), "); com -o, objetos; com -a, entradas (padrão ",
                decimalText(kDefaultMapEntriesPerRow).view(), ")"});
inline constexpr FixedText kTilesPerRowHelpEnglish =
    joinedText({"tiles per row of the picture (default ", decimalText(kDefaultTilesPerRow).view(), "); with -o, objects; with -a, entries (default ",
                decimalText(kDefaultMapEntriesPerRow).view(), ")"});

// The options: each one's words in the usage line, and what it does in the -h text.
inline constexpr Message<> kDepthWords = AnyLanguage{"[-b 2|4|8]"};
// The default stated is the picture's. Without -b a gallery card takes its depth from guessDepth
// instead, so the two can differ for one file.
inline constexpr Message<> kDepthHelp = {kDepthHelpPortuguese.c_str(), kDepthHelpEnglish.c_str()};
inline constexpr Message<> kTilesPerRowWords = {"[-l TILES_POR_LINHA]", "[-l TILES_PER_ROW]"};
inline constexpr Message<> kTilesPerRowHelp = {kTilesPerRowHelpPortuguese.c_str(), kTilesPerRowHelpEnglish.c_str()};
inline constexpr Message<> kObjectWords = {"[-o LxA]", "[-o WxH]"};
inline constexpr Message<> kObjectHelp = {kObjectHelpPortuguese.c_str(), kObjectHelpEnglish.c_str()};
inline constexpr Message<> kPartWords = {"[-t PRIMEIRO+QUANTOS]", "[-t FIRST+COUNT]"};
// FIRST+COUNT is a start and a length, not a range: 16+32 takes tiles 16 to 47, and with -o 0+4
// takes objects 0 to 3. The same form ends the picture's name, as in grafico_05.16+32.png, and
// targetOf strips it on the way back.
inline constexpr Message<> kPartHelp =
    {"só esses tiles (ou objetos, com -o), a partir de 0; volta só eles ao .bin",
     "only those tiles (or objects, with -o), from 0; only they go back to the .bin"};
inline constexpr Message<> kMapWords = {"[-a MAPA]", "[-a MAP]"};
// Each entry takes two bytes, so mapFor refuses a map whose length is odd. -a together with -o, -t
// or -r makes readOptions fail, and the user then sees the usage line without a reason.
inline constexpr Message<> kMapHelp =
    {"a tela que o MAPA de fundo (entradas de 16 bits: tile, linha da paleta, espelhos) monta com os tiles",
     "the screen that the background MAP (16-bit entries: tile, palette row, mirrors) builds from the tiles"};
inline constexpr Message<> kPaletteWords = {"[-p PALETA]", "[-p PALETTE]"};
inline constexpr Message<> kPaletteHelp = {kPaletteHelpPortuguese.c_str(), kPaletteHelpEnglish.c_str()};
inline constexpr Message<> kRowWords = {"[-r LINHA]", "[-r ROW]"};
// setRow takes values up to 255, a limit not told here. A map's entries name their own palette
// rows, which is why -r is refused beside -a.
inline constexpr Message<> kRowHelp = {"a linha da paleta, a partir de 0", "the palette's row, from 0"};
inline constexpr Message<> kOverwriteWords = AnyLanguage{"[-f]"};
// In binToPng -f skips the check for edits alone: a target that is not a PNG is still refused with
// kTargetNotAPicture.
inline constexpr Message<> kOverwriteHelp =
    {"sobrescreve um .png mesmo com edições que não voltaram ao .bin",
     "overwrites a .png even with edits that have not gone back to the .bin"};
inline constexpr Message<> kRawIndicesWords = AnyLanguage{"[-i]"};
inline constexpr Message<> kRawIndicesHelp =
    {"lê pelos índices, como estão, uma imagem que nem as anotações nem o registro descrevem",
     "reads by its indices, as they are, a picture that neither its notes nor the record describe"};
inline constexpr Message<> kApproximateWords = AnyLanguage{"[-m]"};
// holdsOnly turns this option off for its own reading, so that a picture with a colour off the
// palette is not taken for one without edits just because the nearest entries happen to give the
// .bin's bytes.
inline constexpr Message<> kApproximateHelp =
    {"aproximar: cada cor fora da paleta vira a entrada mais perto",
     "approximate: each colour off the palette becomes the nearest entry"};
inline constexpr Message<> kGalleryWords = {"[-g GALERIA.html]", "[-g GALLERY.html]"};
inline constexpr Message<> kGalleryHelp =
    {"grava uma página que mostra cada gráfico em qualquer profundidade, linha e largura",
     "writes a page that shows each graphic at any depth, row and width"};
inline constexpr Message<> kExportWords = {kExportWordsPortuguese.c_str(), kExportWordsEnglish.c_str()};
// -x is enough for a run by itself: readOptions accepts an empty list of files when it is given.
inline constexpr Message<> kExportHelp = {kExportHelpPortuguese.c_str(), kExportHelpEnglish.c_str()};

// The operands, as the usage and the -h text name them.
inline constexpr Message<> kFilesWords = {"ARQUIVO...", "FILE..."};
inline constexpr Message<> kFilesHelp =
    {"cada .bin vira .png e cada .png vira .bin; aceita * e ?, e pastas (os grafico_*.bin delas)",
     "each .bin becomes a .png and each .png a .bin; takes * and ?, and folders (their grafico_*.bin)"};

// The gallery page's words: its title and the facts of each card, which the page writes, then
// the labels its script shows, each "{}" filled with a value there.
inline constexpr Message<> kGalleryTitle = {"Galeria", "Gallery"};
inline constexpr Message<std::string> kGalleryTitleOf = {"Galeria: %s", "Gallery: %s"};
inline constexpr Message<> kGalleryLanguage = {"pt", "en"};  // the page's lang attribute
inline constexpr Message<std::string> kGalleryEntry = {"entrada %s", "entry %s"};
inline constexpr Message<std::string> kGalleryPointer = {"ponteiro %s", "pointer %s"};
inline constexpr Message<size_t> kGalleryBlock = {"bloco %zu bytes", "block %zu bytes"};
// One label of the gallery page. The key is shared with the page's script, so renaming it on one
// side alone would lose the label; the text can change freely as long as its "{}" marks stay.
struct GalleryLabel {
    std::string_view key;  // the name the script reads it by
    Message<> text;
};
// Values fill the "{}" marks in order, so both languages keep the same number and order of them.
// In "fatos", 2048 bytes at 4 bits a pixel give "2048 bytes, 64 tiles, 4 bpp", a tile of 8 by 8
// pixels taking 32 bytes. "estimado" begins with a comma so that it can follow straight on such a
// line. "sob" has two marks, decimal then hexadecimal, as in "tile 26 (0x1A)".
inline constexpr GalleryLabel kGalleryLabels[] = {
    {"mapaImpar", {"o mapa tem um número ímpar de bytes", "the map has an odd number of bytes"}},
    {"parteForaObjetos", {"a parte não cabe nos {} objetos", "the part does not fit in the {} objects"}},
    {"parteForaTiles", {"a parte não cabe nos {} tiles", "the part does not fit in the {} tiles"}},
    {"nada", {"nada a mostrar", "nothing to show"}},
    {"semLinha", {"a paleta não tem a linha {}", "the palette has no row {}"}},
    {"fatos", {"{} bytes, {} tiles, {} bpp", "{} bytes, {} tiles, {} bpp"}},
    {"estimado", {", estimado", ", estimated"}},
    {"entradasPorLinha", {"entradas por linha", "entries per row"}},
    {"objetosPorLinha", {"objetos por linha", "objects per row"}},
    {"tilesPorLinha", {"tiles por linha", "tiles per row"}},
    {"linhaN", {"linha {}", "row {}"}},
    {"sob", {"tile {} (0x{})", "tile {} (0x{})"}},
    {"semObjeto", {"tiles", "tiles"}},
    {"tudo", {"tudo", "all"}},
    {"nenhum", {"nenhum", "none"}},
    {"todasAsLinhas", {"todas as linhas", "every row"}},
    {"profundidade", {"profundidade", "depth"}},
    {"linha", {"linha", "row"}},
    {"objetos", {"objetos", "objects"}},
    {"parte", {"parte", "part"}},
    {"mapa", {"mapa", "map"}},
    {"buscar", {"buscar", "search"}},
    {"nomeOuEntrada", {"nome ou entrada", "name or entry"}},
    {"todasProfundidade", {"todas: profundidade", "all: depth"}},
    {"contagem", {"{} de {} gráficos", "{} of {} graphics"}},
};

// A run started alone (a double click) that did not succeed: what to do instead, before the pause.
inline constexpr Message<> kStartedAlone =
    {"Arraste os .bin ou os .png para cima do conversor.exe, ou abra um prompt nesta pasta (veja o LEIAME).",
     "Drop the .bin or .png files on conversor.exe, or open a prompt in this folder (see the README)."};

}  // namespace conversor_messages
