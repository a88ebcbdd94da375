// The texts that the script library gives as reasons: a table, a script or a string of the ROM
// that cannot be used (UTF-8; printed in the console's encoding).
#pragma once

#include <cstddef>
#include <string>

#include "message.h"

namespace script_messages {

// The file, its line, and what is wrong with it.
inline constexpr Message<std::string, size_t, std::string> kTableLine = {"%s, linha %zu: %s", "%s, line %zu: %s"};
// A bare reason: no file or line, no capital and no full stop, so that it can stand as the last
// value of a message that gives them.
inline constexpr Message<> kCodeNotHex =
    {"o código não é de 1 a 4 bytes em hexadecimal (como 41 ou 8140)",
     "the code is not 1 to 4 bytes in hexadecimal (like 41 or 8140)"};
inline constexpr Message<> kCodeTwice =
    {"o código já foi dado numa linha anterior",
     "the code was already given on an earlier line"};
inline constexpr Message<> kNoText = {"falta o texto depois do =", "the text after the = is missing"};
inline constexpr Message<> kNotATableLine =
    {"a linha não é XX=texto, /XX (fim) nem *XX (quebra de linha)",
     "the line is not XX=text, /XX (end) nor *XX (line break)"};
inline constexpr Message<> kNotUtf8 = {"o texto não é UTF-8", "the text is not UTF-8"};
// planInsertion ends each string it encodes with the one code book.end() gives, so a second would
// have no use there.
inline constexpr Message<> kSecondEnd = {"a tabela já tem um código de fim", "the table already has an end code"};
inline constexpr Message<> kSecondLineBreak =
    {"a tabela já tem um código de quebra de linha",
     "the table already has a line break code"};
// A whole sentence, with capital and full stop, as it names its file itself and has no line to
// follow.
inline constexpr Message<std::string> kTableUnreadable =
    {"Tabela [%s] não encontrada ou ilegível.",
     "Table [%s] not found or unreadable."};
// planInsertion counts on book.end() being set, and a string's length in the ROM is known only by
// its end code.
inline constexpr Message<std::string> kTableWithoutEnd =
    {"Tabela [%s] sem código de fim: dê uma linha /XX com o byte que termina cada texto.",
     "Table [%s] without an end code: give a line /XX with the byte that ends each text."};
// The script's name, the line, and the character (as it stands in the script).
inline constexpr Message<std::string, size_t, std::string> kNotInTable =
    {"%s, linha %zu: '%s' não está na tabela",
     "%s, line %zu: '%s' is not in the table"};
// The last value is another message, already formatted: parseScript passes kBadEntryLine.format()
// and the like. Lines count from 1.
inline constexpr Message<std::string, size_t, std::string> kScriptLine = {"%s, linha %zu: %s", "%s, line %zu: %s"};
inline constexpr Message<> kNoLineBreak =
    {"o texto tem mais de uma linha, e a tabela não tem código de quebra de linha (*XX)",
     "the text has more than one line, and the table has no line break code (*XX)"};
// The formats here are in the %s style, so {{ reaches the reader as two braces, just as the script
// must write it.
inline constexpr Message<> kBadEscape =
    {"{ começa {XX} (um byte em hexadecimal), {{ (uma chave) ou {} (nada)",
     "{ begins {XX} (a byte in hexadecimal), {{ (a brace) or {} (nothing)"};
// Given only for lines that hold something: parseScript skips empty ones before the first entry.
inline constexpr Message<> kTextBeforeEntry =
    {"texto antes da primeira linha @ (o endereço de um ponteiro)",
     "text before the first @ line (a pointer's address)"};
// Also what a text line that begins with "@" gets when it lacks the {} in front, as in "@home",
// since parseScript takes each "@" line for an entry.
inline constexpr Message<> kBadEntryLine =
    {"a linha @ deve ter o endereço do ponteiro, 6 dígitos hexadecimais (como @9a8000)",
     "the @ line must have the pointer's address, 6 hexadecimal digits (like @9a8000)"};
// Refused because planInsertion looks entries up by address and would use only the last of the
// two.
inline constexpr Message<> kEntryTwice =
    {"o ponteiro já tem texto numa linha @ anterior",
     "the pointer already has text on an earlier @ line"};
// Stands for three cases: an address before or past the table, one that falls between two
// pointers, and an entry that comes before a valid "# ponteiros" line.
inline constexpr Message<> kNotOfTheDump =
    {"o ponteiro não é um dos da tabela que o cabeçalho do roteiro descreve",
     "the pointer is not one of the table that the script's header describes"};
// Also given when the first heading line is absent or differs, though the text names only the
// other three.
inline constexpr Message<> kBadHeader =
    {"o cabeçalho (# rom, # tabela, # ponteiros) está incompleto ou danificado",
     "the header (# rom, # table, # pointers) is incomplete or damaged"};
// The pointer's address, and where it leads (or, for the table itself, the same address).
inline constexpr Message<unsigned, unsigned> kPointerOutside =
    {"o ponteiro em %06x leva a %06x, fora da ROM: confira o endereço e a quantidade de ponteiros (-p)",
     "the pointer at %06x leads to %06x, outside the ROM: check the address and the number of pointers (-p)"};
// readPointers gives the address of the first pointer that fails, not the table's start: in LoROM,
// a 16-bit table at 0x9AFFF0 with more than 8 pointers is reported at 9b0000.
inline constexpr Message<unsigned> kTableOutside =
    {"a tabela de ponteiros em %06x está fora da ROM: confira o endereço (-p)",
     "the pointer table at %06x is outside the ROM: check the address (-p)"};
// The 64 KiB in the text is kMaxStringBytes written out; the two must change together.
inline constexpr Message<unsigned, unsigned> kStringWithoutEnd =
    {"o texto do ponteiro em %06x (em %06x) não tem o código de fim em 64 KiB: confira o endereço, a quantidade e a tabela",
     "the text of the pointer at %06x (at %06x) has no end code within 64 KiB: check the address, the number and the table"};
// The region (first and last offsets), and the pointers' bank.
inline constexpr Message<unsigned, unsigned, unsigned> kRegionOutsideBank =
    {"a região 0x%x-0x%x não está toda no banco %02x dos ponteiros de 16 bits: escolha uma região nesse banco",
     "the region 0x%x-0x%x is not all in bank %02x of the 16-bit pointers: choose a region in that bank"};
// The texts that no longer fit, each in the words of its count, and the bytes they need.
inline constexpr Message<size_t> kOneNeedsRegion =
    {"1 texto não cabe onde estava (%zu bytes): dê uma região livre com -r BASE TAMANHO",
     "1 text no longer fits where it was (%zu bytes): give a free region with -r BASE SIZE"};
// First the texts, counted by pointer, then the bytes. Both are size_t, so the compiler does not
// notice them swapped.
inline constexpr Message<size_t, size_t> kNeedsRegion =
    {"%zu textos não cabem onde estavam (%zu bytes): dê uma região livre com -r BASE TAMANHO",
     "%zu texts no longer fit where they were (%zu bytes): give a free region with -r BASE SIZE"};
// First the bytes missing, then the bytes of all the strings bound for the region, those that
// already found a place included.
inline constexpr Message<size_t, size_t> kRegionTooSmall =
    {"faltam %zu bytes na região (os textos que vão para ela têm %zu)",
     "the region lacks %zu bytes (the texts that go to it have %zu)"};
// Given when decodeString finds no string at a pointer. A ROM whose strings differ but still
// decode does not raise it: planInsertion then takes the difference for an edit.
inline constexpr Message<unsigned> kStringChanged =
    {"o texto do ponteiro em %06x não termina mais na ROM: a ROM não é mais a do roteiro?",
     "the text of the pointer at %06x no longer ends in the ROM: is the ROM no longer the script's?"};
inline constexpr Message<std::string> kScriptUnreadable =
    {"Roteiro [%s] não encontrado ou ilegível.",
     "Script [%s] not found or unreadable."};

}  // namespace script_messages
