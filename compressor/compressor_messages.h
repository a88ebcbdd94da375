// Every text that compressor prints, in one place (UTF-8; printed in the console's encoding).
#pragma once

#include <cstddef>
#include <string>

#include "fixed_text.h"
#include "message.h"
#include "patch.h"
#include "region.h"
#include "update_messages.h"

namespace compressor_messages {

// The reasons the update library gives, shown by compressor as its own.
using namespace update_messages;

// AnyLanguage holds one text for both languages; the other messages give the Portuguese first and
// the English second.
inline constexpr Message<> kBanner = AnyLanguage{"Compressor v1.0"};
// The region (first and last offsets), and the stretch texto's strings hold.
inline constexpr Message<unsigned, unsigned, unsigned, unsigned> kRegionOverTexts =
    {"A região 0x%x-0x%x cobre textos que o texto pôs em 0x%x-0x%x (veja o registro): escolha outra região com -p.",
     "The region 0x%x-0x%x covers texts that texto put at 0x%x-0x%x (see the record): choose another region with -p."};
// setRegion passes the word as it was typed, and stops at the first bad one: "-p zz yy" names [zz]
// and says nothing of yy.
inline constexpr Message<std::string> kBadRegionValue =
    {"Valor inválido para -p: [%s] (um número hexadecimal de 32 bits).",
     "Invalid value for -p: [%s] (a 32-bit hexadecimal number)."};
// Given by optionsFrom for -a without -b, since the source would then have no patch to serve.
inline constexpr Message<> kSourceWithoutPatch =
    {"-a diz a que ROM o patch se aplica: use-o com -b.",
     "-a says which ROM the patch applies to: use it with -b."};
// The name is that of the last -b, whose ending decides the format; the two endings listed here
// must match what patchFormatOf accepts.
inline constexpr Message<std::string> kBadPatchName =
    {"O patch [%s] deve terminar em .bps ou .ips.",
     "The patch [%s] must end in .bps or .ips."};
// The base, the size, and where the blocks' reach ends (kLoRomBlockReach).
inline constexpr Message<unsigned, unsigned, unsigned> kRegionOutOfReach =
    {"A região de base %06x e tamanho %x passa de %06x: os blocos têm de ficar abaixo dali, onde os ponteiros LoROM "
     "ainda não caem nos bancos 7e-7f, a RAM do console.",
     "The region of base %06x and size %x goes past %06x: the blocks must stay below it, where LoROM pointers do not yet fall in banks 7e-7f, the console's RAM."};
// Filled in two stages: the header area's bounds are joined in at compile time, while the two %06x
// stay in the text for the region's values at run time. kHeaderAreaEnd is one past the last byte,
// hence the -1: an end of 0x8000 would be shown as 7fff.
inline constexpr FixedText kRegionOverHeaderText =
    joinedText({"A região %06x-%06x cobre o cabeçalho interno e os vetores (", hexText(kHeaderAreaStart, 6).view(), "-",
                hexText(kHeaderAreaEnd - 1, 6).view(), ")."});
// Uses the same constants as the Portuguese text, so the bounds cannot differ between languages,
// and keeps its two %06x in the same order.
inline constexpr FixedText kRegionOverHeaderTextEnglish =
    joinedText({"The region %06x-%06x covers the internal header and the vectors (", hexText(kHeaderAreaStart, 6).view(), "-",
                hexText(kHeaderAreaEnd - 1, 6).view(), ")."});
// The joined texts are named constants because c_str() points into them: the storage of a
// temporary would be gone by the time the message is printed.
inline constexpr Message<unsigned, unsigned> kRegionOverHeader =
    {kRegionOverHeaderText.c_str(),
     kRegionOverHeaderTextEnglish.c_str()};
// Values go in by position, so both languages have to name the region's start, its end and the
// entry in this order; a translation that reads better the other way round would print the wrong
// numbers.
inline constexpr Message<unsigned, unsigned, unsigned> kRegionOverTable =
    {"A região %06x-%06x cobre a entrada %06x da tabela de gráficos.",
     "The region %06x-%06x covers entry %06x of the graphics table."};
// readCommandLine shows the first operand only, then the usage, and ends with status 1. The text
// explains what to do because dropping a ROM on the program ends up here too.
inline constexpr Message<std::string> kOperandNotTaken =
    {"[%s]: o compressor não recebe arquivos; ele lê o log.txt da pasta em que roda e atualiza a ROM que o log "
     "nomeia. Rode-o na pasta da extração (para gravar outra ROM, use -s).",
     "[%s]: compressor takes no files; it reads the log.txt of the folder it runs in and updates the ROM the log names. Run it in the extraction's folder (to write another ROM, use -s)."};
// loadImage gives this both for a read-only file and for one whose writing is refused otherwise,
// hence the question mark. A ROM held open by another program has its own message, and a ROM that
// is not to be rewritten is not tested.
inline constexpr Message<std::string> kRomReadOnly =
    {"A ROM [%s] não pode ser gravada (somente leitura?): libere a gravação dela, ou use -s com um arquivo novo.",
     "The ROM [%s] cannot be written (read-only?): allow writing it, or use -s with a new file."};
// The brackets let an empty name be seen, as [], where the sentence would otherwise seem to lack a
// word.
inline constexpr Message<std::string, std::string> kNoPlaceForAFile =
    {"%s [%s]: não é um arquivo que se possa gravar (uma pasta, um dispositivo ou um nome vazio).",
     "%s [%s]: not a file that can be written (a folder, a device or an empty name)."};
// Two different paths can reach one file through a hard link, so comparing names is not enough to
// tell that the ROM stays untouched.
inline constexpr Message<std::string, std::string> kAnotherNameOfTheRom =
    {"[%s] é a mesma ROM que [%s] (um link físico): gravar num dos nomes mudaria os dois; use -s com um arquivo novo.",
     "[%s] is the same ROM as [%s] (a hard link): writing one of the names would change both; use -s with a new file."};
// The number comes from readListedFiles, which passes kFileUnreadable, so an unreadable graphic
// ends in "Compression error: 1".
inline constexpr Message<std::string, int> kFileReadError =
    {"Erro de leitura de [%s]\nErro de compressão: %d",
     "Error reading [%s]\nCompression error: %d"};
// readListedFiles tests for this before it compares lengths: a file of 0 bytes whose table entry
// declares 2048 is called empty, not reported as a mismatch of 0 and 2048.
inline constexpr Message<std::string> kEmptyFile = {"Arquivo vazio: [%s]", "Empty file: [%s]"};
// The first number is the file's size, a size_t and so %zu; the second is the 16-bit size in the
// table, at most 65535. The size on disk is compared before the file is read, so a huge file is
// refused without loading it.
inline constexpr Message<std::string, size_t, unsigned> kLengthMismatch =
    {"O arquivo [%s] tem %zu bytes; a tabela declara %u. Um gráfico guarda o tamanho que o descompressor gravou: "
     "desfaça o que o mudou, ou converta de novo a imagem dele com o conversor.",
     "The file [%s] has %zu bytes; the table declares %u. A graphic keeps the size descompressor wrote: undo what changed it, or convert its picture again with conversor."};
inline constexpr Message<std::string> kBlockMismatch =
    {"O bloco comprimido de [%s] não reproduz o arquivo.",
     "The compressed block of [%s] does not reproduce the file."};
// Both positions are padded to six digits, so 0x8000 shows as 008000 and successive lines keep one
// width.
inline constexpr Message<unsigned, unsigned> kProgress = AnyLanguage{"posBuff: %06x [%06x]"};
// The last value is the line that says whether -o would help, or nothing.
inline constexpr Message<unsigned, std::string, unsigned, unsigned, std::string> kRegionFull =
    {"Compressão insuficiente.\n"
     "A região acaba na entrada %06x [%s]: os blocos precisam de %u bytes, a região tem %u.%s",
     "Not enough compression.\nThe region ends at entry %06x [%s]: the blocks need %u bytes, the region has %u.%s"};
// The last %s follows the full stop with no space because it takes either an empty string or a
// hint that brings its own line break.
inline constexpr Message<unsigned, std::string, unsigned, unsigned, std::string> kEditedRegionFull =
    {"Compressão insuficiente.\n"
     "Não há lugar para a entrada %06x [%s]: os blocos editados precisam de %u bytes, a região tem %u livres.%s",
     "Not enough compression.\nNo room for entry %06x [%s]: the edited blocks need %u bytes, the region has %u free.%s"};
// For the case where the free bytes would be enough in all but not in one piece, as a block cannot
// be split. With a block of 300 bytes and free stretches of 200 and 250, the numbers are 300, 250
// and 450.
inline constexpr Message<unsigned, std::string, unsigned, unsigned, unsigned, std::string> kEditedRegionInPieces =
    {"Compressão insuficiente.\n"
     "Não há lugar para a entrada %06x [%s]: o bloco dela tem %u bytes, e o maior trecho livre da região tem %u "
     "(%u livres ao todo, em pedaços).%s",
     "Not enough compression.\nNo room for entry %06x [%s]: its block has %u bytes, and the region's largest free stretch has %u (%u free in all, in pieces).%s"};
// An entry that log.txt does not list is not repacked, so its table entry would go on pointing at
// a place that now holds other blocks' bytes.
inline constexpr Message<unsigned, unsigned, unsigned> kRegionOverBlock =
    {"Os blocos cobririam o bloco atual da entrada %06x (0x%06x-0x%06x), que o log.txt não lista: "
     "extraia de novo com descompressor ou escolha outra região com -p.",
     "The blocks would cover the current block of entry %06x (0x%06x-0x%06x), which log.txt does not list: extract again with descompressor or choose another region with -p."};
// The hint, on a line of its own after the shortfall's.
// An entry the run does not repack, its block's range, and the first byte the run would change in it.
inline constexpr Message<unsigned, unsigned, unsigned, unsigned> kKeptBlockOverwritten =
    {"A entrada %06x, que esta execução não refaz, tem o bloco em 0x%06x-0x%06x, e a execução mudaria o byte 0x%06x "
     "dele (a tabela, o cabeçalho ou outro bloco): nada foi gravado. Liste o arquivo dela no log.txt e rode sem -e, "
     "ou escolha outra região com -p.",
     "Entry %06x, which this run does not redo, has its block at 0x%06x-0x%06x, and the run would change its byte 0x%06x (the table, the header or another block): nothing was written. List its file in log.txt and run without -e, or choose another region with -p."};
// The line break at the start puts the hint on its own line after the shortfall, and leaves no
// blank line when there is no hint. The two hints that follow keep to this.
inline constexpr Message<unsigned> kOptimalFits =
    {"\ncom -o os blocos ocupariam %u bytes: cabem.",
     "\nwith -o the blocks would take %u bytes: they fit."};
// Has no byte count because here the blocks are compared one by one with the places they have now,
// not as a sum with the region's size.
inline constexpr Message<> kOptimalFitsInPlace =
    {"\ncom -o cada bloco caberia onde o atual está: cabem.",
     "\nwith -o each block would fit where the current one is: they fit."};
// Names a larger region as the way out, since at this point even the shortest blocks are too many
// for the present one.
inline constexpr Message<unsigned> kOptimalDoesNotFit =
    {"\ncom -o os blocos ocupariam %u bytes: também não cabem; escolha uma região maior com -p.",
     "\nwith -o the blocks would take %u bytes: they do not fit either; choose a larger region with -p."};
// Sizes are decimal and the place is hexadecimal: 900, 870 and 0xf8000 read "current block 900
// bytes, new 870 bytes, at 0x0f8000".
inline constexpr Message<std::string, unsigned, unsigned, unsigned> kPlannedEntry =
    {"%s: bloco atual %u bytes, novo %u bytes, em 0x%06x",
     "%s: current block %u bytes, new %u bytes, at 0x%06x"};
// The graphics edited, then those kept, each with its words.
inline constexpr Message<std::string, std::string> kPlanSummary = AnyLanguage{"%s, %s."};
// The first pair spells out the 1 and takes no value, so it suits a count of one alone; the second
// prints the count, as in "3 graphics edited".
inline constexpr Counted kEditedGraphics = {{"1 gráfico editado", "1 graphic edited"}, {"%zu gráficos editados", "%zu graphics edited"}};
// Leaves out the noun because it comes after the comma in kPlanSummary: 3 edited and 1 kept give
// "3 graphics edited, 1 kept."
inline constexpr Counted kKeptGraphics = {{"1 mantido", "1 kept"}, {"%zu mantidos", "%zu kept"}};
inline constexpr Message<unsigned, unsigned, unsigned, unsigned> kPlannedRegion =
    {"Região 0x%06x-0x%06x: %u bytes usados, %u livres.",
     "Region 0x%06x-0x%06x: %u bytes used, %u free."};
// The table speaks only for its own blocks, so bytes outside them may still matter to the ROM. The
// count and the first position let the user look there before keeping the result.
inline constexpr Message<size_t, unsigned> kOverwritesUnused =
    {"Atenção: a região sobrescreve %zu bytes que nenhum bloco da tabela usa (o primeiro em 0x%06x).",
     "Warning: the region overwrites %zu bytes that no block of the table uses (the first at 0x%06x)."};
inline constexpr Message<> kRomHasHeader = {"Rom com Header", "ROM with header"};
// The picture comes first and the graphics file second in both languages; swapped, the message
// would say that the file has edits the picture lacks.
inline constexpr Message<std::string, std::string> kPictureEdited =
    {"Atenção: %s tem edições que não estão em %s: converta-o com conversor antes, ou elas ficam fora da ROM.",
     "Warning: %s has edits that are not in %s: convert it with conversor first, or they stay out of the ROM."};
// Here the file changed and the picture did not, which editedPictures marks with a true last
// value. The advice is conditional because converting the picture would replace the file's bytes,
// and those may be the edits the user wants.
inline constexpr Message<std::string, std::string> kPictureOutdated =
    {"Atenção: %s não mostra mais %s, que mudou depois dela: se as edições que valem são as da imagem, converta-a com "
     "conversor antes, ou elas ficam fora da ROM.",
     "Warning: %s no longer shows %s, which changed after it: if the edits that count are the picture's, convert it with conversor first, or they stay out of the ROM."};
inline constexpr Message<> kNothingChanged = {"Nenhum gráfico mudou.", "No graphic changed."};
// entryPosition gives this also when an entry starts inside the image but its last byte would lie
// past the end. The address is the one from the entry's name, not a file position, so the user can
// find it in the log at the line given.
inline constexpr Message<int, unsigned> kEntryOutsideRom =
    {"log.txt, linha %d: a entrada %06x fica fora da ROM.",
     "log.txt, line %d: entry %06x lies outside the ROM."};
// Padded to the four digits of a 16-bit checksum: 0x1f prints as 001f.
inline constexpr Message<unsigned> kChecksumFixed = AnyLanguage{"checksum: %04x"};
// choosePatchSource passes over a recorded candidate that is the written file and tries the next
// one. An image the user named with -a has no such substitute, so the message asks for another
// file on one side or the other.
inline constexpr Message<std::string> kPatchSourceIsWritten =
    {"A ROM do patch [%s] (-a) é a imagem que esta execução grava: o patch se aplicaria a bytes que deixam de existir; "
     "use -s com outro arquivo, ou dê outra ROM com -a.",
     "The patch's ROM [%s] (-a) is the image this run writes: the patch would apply to bytes that cease to exist; use -s with another file, or give another ROM with -a."};
inline constexpr Message<> kSuccess = {"Arquivos comprimidos com sucesso!", "Files compressed successfully!"};

// The help texts that state a constant, in each language.
inline constexpr FixedText kRegionHelpPortuguese = joinedText({"a região livre, em hexadecimal (padrão ", hexText(kDefaultRegionBase, 1, true).view(),
                                                         " ", hexText(kDefaultRegionSize, 1, true).view(), ")"});
// Takes its numbers from the same constants as the Portuguese help, so a changed default region
// shows in both without touching the words.
inline constexpr FixedText kRegionHelpEnglish = joinedText({"the free region, in hexadecimal (default ", hexText(kDefaultRegionBase, 1, true).view(),
                                                      " ", hexText(kDefaultRegionSize, 1, true).view(), ")"});

// The options: each one's words in the usage line, and what it does in the -h text.
inline constexpr Message<> kRegionWords = {"[-p <base> <tamanho>]", "[-p <base> <size>]"};
// Points into the two texts above, which therefore have to be defined before it and last as long
// as the program.
inline constexpr Message<> kRegionHelp = {kRegionHelpPortuguese.c_str(), kRegionHelpEnglish.c_str()};
// Words with nothing to translate are given once; those with a placeholder, such as -s with its
// file, need one text for each language.
inline constexpr Message<> kOptimalWords = AnyLanguage{"[-o]"};
// The shortfall messages may end with a hint that says whether this option would be enough.
inline constexpr Message<> kOptimalHelp =
    {"blocos mínimos: mais lento, para quando não cabe",
     "smallest blocks: slower, for when they do not fit"};
inline constexpr Message<> kChecksumWords = AnyLanguage{"[-c]"};
inline constexpr Message<> kChecksumHelp =
    {"reescreve o checksum do cabeçalho interno",
     "rewrites the internal header's checksum"};
inline constexpr Message<> kSaveAsWords = {"[-s <arquivo>]", "[-s <file>]"};
inline constexpr Message<> kSaveAsHelp =
    {"grava a ROM nova nesse arquivo; a do log.txt só é lida",
     "writes the new ROM to that file; log.txt's is only read"};
inline constexpr Message<> kPatchWords = AnyLanguage{"[-b <patch.bps|patch.ips>]"};
// The clean ROM is what choosePatchSource looks for first when there is no -a. With none recorded
// and no kept copy, the patch starts from the ROM as read, and PatchSource::doubt carries the
// warning.
inline constexpr Message<> kPatchHelp =
    {"grava também um patch BPS ou IPS da ROM limpa para a gravada",
     "also writes a BPS or IPS patch from the clean ROM to the one written"};
inline constexpr Message<> kPatchSourceWords = AnyLanguage{"[-a <rom>]"};
// An image given here goes ahead of the record and is not compared with the clean ROM's hash, so
// any readable ROM within the size limit is accepted.
inline constexpr Message<> kPatchSourceHelp =
    {"a ROM a que o patch de -b se aplica (padrão: a ROM limpa do registro)",
     "the ROM that -b's patch applies to (default: the record's clean ROM)"};
inline constexpr Message<> kOnlyEditedWords = AnyLanguage{"[-e]"};
// Graphics that stay put keep their blocks inside the region, so the free space can be in pieces;
// kEditedRegionInPieces covers that case.
inline constexpr Message<> kOnlyEditedHelp =
    {"só os gráficos editados: os outros ficam onde estão",
     "only the edited graphics: the others stay where they are"};
inline constexpr Message<> kSimulateWords = AnyLanguage{"[-n]"};
inline constexpr Message<> kSimulateHelp =
    {"simula: mostra o plano sem gravar nada",
     "simulates: shows the plan and writes nothing"};

// A run started by a double click asks before it writes: the files it recompresses, the image.
inline constexpr Message<size_t, std::string> kConfirmUpdate =
    {"Recomprimir os %zu gráficos e atualizar %s? (s,n)",
     "Recompress the %zu graphics and update %s? (y,n)"};
// States that the ROM is untouched, which holds because the question is asked ahead of the first
// write.
inline constexpr Message<> kNotConfirmed = {"Nada foi gravado.", "Nothing was written."};
// A run started alone (a double click) that did not succeed: what to do instead, before the pause.
inline constexpr Message<> kStartedAlone =
    {"Abra um prompt na pasta do log.txt e rode o compressor lá (veja o LEIAME).",
     "Open a prompt in log.txt's folder and run compressor there (see the README)."};

}  // namespace compressor_messages
