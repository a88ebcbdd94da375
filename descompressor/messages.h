// Every text that descompressor prints, in one place (UTF-8; printed in the console's encoding).
#pragma once

#include <string>

#include "message.h"

namespace descompressor_messages {

inline constexpr Message<> kBanner = "Descompressor v1.0";
inline constexpr Message<> kPathWithLineBreak =
    "O caminho da ROM tem uma quebra de linha, que o log.txt não guardaria: renomeie o arquivo.";
// Only n, N or the end of input refuses; a bare Enter counts as yes.
inline constexpr Message<> kOverwriteQuestion = "Você já extraiu os arquivos anteriormente. Deseja sobrescrever? (s,n)";
inline constexpr Message<> kNoAnswer = "Sem resposta: nada foi sobrescrito.";
inline constexpr Message<> kRomNotFound = "Arquivo não encontrado.";
inline constexpr Message<unsigned> kChecksum = "checksum: %x";
// Takes the entry's LoROM address, not its index: entry 1 shows as 86fa06.
inline constexpr Message<unsigned> kEntryOutsideRom = "Entrada %06x da tabela fora da ROM.";
inline constexpr Message<unsigned, unsigned> kBlockOutsideRom =
    "Bloco da entrada %06x (ponteiro %06x) passa do fim da ROM.";
inline constexpr Message<std::string> kGraphicsWriteError = "Erro de escrita de %s";
inline constexpr Message<> kLogWriteError = "Erro de escrita.";

}  // namespace descompressor_messages
