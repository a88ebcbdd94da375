// Every text that texto prints, in one place (UTF-8; printed in the console's encoding).
#pragma once

#include <cstddef>
#include <string>

#include "message.h"
#include "script_messages.h"

namespace texto_messages {

// The reasons the script library gives, shown by texto as its own.
using namespace script_messages;

// AnyLanguage holds a text that reads the same in both languages; the other messages give the
// Portuguese first, then the English. The types in Message<...> are the values for the % marks, in
// order, so both texts must use the same marks in the same order.
inline constexpr Message<> kBanner = AnyLanguage{"Texto v1.0"};
inline constexpr Message<std::string> kOperandNotTaken =
    {"[%s]: o texto recebe cada arquivo por uma opção: a ROM com -d (extrair o texto, com -t e -p) ou o roteiro com -i "
     "(inserir).",
     "[%s]: texto takes each file through an option: the ROM with -d (dump the text, with -t and -p) or the script with -i (insert)."};
// Given by readCommandLine both when -d and -i come together and when neither is there, so the
// wording has to suit the two cases.
inline constexpr Message<> kOneMode =
    {"Use -d ROM para extrair o texto, ou -i ROTEIRO para inserir (um dos dois).",
     "Use -d ROM to dump the text, or -i SCRIPT to insert it (one of the two)."};
inline constexpr Message<std::string> kBadPatchName =
    {"O patch [%s] deve terminar em .bps ou .ips.",
     "The patch [%s] must end in .bps or .ips."};
// The script, the ROM it names, the CRC-32 it was dumped with and the ROM's now.
inline constexpr Message<std::string, std::string, unsigned, unsigned, std::string> kScriptOfAnotherRom =
    {"%s é da ROM [%s] de CRC32 %08x, e ela agora tem %08x: se é a mesma ROM, mudada depois da extração, dê -a %s",
     "%s is of the ROM [%s] of CRC32 %08x, and it now has %08x: if it is the same ROM, changed after the dump, give -a %s"};
// Stands for a whole run's result, so it takes no counts, unlike kInserted.
inline constexpr Message<> kNothingChanged = {"Nenhum texto mudou.", "No text changed."};
// Changed, kept; then the region (first and last offsets), bytes used and free.
inline constexpr Message<std::string, std::string> kInserted = {AnyLanguage{"%s, %s"}, Ending::none};
// A Counted has a singular pair and a plural pair, each Portuguese then English. The singular
// spells out its 1 and has no mark; only the plural takes the number, as a size_t.
inline constexpr Counted kChangedTexts = {{"1 texto mudado", "1 text changed"}, {"%zu textos mudados", "%zu texts changed"}};
inline constexpr Counted kKeptTexts = {{"1 mantido", "1 kept"}, {"%zu mantidos", "%zu kept"}};
// Begins with "; " because it continues the line that kInserted leaves open with Ending::none.
// With `-r 80000 1000` and 120 bytes used, the region reads 0x80000-0x80fff, as the last offset is
// inclusive, and 3976 of its 4096 bytes are free.
inline constexpr Message<unsigned, unsigned, size_t, size_t> kRegionUse = {"; região 0x%x-0x%x: %zu bytes usados, %zu livres", "; region 0x%x-0x%x: %zu bytes used, %zu free", Ending::none};
// The other name comes first, then the ROM's own. The advice is to drop -s, since without it the
// ROM itself is written.
inline constexpr Message<std::string, std::string> kAnotherNameOfTheRom =
    {"[%s] é a ROM [%s] por outro nome: sem -s o texto vai para a ROM",
     "[%s] is the ROM [%s] by another name: without -s the text goes to the ROM"};
// The region (first and last offsets), and what it covers.
inline constexpr Message<unsigned, unsigned> kRegionOverBlocks =
    {"a região 0x%x-0x%x cobre blocos de gráficos do jogo: escolha espaço livre",
     "the region 0x%x-0x%x covers graphics blocks of the game: choose free space"};
// Texto's own region comes first, then the compressor's. All four values are unsigned, so the
// compiler can't catch the two pairs being swapped.
inline constexpr Message<unsigned, unsigned, unsigned, unsigned> kRegionOverCompressor =
    {"a região 0x%x-0x%x cobre a região 0x%x-0x%x, onde o compressor põe os gráficos: escolha outra",
     "the region 0x%x-0x%x covers the region 0x%x-0x%x, where compressor puts the graphics: choose another"};
// The second offset is the region's last byte: a region of 0x2000 bytes at 0xff000 shows as
// 0xff000-0x100fff, which passes the end of a ROM of 0x100000 bytes.
inline constexpr Message<unsigned, unsigned> kRegionOutsideRom =
    {"a região 0x%x-0x%x passa do fim da ROM",
     "the region 0x%x-0x%x goes past the end of the ROM"};
// Must name the same options that readCommandLine demands with -d; -i is not held to them.
inline constexpr Message<> kDumpNeeds =
    {"-d precisa de -t TABELA e de -p ENDERECO QUANTOS.",
     "-d needs -t TABLE and -p ADDRESS COUNT."};
// Shows the value as it was typed. A refused pointer count gets this message too, though it is
// read in decimal; the hint speaks only of addresses and sizes.
inline constexpr Message<std::string> kBadNumber =
    {"valor [%s] inválido: use hexadecimal para endereços e tamanhos",
     "invalid value [%s]: use hexadecimal for addresses and sizes"};
// The script, how many strings and how many pointers.
inline constexpr Message<std::string, std::string, std::string> kScriptWritten =
    {"Roteiro gravado: %s (%s, %s)",
     "Script written: %s (%s, %s)"};
// This and kTexts make the last two values of kScriptWritten, where the texts come before the
// pointers. The counts are separate because several pointers may lead to one text.
inline constexpr Counted kPointers = {{"1 ponteiro", "1 pointer"}, {"%zu ponteiros", "%zu pointers"}};
inline constexpr Counted kTexts = {{"1 texto", "1 text"}, {"%zu textos", "%zu texts"}};
inline constexpr Message<std::string> kScriptUnchanged = {"Sem mudança: %s", "Unchanged: %s"};
// Protects a translator's edits: a script already there with other text may hold work, so the user
// is asked to pick another name or delete it.
inline constexpr Message<std::string> kScriptExists =
    {"%s já existe e tem outro texto: dê outro nome com -o (ou apague-o, se as edições dele não valem mais)",
     "%s already exists and has other text: give another name with -o (or delete it, if its edits no longer count)"};
inline constexpr Message<std::string> kScriptWriteFailed =
    {"Erro de escrita do roteiro [%s].",
     "Error writing the script [%s]."};
// One message for a missing file and for one that can't be read.
inline constexpr Message<std::string> kRomNotFound =
    {"Rom [%s] não encontrada ou ilegível.",
     "ROM [%s] not found or unreadable."};

// The options: each one's words in the usage line, and what it does in the -h text.
inline constexpr Message<> kDumpWords = AnyLanguage{"[-d ROM]"};
inline constexpr Message<> kDumpHelp = {"extrai o texto da ROM para o roteiro", "dumps the ROM's text into the script"};
// The placeholder words are translated, so this needs a pair, while the switch itself is the same
// in both languages.
inline constexpr Message<> kTableWords = {"[-t TABELA.tbl]", "[-t TABLE.tbl]"};
inline constexpr Message<> kTableHelp =
    {"a tabela: que bytes são que letras",
     "the table: which bytes are which letters"};
// Two placeholders, for the two values that -p takes in kOptions.
inline constexpr Message<> kPointersWords = {"[-p ENDERECO QUANTOS]", "[-p ADDRESS COUNT]"};
// A bus address, unlike the base of -r, which is an offset into the ROM data; the two are not
// interchangeable.
inline constexpr Message<> kPointersHelp =
    {"a tabela de ponteiros: endereço no barramento (hexadecimal) e quantos ponteiros",
     "the pointer table: address on the bus (hexadecimal) and how many pointers"};
inline constexpr Message<> kLongPointersWords = AnyLanguage{"[-3]"};
// A 16-bit pointer has no bank of its own, so it takes the table's: with the table at 0x8D8000,
// the pointer 0x9000 leads to 0x8D9000. A 24-bit one carries its bank and can lead to another.
inline constexpr Message<> kLongPointersHelp =
    {"ponteiros de 24 bits (padrão: 16 bits, o texto no banco da tabela)",
     "24-bit pointers (default: 16 bits, the text in the table's bank)"};
inline constexpr Message<> kScriptOutWords = {"[-o ROTEIRO]", "[-o SCRIPT]"};
// The default name is written into both texts, so it must be changed here too if the default
// changes.
inline constexpr Message<> kScriptOutHelp =
    {"o roteiro gravado (padrão roteiro.txt)",
     "the script written (default roteiro.txt)"};
inline constexpr Message<> kInsertWords = {"[-i ROTEIRO]", "[-i SCRIPT]"};
// The script names its ROM, which is why -i takes no ROM beside it; -a chooses another.
inline constexpr Message<> kInsertHelp =
    {"insere o roteiro editado na ROM de que ele foi extraído",
     "inserts the edited script into the ROM it was dumped from"};
inline constexpr Message<> kRegionWords = {"[-r <base> <tamanho>]", "[-r <base> <size>]"};
// Only texts that outgrow their old place need the region. Its size is hexadecimal like its base,
// so 1000 means 4096 bytes.
inline constexpr Message<> kRegionHelp =
    {"a região livre para os textos que não cabem onde estavam (hexadecimal)",
     "the free region for the texts that no longer fit where they were (hexadecimal)"};
inline constexpr Message<> kSaveAsWords = {"[-s <arquivo>]", "[-s <file>]"};
inline constexpr Message<> kSaveAsHelp =
    {"grava a ROM nova nesse arquivo; a do roteiro só é lida",
     "writes the new ROM to that file; the script's is only read"};
// The two extensions are the ones kBadPatchName asks for; readCommandLine refuses a name whose
// format patchFormatOf can't tell.
inline constexpr Message<> kPatchWords = AnyLanguage{"[-b <patch.bps|patch.ips>]"};
// The patch starts from the clean ROM, not from the ROM as it was before this insertion, so
// earlier changes to that ROM are part of it too.
inline constexpr Message<> kPatchHelp =
    {"grava também um patch BPS ou IPS da ROM limpa para a gravada",
     "also writes a BPS or IPS patch from the clean ROM to the one written"};
inline constexpr Message<> kOtherRomWords = AnyLanguage{"[-a <rom>]"};
// The way out that kScriptOfAnotherRom offers when the ROM's CRC-32 no longer matches the one in
// the script.
inline constexpr Message<> kOtherRomHelp =
    {"insere nessa ROM, mesmo que não seja a do roteiro (como a mesma ROM já mudada)",
     "inserts into that ROM, even if it is not the script's (as the same ROM changed since)"};

// A run started alone (a double click) that did not succeed: what to do instead, before the pause.
inline constexpr Message<> kStartedAlone =
    {"Abra um prompt na pasta da ROM e rode o texto lá (veja o LEIAME).",
     "Open a prompt in the ROM's folder and run texto there (see the README)."};

}  // namespace texto_messages
