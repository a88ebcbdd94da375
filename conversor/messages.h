// Every text that conversor prints, in one place (UTF-8; printed in the console's encoding).
#pragma once

#include <cstddef>
#include <string>

#include "message.h"

namespace conversor_messages {

inline constexpr Message<> kBanner = "Conversor v1.0";
inline constexpr Message<std::string> kWritten = "Gravado: %s";
// The file, and the reason.
inline constexpr Message<std::string, std::string> kRefused = "Recusado: %s: %s";

// A value an option does not take: conversor answers it with its usage alone.
inline constexpr Message<> kValueNotTaken = "valor que a opção não aceita";

// Reasons for refusing a file.
inline constexpr Message<> kUnreadable = "não foi possível ler o arquivo";
inline constexpr Message<> kEmptyFile = "arquivo vazio";
// loadPalette gives this when the path exists but readWholeFile, called with the 1 MiB limit,
// reports failure.
inline constexpr Message<std::string> kPaletteUnreadable = "Paleta [%s] ilegível.";
// loadPalette tests existence before it reads, so this reason is kept apart from an unreadable
// file. A path whose status cannot be queried also ends here, because exists then returns false.
inline constexpr Message<std::string> kPaletteNotFound = "Paleta [%s] não encontrada.";
inline constexpr Message<std::string> kPaletteUnknown =
    "Paleta [%s] de formato desconhecido (use um dump da CGRAM de até 512 bytes, JASC-PAL, GIMP ou RIFF PAL).";
// The path, the colours the file holds, the row asked for, and the colours in a row. Rows count
// from 0: at 4 bits, row 1 needs entries 16 to 31, so a palette of 20 colours is refused with the
// values 20, 1 and 16.
inline constexpr Message<std::string, size_t, unsigned, unsigned> kPaletteTooShort =
    "Paleta [%s] tem %zu cores: falta a linha %u de %u cores.";
inline constexpr Message<std::string> kGalleryWritten = "Galeria: %s";
inline constexpr Message<std::string> kGalleryWriteFailed = "Erro de escrita da galeria [%s].";
inline constexpr Message<std::string> kWriteFailed = "não foi possível gravar %s";
// Width and height in pixels. A picture with a zero side gets this reason too, before anything
// else about it is examined.
inline constexpr Message<size_t, size_t> kNotWholeTiles = "o tamanho %zux%zu não é de tiles inteiros de 8x8";
// Takes the note's own text and not a number, because the text may be one that does not parse.
inline constexpr Message<std::string> kBadDepth = "profundidade [%s] inválida no PNG";
inline constexpr Message<std::string> kBadLength = "comprimento [%s] inválido para esta imagem";
// Column and row count from 0. The last value is the number of colours, so the highest index
// accepted is one less: at 2 bits, index 4 is refused as beyond 4 colours.
inline constexpr Message<size_t, size_t, unsigned, unsigned> kIndexTooHigh =
    "o pixel (%zu,%zu) tem o índice %u, além das %u cores";
inline constexpr Message<size_t, size_t, unsigned, unsigned, unsigned> kColourNotInPalette =
    "o pixel (%zu,%zu) tem a cor #%02x%02x%02x, que não está na paleta";
inline constexpr Message<> kNoMatch = "nenhum arquivo corresponde ao padrão";
// Spells out the pattern that operands.cpp holds as kGraphicsPattern; the two have to change
// together.
inline constexpr Message<> kNoGraphicsInFolder = "a pasta não tem nenhum grafico_*.bin";
inline constexpr Message<> kUnknownExtension = "extensão desconhecida (use .bin ou .png)";
inline constexpr Message<std::string, std::string> kPngHasEdits =
    "%s tem edições que não estão em %s: converta-o de volta primeiro, ou use -f para sobrescrevê-lo";
// The picture's depth comes first and the requested one second. Both are unsigned, so arguments
// given in the wrong order would still compile.
inline constexpr Message<unsigned, unsigned> kDepthDiffers = "a imagem foi gravada com %u bits por pixel, e -b pede %u";
// The last value is kScaledUp, or nothing.
inline constexpr Message<size_t, size_t, size_t, size_t, std::string> kWrongSize = "a imagem tem %zux%zu; o arquivo pede %zux%zu%s";
inline constexpr Message<size_t> kScaledUp = " (ampliada %zux)";
inline constexpr Message<> kNeedsPalette =
    "a imagem não guarda as cores com que foi gravada e a paleta dela não é a cinza: dê a paleta com -p (e -r), "
    "ou use -i para tomar os índices como estão";
inline constexpr Message<size_t, size_t, unsigned, unsigned, unsigned, std::string> kAmbiguousColour =
    "o pixel (%zu,%zu) tem a cor #%02x%02x%02x das entradas %s da paleta";
// A sheet is made of whole rows of tiles, so its last tiles can lie past the end of the file. A
// nonzero pixel there has no byte to go to and would be lost.
inline constexpr Message<size_t, size_t, size_t> kPastTheFile =
    "o pixel (%zu,%zu) está fora do arquivo (de %zu bytes) e deve ter o índice 0";
inline constexpr Message<std::string, std::string> kOutputIsInput =
    "%s é o mesmo arquivo que %s, que esta execução lê ou grava: escolha outro nome";
inline constexpr Message<std::string, std::string> kOutputOfAnother =
    "%s é também o arquivo que a conversão de %s grava: escolha outro nome";
inline constexpr Message<> kGalleryNoPlace = "não é um arquivo que se possa gravar (uma pasta, um dispositivo ou um nome vazio)";
// Used for a colour note that does not parse, and for one that parses but does not hold exactly
// 2^depth colours.
inline constexpr Message<std::string> kBadPaletteChunk = "cores gravadas [%s] inválidas no PNG";

// Reasons that reading a PNG gives.
inline constexpr Message<> kNotPng = "não é um PNG";
inline constexpr Message<> kPngOutOfMemory = "memória insuficiente";
// pixelIndices gives this as well, for a decoded picture with a pixel that points past its own
// palette.
inline constexpr Message<> kPngDamaged = "PNG danificado";
inline constexpr Message<unsigned, unsigned> kPngTooLarge = "imagem grande demais (%ux%u)";

}  // namespace conversor_messages
