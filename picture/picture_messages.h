// The texts that the picture library gives as reasons: a PNG, a palette file or a picture that
// cannot be read back as its graphics file (UTF-8; printed in the console's encoding).
#pragma once

#include <cstddef>
#include <string>

#include "message.h"

namespace picture_messages {

// Reasons for refusing a file or a palette.
inline constexpr Message<> kUnreadable = {"não foi possível ler o arquivo", "the file could not be read"};
inline constexpr Message<std::string> kPaletteUnreadable = {"Paleta [%s] ilegível.", "Palette [%s] unreadable."};
inline constexpr Message<std::string> kPaletteNotFound =
    {"Paleta [%s] não encontrada: salve a CGRAM no emulador com esse nome (veja o LEIAME), ou rode sem -p, em tons de cinza.",
     "Palette [%s] not found: save the CGRAM in the emulator under that name (see the README), or run without -p, in shades of grey."};
// The palette, and the formats read.
inline constexpr Message<std::string, std::string> kPaletteUnknown =
    {"Paleta [%s] de formato desconhecido (use %s).",
     "Palette [%s] of unknown format (use %s)."};
inline constexpr Message<std::string, size_t, unsigned, unsigned> kPaletteTooShort =
    {"Paleta [%s] tem %zu cores: falta a linha %u de %u cores.",
     "Palette [%s] has %zu colours: row %u of %u colours is missing."};
inline constexpr Message<size_t, size_t> kNotWholeTiles =
    {"o tamanho %zux%zu não é de tiles inteiros de 8x8: a imagem foi redimensionada ou recortada; desfaça isso no editor",
     "the size %zux%zu is not of whole 8x8 tiles: the picture was resized or cropped; undo that in the editor"};
inline constexpr Message<std::string> kBadDepth =
    {"profundidade [%s] inválida no PNG",
     "invalid depth [%s] in the PNG"};
inline constexpr Message<std::string> kBadLength =
    {"comprimento [%s] inválido para esta imagem",
     "invalid length [%s] for this picture"};
inline constexpr Message<size_t, size_t, unsigned, unsigned> kIndexTooHigh =
    {"o pixel (%zu,%zu) tem o índice %u, além das %u cores",
     "the pixel (%zu,%zu) has the index %u, past the %u colours"};
inline constexpr Message<unsigned, unsigned> kDepthDiffers =
    {"a imagem foi gravada com %u bits por pixel, e -b pede %u",
     "the picture was written at %u bits per pixel, and -b asks for %u"};
inline constexpr Message<size_t, size_t> kTilesPerRowDiffers =
    {"a imagem foi gravada com %zu tiles por linha, e -l pede %zu",
     "the picture was written with %zu tiles per row, and -l asks for %zu"};
inline constexpr Message<std::string> kBadTilesPerRow =
    {"tiles por linha [%s] inválidos no PNG",
     "invalid tiles per row [%s] in the PNG"};
// The last value is " (kTilesPerRowNote, kScaledUp)" as far as either holds, or nothing.
inline constexpr Message<size_t, size_t, size_t, size_t, std::string> kWrongSize =
    {"a imagem tem %zux%zu; o arquivo pede %zux%zu%s",
     "the picture is %zux%zu; the file asks for %zux%zu%s"};
inline constexpr Message<size_t> kTilesPerRowNote = {"%zu tiles por linha", "%zu tiles per row"};
inline constexpr Message<size_t> kScaledUp = {"ampliada %zux", "scaled up %zux"};
// The record's file name.
inline constexpr Message<std::string> kNeedsPalette =
    {"a imagem não guarda as cores com que foi gravada, o %s da pasta não a descreve e as cores dela não são as cinzas: "
     "dê a paleta com -p (e -r) com que ela foi gravada",
     "the picture does not keep the colours it was written with, the folder's %s does not describe it and its colours are not the greys: give the palette with -p (and -r) it was written with"};
inline constexpr Message<size_t, size_t, unsigned, unsigned, unsigned, std::string> kAmbiguousColour =
    {"o pixel (%zu,%zu) tem a cor #%02x%02x%02x, que no console é a das entradas %s da paleta: "
     "desenhe com as cores da paleta da própria imagem (ou da que -x grava)",
     "the pixel (%zu,%zu) has the colour #%02x%02x%02x, which on the console is that of the palette's entries %s: draw with the colours of the picture's own palette (or of the one -x writes)"};
// How many pixels (kPixelOne or kPixelMany), in how many colours (kColourOne or kColourMany);
// the first, its colour, and the entry nearest to it with that entry's colour.
inline constexpr Message<std::string, std::string, size_t, size_t, unsigned, unsigned, unsigned, unsigned, unsigned,
                         unsigned, unsigned>
    kOffPalette =
    {"%s em %s fora da paleta; o primeiro, (%zu,%zu) #%02x%02x%02x, fica mais perto da entrada %u "
                   "(#%02x%02x%02x)",
     "%s in %s off the palette; the first, (%zu,%zu) #%02x%02x%02x, is nearest to entry %u (#%02x%02x%02x)"};
inline constexpr Message<size_t> kPixelOne = {"%zu pixel", "%zu pixel"};
inline constexpr Message<size_t> kPixelMany = {"%zu pixels", "%zu pixels"};
inline constexpr Message<size_t> kColourOne = {"%zu cor", "%zu colour"};
inline constexpr Message<size_t> kColourMany = {"%zu cores", "%zu colours"};
inline constexpr Message<size_t, size_t, size_t> kPastTheFile =
    {"o pixel (%zu,%zu) está fora do arquivo (de %zu bytes) e deve ter o índice 0",
     "the pixel (%zu,%zu) lies past the file (of %zu bytes) and must have the index 0"};
// The part, how many tiles or objects the file has, and which of the two (kTilesWord, kObjectsWord).
inline constexpr Message<std::string, size_t, std::string> kPartOutside =
    {"a parte %s não cabe no arquivo, que tem %zu %s (a primeira é a 0)",
     "the part %s does not fit in the file, which has %zu %s (the first is 0)"};
inline constexpr Message<> kTilesWord = {"tiles", "tiles"};
inline constexpr Message<> kObjectsWord = {"objetos", "objects"};
// The tile, and a pixel of each place where it is drawn otherwise.
inline constexpr Message<size_t, size_t, size_t, size_t, size_t> kTileDrawnTwice =
    {"o tile %zu aparece em (%zu,%zu) e em (%zu,%zu) desenhado de dois jeitos: no jogo é um tile só, desenhe-o igual nos dois",
     "the tile %zu appears at (%zu,%zu) and at (%zu,%zu) drawn two ways: in the game it is one tile, draw it the same in both"};
// The pixel, the palette row its colour is of, and the row its map entry gives it.
inline constexpr Message<size_t, size_t, unsigned, unsigned> kOtherRow =
    {"o pixel (%zu,%zu) tem uma cor da linha %u da paleta, e a entrada do mapa dele usa a linha %u: "
     "desenhe cada tile com as cores da linha dele",
     "the pixel (%zu,%zu) has a colour of the palette's row %u, and its map entry uses row %u: draw each tile with the colours of its row"};
// What the picture was written as, and what the options ask for.
inline constexpr Message<std::string, std::string> kArrangementDiffers =
    {"a imagem foi gravada como %s, e as opções pedem %s",
     "the picture was written as %s, and the options ask for %s"};
inline constexpr Message<> kPlainTiles = {"tiles em linhas", "tiles in rows"};
inline constexpr Message<std::string> kNoteInvalid =
    {"anotação [%s] inválida no PNG",
     "invalid note [%s] in the PNG"};
// The file's length, as the picture was written from it.
inline constexpr Message<size_t> kNeedsCurrentFile =
    {"a imagem mostra só parte do arquivo, e o .bin de %zu bytes de que ela foi gravada não está ao lado: ponha-o de volta",
     "the picture shows only part of the file, and the .bin of %zu bytes it was written from is not beside it: put it back"};
inline constexpr Message<std::string> kMapMissing =
    {"o mapa [%s] com que a imagem foi gravada não foi encontrado: ponha-o de volta",
     "the map [%s] the picture was written with was not found: put it back"};
inline constexpr Message<std::string> kMapChanged =
    {"o mapa [%s] mudou desde que a imagem foi gravada: volte o mapa de antes, ou grave a imagem de novo",
     "the map [%s] changed since the picture was written: put the earlier map back, or write the picture again"};
inline constexpr Message<std::string> kMapOddLength =
    {"o mapa [%s] tem um número ímpar de bytes: não é um mapa de entradas de 16 bits",
     "the map [%s] has an odd number of bytes: it is not a map of 16-bit entries"};
inline constexpr Message<std::string> kBadPaletteChunk =
    {"cores gravadas [%s] inválidas no PNG",
     "invalid written colours [%s] in the PNG"};
// Reasons that reading a PNG gives.
inline constexpr Message<> kNotPng = {"não é um PNG", "not a PNG"};
inline constexpr Message<> kPngOutOfMemory = {"memória insuficiente", "out of memory"};
inline constexpr Message<> kPngDamaged = {"PNG danificado", "damaged PNG"};
inline constexpr Message<unsigned, unsigned> kPngTooLarge =
    {"imagem grande demais (%ux%u)",
     "picture too large (%ux%u)"};

}  // namespace picture_messages
