// Every text that compressor prints, in one place (UTF-8; printed in the console's encoding).
#pragma once

#include <string>

#include "message.h"

namespace compressor_messages {

// The types in angle brackets follow the order of the text's conversions, std::string for %s, int
// for %d and unsigned for %x, so both change together. This text carries no line break, while
// kEmptyFile and others end with their own.
inline constexpr Message<> kBanner = "Compressor v1.0";
inline constexpr Message<std::string, int> kFileReadError = "Erro de leitura de [%s]\nErro de compressão: %d\n";
inline constexpr Message<std::string> kEmptyFile = "Arquivo vazio: [%s]\n";
inline constexpr Message<std::string> kBlockMismatch = "O bloco comprimido de [%s] não reproduz o arquivo.\n";
inline constexpr Message<> kRegionFull = "Compressão insuficiente.\n";
inline constexpr Message<unsigned, unsigned> kProgress = "posBuff: %06x [%06x]\n";
inline constexpr Message<std::string> kRomNotFound = "Rom [%s] não encontrada.";
inline constexpr Message<> kRomHasHeader = "Rom com Header";
inline constexpr Message<int, unsigned> kEntryOutsideRom = "log.txt, linha %d: a entrada %06x fica fora da ROM.\n";
inline constexpr Message<unsigned, unsigned, unsigned, int> kRegionOverPointer =
    "A região %06x-%06x cobre o ponteiro da entrada %06x (log.txt, linha %d).\n";
inline constexpr Message<> kNoInternalHeader =
    "Cabeçalho interno não encontrado: o checksum não pode ser corrigido.\n";
// The width pads but never cuts: 0x5a prints as 005a, while a value above 0xffff would show more
// than four digits.
inline constexpr Message<unsigned> kChecksumFixed = "checksum: %04x\n";
inline constexpr Message<> kWriteError = "Erro de escrita.\n";
inline constexpr Message<> kSuccess = "Arquivos comprimidos com sucesso!";

}  // namespace compressor_messages
