// The texts that the script library gives as reasons: a table, a script or a string of the ROM
// that cannot be used (UTF-8; printed in the console's encoding).
#pragma once

#include <cstddef>
#include <string>

#include "message.h"

namespace script_messages {

// The file, its line, and what is wrong with it.
inline constexpr Message<std::string, size_t, std::string> kTableLine = "%s, linha %zu: %s";
inline constexpr Message<> kCodeNotHex = "o código não é de 1 a 4 bytes em hexadecimal (como 41 ou 8140)";
inline constexpr Message<> kCodeTwice = "o código já foi dado numa linha anterior";
inline constexpr Message<> kNoText = "falta o texto depois do =";
inline constexpr Message<> kNotATableLine = "a linha não é XX=texto, /XX (fim) nem *XX (quebra de linha)";
inline constexpr Message<> kNotUtf8 = "o texto não é UTF-8";
inline constexpr Message<> kSecondEnd = "a tabela já tem um código de fim";
inline constexpr Message<> kSecondLineBreak = "a tabela já tem um código de quebra de linha";
inline constexpr Message<std::string> kTableUnreadable = "Tabela [%s] não encontrada ou ilegível.";
inline constexpr Message<std::string> kTableWithoutEnd =
    "Tabela [%s] sem código de fim: dê uma linha /XX com o byte que termina cada texto.";
// The script's name, the line, and the character (as it stands in the script).
inline constexpr Message<std::string, size_t, std::string> kNotInTable = "%s, linha %zu: '%s' não está na tabela";
inline constexpr Message<std::string, size_t, std::string> kScriptLine = "%s, linha %zu: %s";
inline constexpr Message<> kNoLineBreak = "o texto tem mais de uma linha, e a tabela não tem código de quebra de linha (*XX)";
inline constexpr Message<> kBadEscape = "{ começa {XX} (um byte em hexadecimal), {{ (uma chave) ou {} (nada)";
inline constexpr Message<> kTextBeforeEntry = "texto antes da primeira linha @ (o endereço de um ponteiro)";
inline constexpr Message<> kBadEntryLine = "a linha @ deve ter o endereço do ponteiro, 6 dígitos hexadecimais (como @9a8000)";
inline constexpr Message<> kEntryTwice = "o ponteiro já tem texto numa linha @ anterior";
inline constexpr Message<> kNotOfTheDump = "o ponteiro não é um dos da tabela que o cabeçalho do roteiro descreve";
inline constexpr Message<> kBadHeader = "o cabeçalho (# rom, # tabela, # ponteiros) está incompleto ou danificado";
// The pointer's address, and where it leads (or, for the table itself, the same address).
inline constexpr Message<unsigned, unsigned> kPointerOutside =
    "o ponteiro em %06x leva a %06x, fora da ROM: confira o endereço e a quantidade de ponteiros (-p)";
inline constexpr Message<unsigned> kTableOutside = "a tabela de ponteiros em %06x está fora da ROM: confira o endereço (-p)";
inline constexpr Message<unsigned, unsigned> kStringWithoutEnd =
    "o texto do ponteiro em %06x (em %06x) não tem o código de fim em 64 KiB: confira o endereço, a quantidade e a tabela";
// The region (first and last offsets), and the pointers' bank.
inline constexpr Message<unsigned, unsigned, unsigned> kRegionOutsideBank =
    "a região 0x%x-0x%x não está toda no banco %02x dos ponteiros de 16 bits: escolha uma região nesse banco";
// The texts that no longer fit, each in the words of its count, and the bytes they need.
inline constexpr Message<size_t> kOneNeedsRegion =
    "1 texto não cabe onde estava (%zu bytes): dê uma região livre com -r BASE TAMANHO";
inline constexpr Message<size_t, size_t> kNeedsRegion =
    "%zu textos não cabem onde estavam (%zu bytes): dê uma região livre com -r BASE TAMANHO";
inline constexpr Message<size_t, size_t> kRegionTooSmall = "faltam %zu bytes na região (os textos que vão para ela têm %zu)";
inline constexpr Message<unsigned> kStringChanged =
    "o texto do ponteiro em %06x não termina mais na ROM: a ROM não é mais a do roteiro?";
inline constexpr Message<std::string> kScriptUnreadable = "Roteiro [%s] não encontrado ou ilegível.";

}  // namespace script_messages
