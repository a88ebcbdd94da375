// Every whole text the tests expect, pinned here once, in Portuguese as the programs print it
// (Windows-1252, with its line end): the other tests name the message and its values, and take
// the text from the catalogue. The texts the programs have always printed stand here byte for
// byte.
#include <gtest/gtest.h>

#include <string>

#include "compressor_messages.h"
#ifdef HAVE_CONVERSOR
#include "conversor_messages.h"
#endif
#include "descompressor_messages.h"
#include "shared_messages.h"
#include "support/program_texts.h"
#include "support/workspace.h"
#include "texto_messages.h"
#include "update_messages.h"

namespace {

namespace compressor = compressor_messages;
#ifdef HAVE_CONVERSOR
namespace conversor = conversor_messages;
#endif
namespace descompressor = descompressor_messages;
namespace texto = texto_messages;
namespace update = update_messages;

// The expected texts below are single-byte strings: á is the one byte \xe1, where UTF-8 would
// spell it with the two bytes \xc3\xa1. The rows with accents therefore match only while the
// messages come out in Windows-1252, and a fixture that switched the encoding would break them
// even though no wording had changed. Rows in plain ASCII, such as "Nada foi gravado.\n", would
// still pass, so a run where just the accented rows fail points to the encoding and not to the
// catalogue.
class Catalogue : public Workspace {};  // its encoding the programs' own, Windows-1252

// Each row formats a catalogue message with sample values and sets it beside the whole text
// written out by hand, so a change of wording, of argument order or of number format shows up
// here. The values are picked to make the format visible: kRegionFull is given 0x1234, 0x1233 and
// 0x1000 and must print them in decimal as 4660, 4659 and 4096, while its entry 0x86fd35 must stay
// in hexadecimal. When a message is changed on purpose, its row has to change with it, and a new
// message needs a row of its own.
TEST_F(Catalogue, EveryTextTheTestsNameStandsAsWritten)
{
    // The id only labels a failure and nothing looks it up, so it may carry a namespace where two
    // programs use the same constant name (compressor and texto both have a kNothingChanged), or a
    // suffix such as ": one" where one message is pinned with several counts. Both texts are
    // std::string, so the comparison is by content and not by pointer. The order of the fields
    // matters: the rows are filled by position, and swapping said and text would still compile but
    // would report expected and actual the wrong way round.
    struct Pinned {
        const char* id;
        std::string said;
        std::string text;
    };
    // Some literals are split in two, as in "gr\xe1" "fico", because a hexadecimal escape in C++
    // takes in every hex digit that follows it: \xe1f would be read as one value too large for a
    // char. The split is needed before a to f or a digit, and not in "C\xf3pia", where p ends the
    // escape. Counts of 0, 1 and many are pinned apart, since 0 takes the plural ("0 gráficos
    // editados") and 1 the singular. In kPlannedRegion the free bytes are the size less the used:
    // 0x6D800 is 448512, less 100 gives 448412.
    const Pinned pinned[] = {
        // compressor
        {"kSuccess", said(compressor::kSuccess), "Arquivos comprimidos com sucesso!\n"},
        {"kCleanCopyKept", said(update::kCleanCopyKept, "rom.original.smc"), "C\xf3pia da ROM limpa: rom.original.smc\n"},
        {"kRomUpdated", said(update::kRomUpdated, "rom.smc"), "ROM atualizada: rom.smc\n"},
        {"kRomHasHeader", said(compressor::kRomHasHeader), "Rom com Header\n"},
        {"kNothingChanged", said(compressor::kNothingChanged), "Nenhum gr\xe1" "fico mudou.\n"},
        {"kConfirmUpdate", said(compressor::kConfirmUpdate, 165, "rom.smc"), "Recomprimir os 165 gr\xe1" "ficos e atualizar rom.smc? (s,n)\n"},
        {"kNotConfirmed", said(compressor::kNotConfirmed), "Nada foi gravado.\n"},
        {"kRegionFull", said(compressor::kRegionFull, 0x86fd35, "arquivos/grafico_86fd35.bin", 0x1234, 0x1233, compressor::kOptimalFits.format(0x1000)),
         "Compress\xe3o insuficiente.\nA regi\xe3o acaba na entrada 86fd35 [arquivos/grafico_86fd35.bin]: os blocos precisam de "
         "4660 bytes, a regi\xe3o tem 4659.\ncom -o os blocos ocupariam 4096 bytes: cabem.\n"},
        {"kOptimalFitsInPlace", said(compressor::kOptimalFitsInPlace), "\ncom -o cada bloco caberia onde o atual est\xe1: cabem.\n"},
        {"kRegionOutOfReach", said(compressor::kRegionOutOfReach, 0x400000, 0x80000, 0x3f0000),
         "A regi\xe3o de base 400000 e tamanho 80000 passa de 3f0000: os blocos t\xeam de ficar abaixo dali, onde os ponteiros "
         "LoROM ainda n\xe3o caem nos bancos 7e-7f, a RAM do console.\n"},
        {"kBadRegionValue", said(compressor::kBadRegionValue, "ZZZ"), "Valor inv\xe1lido para -p: [ZZZ] (um n\xfamero hexadecimal de 32 bits).\n"},
        {"kUnknownOption", said(kUnknownOption, "-O"), "Op\xe7\xe3o desconhecida: -O\n"},
        {"kOperandNotTaken", said(compressor::kOperandNotTaken, "extra"),
         "[extra]: o compressor n\xe3o recebe arquivos; ele l\xea o log.txt da pasta em que roda e atualiza a ROM que o log "
         "nomeia. Rode-o na pasta da extra\xe7\xe3o (para gravar outra ROM, use -s).\n"},
        {"kRegionOverHeader", said(compressor::kRegionOverHeader, 0, 0x2ffff),
         "A regi\xe3o 000000-02ffff cobre o cabe\xe7" "alho interno e os vetores (007fb0-007fff).\n"},
        {"kRegionOverTable", said(compressor::kRegionOverTable, 0x37900, 0x478ff, 0x86fa01),
         "A regi\xe3o 037900-0478ff cobre a entrada 86fa01 da tabela de gr\xe1" "ficos.\n"},
        {"kRegionOverBlock", said(compressor::kRegionOverBlock, 0x86fa06, 0x040108, 0x040494),
         "Os blocos cobririam o bloco atual da entrada 86fa06 (0x040108-0x040494), que o log.txt n\xe3o lista: "
         "extraia de novo com descompressor ou escolha outra regi\xe3o com -p.\n"},
        {"kLogReadError", said(kLogReadError), "Erro de leitura do arquivo log.txt\nRode o descompressor com a ROM nesta pasta antes.\n"},
        {"kLogBadCount", said(kLogBadCount, 2), "log.txt, linha 2: n\xfamero de entradas inv\xe1lido.\n"},
        {"kLogMissingLine", said(kLogMissingLine, 5, 3), "log.txt, linha 5: entrada ausente (o arquivo anuncia 3).\n"},
        {"kLogExtraLine", said(kLogExtraLine, 4, 1),
         "log.txt, linha 4: o arquivo anuncia 1 entradas, mas tem mais linhas; extraia de novo com descompressor.\n"},
        {"kLogTooLarge", said(kLogTooLarge, 1024),
         "log.txt tem mais de 1024 KiB: n\xe3o \xe9 o log de uma extra\xe7\xe3o; rode o descompressor com a ROM nesta pasta.\n"},
        {"kLogNulInRomPath", said(kLogNulInRomPath),
         "log.txt, linha 1: o caminho da ROM tem um caractere nulo; rode o descompressor com a ROM nesta pasta.\n"},
        {"kLogRepeatedEntry", said(kLogRepeatedEntry, 4, "grafico_86FA01.bin", 3),
         "log.txt, linha 4: [grafico_86FA01.bin] j\xe1 est\xe1 na linha 3; cada entrada vai uma vez s\xf3.\n"},
        {"kLogBadName", said(kLogBadName, 3, "imagem_86fa01.bin"), "log.txt, linha 3: nome de arquivo inv\xe1lido [imagem_86fa01.bin].\n"},
        {"update::kRomNotFound", said(update::kRomNotFound, "sumiu.smc"), "Rom [sumiu.smc] n\xe3o encontrada."},
        {"kWrongGame", said(kWrongGame, "ROCKMAN X2           ", "MEGAMAN X2           "),
         "A ROM n\xe3o aparenta ser do jogo esperado!\nROMNAME:[ROCKMAN X2           ]\nO t\xedtulo esperado \xe9 [MEGAMAN X2           ]: "
         "d\xea a imagem deste jogo (a ROM, n\xe3o um .zip nem a de outra vers\xe3o).\n"},
        {"kInvalidRom", said(kInvalidRom), "Rom inv\xe1lida!\n"},
        {"kRomTooLarge", said(kRomTooLarge, "huge.smc"), "A ROM [huge.smc] tem mais de 8 MiB: n\xe3o \xe9 uma imagem de cartucho deste jogo.\n"},
        {"compressor::kEntryOutsideRom", said(compressor::kEntryOutsideRom, 3, 0x86fa01), "log.txt, linha 3: a entrada 86fa01 fica fora da ROM.\n"},
        {"kFileReadError", said(compressor::kFileReadError, "arquivos/grafico_86fa0b.bin", 1),
         "Erro de leitura de [arquivos/grafico_86fa0b.bin]\nErro de compress\xe3o: 1\n"},
        {"kEmptyFile", said(compressor::kEmptyFile, "arquivos/grafico_86fa01.bin"), "Arquivo vazio: [arquivos/grafico_86fa01.bin]\n"},
        {"kLengthMismatch", said(compressor::kLengthMismatch, "arquivos/grafico_86fa01.bin", 328, 264),
         "O arquivo [arquivos/grafico_86fa01.bin] tem 328 bytes; a tabela declara 264. Um gr\xe1" "fico guarda o tamanho que o "
         "descompressor gravou: desfa\xe7" "a o que o mudou, ou converta de novo a imagem dele com o conversor.\n"},
        {"kRomReadOnly", said(compressor::kRomReadOnly, "rom.smc"),
         "A ROM [rom.smc] n\xe3o pode ser gravada (somente leitura?): libere a grava\xe7\xe3o dela, ou use -s com um arquivo novo.\n"},
        {"kRomHeldOpen", said(kRomHeldOpen, "rom.smc"),
         "A ROM [rom.smc] est\xe1 aberta em outro programa (um emulador?), que n\xe3o deixa grav\xe1-la: feche-a nele e rode de novo, "
         "ou use -s com um arquivo novo.\n"},
        {"kProgress", said(compressor::kProgress, 0x9a810a, 0x10a), "posBuff: 9a810a [00010a]\n"},
        {"kWriteError", said(update::kWriteError), "Erro de escrita.\n"},
        {"kKeptBlockOverwritten", said(compressor::kKeptBlockOverwritten, 0x86fa15, 0x40500, 0x40600, 0x40510),
         "A entrada 86fa15, que esta execu\xe7\xe3o n\xe3o refaz, tem o bloco em 0x040500-0x040600, e a execu\xe7\xe3o mudaria o byte "
         "0x040510 dele (a tabela, o cabe\xe7" "alho ou outro bloco): nada foi gravado. Liste o arquivo dela no log.txt e rode "
         "sem -e, ou escolha outra regi\xe3o com -p.\n"},
        {"kImageWritten", said(update::kImageWritten, "hack.smc"), "ROM gravada: hack.smc\n"},
        {"kPatchWrittenFor", said(update::kPatchWrittenFor, "hack.bps", "rom.smc", 0x18dec57b),
         "Patch gravado: hack.bps (aplica-se a rom.smc, CRC32 18dec57b)\n"},
        {"kOutputIsAnotherFile", said(kOutputIsAnotherFile, "hack.bps", "rom.smc"),
         "[hack.bps] \xe9 o mesmo arquivo que [rom.smc], que esta execu\xe7\xe3o l\xea ou grava: escolha outro nome.\n"},
        {"kNoPlaceForAFile", said(compressor::kNoPlaceForAFile, "-s", "arquivos"),
         "-s [arquivos]: n\xe3o \xe9 um arquivo que se possa gravar (uma pasta, um dispositivo ou um nome vazio).\n"},
        {"kAnotherNameOfTheRom", said(compressor::kAnotherNameOfTheRom, "hack.smc", "rom.smc"),
         "[hack.smc] \xe9 a mesma ROM que [rom.smc] (um link f\xedsico): gravar num dos nomes mudaria os dois; use -s com "
         "um arquivo novo.\n"},
        {"kPlannedEntry", said(compressor::kPlannedEntry, "arquivos/grafico_86fa01.bin", 264, 270, 0xd0000),
         "arquivos/grafico_86fa01.bin: bloco atual 264 bytes, novo 270 bytes, em 0x0d0000\n"},
        {"kPlannedRegion", said(compressor::kPlannedRegion, 0x0d0000, 0x13d7ff, 100, 0x6D800 - 100),
         "Regi\xe3o 0x0d0000-0x13d7ff: 100 bytes usados, 448412 livres.\n"},
        {"kPlanSummary: many", said(compressor::kPlanSummary, compressor::kEditedGraphics.format(3), compressor::kKeptGraphics.format(162)),
         "3 gr\xe1" "ficos editados, 162 mantidos.\n"},
        {"kPlanSummary: one", said(compressor::kPlanSummary, compressor::kEditedGraphics.format(1), compressor::kKeptGraphics.format(1)),
         "1 gr\xe1" "fico editado, 1 mantido.\n"},
        {"kPlanSummary: none", said(compressor::kPlanSummary, compressor::kEditedGraphics.format(0), compressor::kKeptGraphics.format(165)),
         "0 gr\xe1" "ficos editados, 165 mantidos.\n"},
        {"kEditedRegionFull", said(compressor::kEditedRegionFull, 0x86fa01, "arquivos/grafico_86fa01.bin", 40, 4, compressor::kOptimalDoesNotFit.format(30)),
         "Compress\xe3o insuficiente.\nN\xe3o h\xe1 lugar para a entrada 86fa01 [arquivos/grafico_86fa01.bin]: os blocos editados "
         "precisam de 40 bytes, a regi\xe3o tem 4 livres.\ncom -o os blocos ocupariam 30 bytes: tamb\xe9m n\xe3o cabem; escolha "
         "uma regi\xe3o maior com -p.\n"},
        {"kEditedRegionInPieces", said(compressor::kEditedRegionInPieces, 0x86fa01, "arquivos/grafico_86fa01.bin", 40, 30, 60, ""),
         "Compress\xe3o insuficiente.\nN\xe3o h\xe1 lugar para a entrada 86fa01 [arquivos/grafico_86fa01.bin]: o bloco dela tem 40 "
         "bytes, e o maior trecho livre da regi\xe3o tem 30 (60 livres ao todo, em peda\xe7os).\n"},
        {"kOverwritesUnused", said(compressor::kOverwritesUnused, 14, 0x0d0010),
         "Aten\xe7\xe3o: a regi\xe3o sobrescreve 14 bytes que nenhum bloco da tabela usa (o primeiro em 0x0d0010).\n"},
        {"kBadPatchName", said(compressor::kBadPatchName, "out.xdelta"), "O patch [out.xdelta] deve terminar em .bps ou .ips.\n"},
        {"kIpsHeadersDiffer", said(update::kIpsHeadersDiffer, "plain.smc", "hack.smc"),
         "Um patch IPS vale para os arquivos como s\xe3o, e s\xf3 um de [plain.smc] e [hack.smc] tem o cabe\xe7" "alho de "
         "copiadora (512 bytes): use um patch .bps, que o deixa de fora.\n"},
        // the record and the clean ROM
        {"kPictureEdited", said(compressor::kPictureEdited, "grafico_86fa60.png", "grafico_86fa60.bin"),
         "Aten\xe7\xe3o: grafico_86fa60.png tem edi\xe7\xf5" "es que n\xe3o est\xe3o em grafico_86fa60.bin: converta-o com conversor "
         "antes, ou elas ficam fora da ROM.\n"},
        {"kPictureOutdated", said(compressor::kPictureOutdated, "grafico_86fa60.png", "grafico_86fa60.bin"),
         "Aten\xe7\xe3o: grafico_86fa60.png n\xe3o mostra mais grafico_86fa60.bin, que mudou depois dela: se as edi\xe7\xf5" "es que "
         "valem s\xe3o as da imagem, converta-a com conversor antes, ou elas ficam fora da ROM.\n"},
        {"kCleanRomMissing", said(update::kCleanRomMissing, "rom.smc", "hack.smc"),
         "Aten\xe7\xe3o: a ROM limpa [rom.smc] n\xe3o foi encontrada ou mudou; o patch aplica-se a [hack.smc].\n"},
        {"kSourceWithoutPatch", said(compressor::kSourceWithoutPatch), "-a diz a que ROM o patch se aplica: use-o com -b.\n"},
        {"kRecordIgnored", said(kRecordIgnored, "arquivos/registro.txt"), "Aten\xe7\xe3o: arquivos/registro.txt est\xe1 danificado; foi ignorado.\n"},
        {"kPatchFromKeptCopy", said(update::kPatchFromKeptCopy, "rom.original.smc", "rom.smc"),
         "Sem registro da ROM limpa: o patch aplica-se a [rom.original.smc], a c\xf3pia guardada ao lado de [rom.smc].\n"},
        {"kPatchMaybeNotClean", said(update::kPatchMaybeNotClean, "rom.smc"),
         "Aten\xe7\xe3o: sem registro da ROM limpa nem c\xf3pia dela, o patch aplica-se a [rom.smc], que pode n\xe3o ser a ROM "
         "limpa; se n\xe3o for, d\xea a ROM limpa com -a.\n"},
        {"kPatchSourceUnreadable", said(update::kPatchSourceUnreadable, "nada.smc"),
         "A ROM do patch [nada.smc] (-a) n\xe3o foi encontrada ou n\xe3o pode ser lida: d\xea com -a o caminho de uma ROM que exista.\n"},
        {"kCleanRomFromKeptCopy", said(descompressor::kCleanRomFromKeptCopy, "rom.original.smc", "rom.smc"),
         "Sem registro da ROM limpa: fica registrada como limpa a c\xf3pia [rom.original.smc], guardada ao lado de [rom.smc].\n"},
        {"kPatchSourceCopyKept", said(update::kPatchSourceCopyKept, "hack.original.smc"), "C\xf3pia da ROM a que o patch se aplica: hack.original.smc\n"},
        // texto and its script library
        {"kTableLine", said(texto::kTableLine, "t.tbl", 2, texto::kCodeTwice.format()), "t.tbl, linha 2: o c\xf3" "digo j\xe1 foi dado numa linha anterior\n"},
        {"kCodeNotHex", said(texto::kCodeNotHex), "o c\xf3" "digo n\xe3o \xe9 de 1 a 4 bytes em hexadecimal (como 41 ou 8140)\n"},
        {"kNotATableLine", said(texto::kNotATableLine), "a linha n\xe3o \xe9 XX=texto, /XX (fim) nem *XX (quebra de linha)\n"},
        {"kNoText", said(texto::kNoText), "falta o texto depois do =\n"},
        {"kSecondEnd", said(texto::kSecondEnd), "a tabela j\xe1 tem um c\xf3" "digo de fim\n"},
        {"kSecondLineBreak", said(texto::kSecondLineBreak), "a tabela j\xe1 tem um c\xf3" "digo de quebra de linha\n"},
        {"kNotUtf8", said(texto::kNotUtf8), "o texto n\xe3o \xe9 UTF-8\n"},
        {"kScriptWritten", said(texto::kScriptWritten, "roteiro.txt", texto::kPointers.format(4), texto::kTexts.format(3)),
         "Roteiro gravado: roteiro.txt (4 ponteiros, 3 textos)\n"},
        {"kScriptWritten: one", said(texto::kScriptWritten, "longos.txt", texto::kPointers.format(1), texto::kTexts.format(1)),
         "Roteiro gravado: longos.txt (1 ponteiro, 1 texto)\n"},
        {"kTableWithoutEnd", said(texto::kTableWithoutEnd, "sem.tbl"),
         "Tabela [sem.tbl] sem c\xf3" "digo de fim: d\xea uma linha /XX com o byte que termina cada texto.\n"},
        {"texto::kOperandNotTaken", said(texto::kOperandNotTaken, "rom.smc"),
         "[rom.smc]: o texto recebe cada arquivo por uma op\xe7\xe3o: a ROM com -d (extrair o texto, com -t e -p) ou o roteiro "
         "com -i (inserir).\n"},
        {"texto::kNothingChanged", said(texto::kNothingChanged), "Nenhum texto mudou.\n"},
        {"kInserted", saidBare(texto::kInserted, texto::kChangedTexts.format(3), texto::kKeptTexts.format(2)) +
                          saidBare(texto::kRegionUse, 0xc000, 0xc0ff, 7, 249),
         "3 textos mudados, 2 mantidos; regi\xe3o 0xc000-0xc0ff: 7 bytes usados, 249 livres"},
        {"kInserted: one", saidBare(texto::kInserted, texto::kChangedTexts.format(1), texto::kKeptTexts.format(1)), "1 texto mudado, 1 mantido"},
        {"kOneNeedsRegion", said(texto::kOneNeedsRegion, 10), "1 texto n\xe3o cabe onde estava (10 bytes): d\xea uma regi\xe3o livre com -r BASE TAMANHO\n"},
        {"kNeedsRegion", said(texto::kNeedsRegion, 2, 10), "2 textos n\xe3o cabem onde estavam (10 bytes): d\xea uma regi\xe3o livre com -r BASE TAMANHO\n"},
        {"kRegionTooSmall", said(texto::kRegionTooSmall, 6, 10), "faltam 6 bytes na regi\xe3o (os textos que v\xe3o para ela t\xeam 10)\n"},
        {"kNotInTable", said(texto::kNotInTable, "roteiro.txt", 7, "X"), "roteiro.txt, linha 7: 'X' n\xe3o est\xe1 na tabela\n"},
        {"kScriptLine", said(texto::kScriptLine, "roteiro.txt", 7, texto::kBadEscape.format()),
         "roteiro.txt, linha 7: { come\xe7" "a {XX} (um byte em hexadecimal), {{ (uma chave) ou {} (nada)\n"},
        // descompressor
        {"kUsage", said(kUsage, "descompressor.exe -i <rom>"), "Uso:\ndescompressor.exe -i <rom>\n\n"},
        {"kOverwriteQuestion", said(descompressor::kOverwriteQuestion),
         "Voc\xea j\xe1 extraiu os arquivos anteriormente. Deseja sobrescrever? (s,n)\n"},
        {"kChecksum", said(descompressor::kChecksum, 0xe848), "checksum: e848\n"},
        {"kExtracted", said(descompressor::kExtracted, 165, "arquivos"), "165 gr\xe1" "ficos em arquivos; log.txt gravado.\n"},
        {"kOpenFileError", said(kOpenFileError, "missing.smc"), "Erro ao abrir arquivo [missing.smc]\n"},
        {"descompressor::kRomNotFound", said(descompressor::kRomNotFound), "Arquivo n\xe3o encontrado.\n"},
        {"kPathWithLineBreak", said(descompressor::kPathWithLineBreak),
         "O caminho da ROM tem uma quebra de linha, que o log.txt n\xe3o guardaria: renomeie o arquivo.\n"},
        {"kZippedRom", said(kZippedRom, "rom.zip"), "[rom.zip] \xe9 um arquivo .zip: extraia a ROM dele e d\xea o caminho da ROM extra\xed" "da.\n"},
        {"kEditNotInRom", said(descompressor::kEditNotInRom, "grafico_86fa01.bin"),
         "1 gr\xe1" "fico tem edi\xe7\xf5" "es que n\xe3o est\xe3o na ROM: grafico_86fa01.bin\n"},
        {"kEditsKept", said(descompressor::kEditsKept, "arquivos/editados-1"), "Edi\xe7\xf5" "es guardadas em arquivos/editados-1\n"},
        {"kGraphicsWriteError", said(descompressor::kGraphicsWriteError, "arquivos/grafico_86fa01.bin"), "Erro de escrita de arquivos/grafico_86fa01.bin\n"},
        {"kBlockOutsideRom", said(descompressor::kBlockOutsideRom, 0x86fd35, 0xafffff),
         "Bloco da entrada 86fd35 (ponteiro afffff) passa do fim da ROM.\n"},
        // the update library's own
        {"kRomBusy", said(kRomBusy, "rom.smc"), "A ROM [rom.smc] est\xe1 sendo atualizada por outro processo.\n"},
        {"kPatchBusy", said(update::kPatchBusy, "new.bps"),
         "O patch [new.bps] est\xe1 sendo gravado por outro processo: espere ele terminar e rode de novo.\n"},
        {"kCommitCompleted", said(update::kCommitCompleted, "rom.smc", "hack.bps"),
         "Aten\xe7\xe3o: uma execu\xe7\xe3o interrompida depois de gravar [rom.smc] foi conclu\xed" "da: o patch [hack.bps] tamb\xe9m "
         "est\xe1 no lugar.\n"},
        {"kCommitFoundDone", said(update::kCommitFoundDone, "rom.smc", "hack.bps"),
         "Aten\xe7\xe3o: uma execu\xe7\xe3o interrompida depois de gravar [rom.smc] j\xe1 tinha posto o patch [hack.bps] no lugar; "
         "s\xf3 restos dela foram removidos.\n"},
        {"kJournalIgnored", said(update::kJournalIgnored, "rom.smc.journal"),
         "Aten\xe7\xe3o: [rom.smc.journal] n\xe3o \xe9 o registro de uma grava\xe7\xe3o desta ROM e do patch dela; foi deixado como est\xe1 "
         "(apague-o se n\xe3o for seu).\n"},
#ifdef HAVE_CONVERSOR
        // conversor and its picture library
        {"kWritten", said(conversor::kWritten, "a.png"), "Gravado: a.png\n"},
        {"kUnchanged", said(conversor::kUnchanged, "a.png"), "Sem mudan\xe7" "a: a.png\n"},
        {"kBatchSummary", said(conversor::kBatchSummary, 3, 1, 2), "Convertidos: 3; sem mudan\xe7" "a: 1; recusados: 2.\n"},
        {"kPaletteWritten", said(conversor::kPaletteWritten, "a.gpl"), "Paleta gravada: a.gpl\n"},
        {"kRefused", said(conversor::kRefused, "a.png", conversor::kIndexTooHigh.format(6, 7, 20, 16)),
         "Recusado: a.png: o pixel (6,7) tem o \xedndice 20, al\xe9m das 16 cores\n"},
        {"kPngDamaged", said(conversor::kPngDamaged), "PNG danificado\n"},
        {"kNotPng", said(conversor::kNotPng), "n\xe3o \xe9 um PNG\n"},
        {"kPngTooLarge", said(conversor::kPngTooLarge, 16000, 16000), "imagem grande demais (16000x16000)\n"},
        {"kUnreadable", said(conversor::kUnreadable), "n\xe3o foi poss\xedvel ler o arquivo\n"},
        {"kBadLength", said(conversor::kBadLength, "18446744073709551615"), "comprimento [18446744073709551615] inv\xe1lido para esta imagem\n"},
        {"conversor::kEmptyFile", said(conversor::kEmptyFile), "arquivo vazio\n"},
        {"kUnknownExtension", said(conversor::kUnknownExtension), "extens\xe3o desconhecida (use .bin ou .png)\n"},
        {"kWriteFailed", said(conversor::kWriteFailed, "sheet.bin"), "n\xe3o foi poss\xedvel gravar sheet.bin\n"},
        {"kPaletteTooShort", said(conversor::kPaletteTooShort, "short.pal", 5, 0, 16), "Paleta [short.pal] tem 5 cores: falta a linha 0 de 16 cores.\n"},
        {"kPaletteUnknown", said(conversor::kPaletteUnknown, "odd.pal", kPaletteFormatList.format()),
         "Paleta [odd.pal] de formato desconhecido (use JASC-PAL, GIMP, RIFF PAL ou dump da CGRAM de at\xe9 512 bytes).\n"},
        {"kPaletteNotFound", said(conversor::kPaletteNotFound, "missing.pal"),
         "Paleta [missing.pal] n\xe3o encontrada: salve a CGRAM no emulador com esse nome (veja o LEIAME), ou rode sem -p, em tons de "
         "cinza.\n"},
        {"kNotWholeTiles", said(conversor::kNotWholeTiles, 12, 8),
         "o tamanho 12x8 n\xe3o \xe9 de tiles inteiros de 8x8: a imagem foi redimensionada ou recortada; desfa\xe7" "a isso no editor\n"},
        {"kNeedsPalette", said(conversor::kNeedsPalette, "registro.txt"),
         "a imagem n\xe3o guarda as cores com que foi gravada, o registro.txt da pasta n\xe3o a descreve e as cores dela n\xe3o s\xe3o "
         "as cinzas: d\xea a paleta com -p (e -r) com que ela foi gravada\n"},
        {"kAmbiguousColour", said(conversor::kAmbiguousColour, 1, 2, 0x10, 0x20, 0x30, "3 e 4"),
         "o pixel (1,2) tem a cor #102030, que no console \xe9 a das entradas 3 e 4 da paleta: desenhe com as cores da paleta da "
         "pr\xf3pria imagem (ou da que -x grava)\n"},
        {"kOutputIsTheRom", said(conversor::kOutputIsTheRom, "rom.png", "rom.smc"),
         "rom.png \xe9 a ROM [rom.smc] (a do log.txt ou do registro): o conversor n\xe3o a grava; escolha outro nome\n"},
        {"kTargetNotAPicture", said(conversor::kTargetNotAPicture, "a.png"),
         "a.png existe e n\xe3o \xe9 um PNG (um link para outro arquivo?): tire-o dali antes; nem -f o sobrescreve\n"},
        {"kTargetIsALink", said(conversor::kTargetIsALink, "a.png", "b.png"),
         "a.png \xe9 um link para [b.png]: o conversor n\xe3o grava atrav\xe9s dele; tire-o dali antes\n"},
        {"kTargetNoPlace", said(conversor::kTargetNoPlace, "a.png"),
         "a.png n\xe3o \xe9 um arquivo que se possa gravar (uma pasta, um dispositivo ou outra coisa): tire-o dali antes\n"},
        {"kNotAGallery", said(conversor::kNotAGallery, "g.html"), "g.html j\xe1 existe e n\xe3o \xe9 uma galeria gravada pelo conversor: escolha outro nome\n"},
        {"kNotAPalette", said(conversor::kNotAPalette, "p.gpl"), "p.gpl j\xe1 existe e n\xe3o \xe9 uma paleta GIMP ou JASC-PAL: escolha outro nome\n"},
        {"kGalleryEmpty", said(conversor::kGalleryEmpty), "a galeria n\xe3o teria nenhuma imagem: nomeie arquivos .bin, que viram imagens\n"},
        {"kExportExtension", said(conversor::kExportExtension, kExportExtensionList.format()), "extens\xe3o desconhecida para uma paleta (use .gpl ou .pal)\n"},
#endif
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every row that differs,
    // where ASSERT_EQ would stop at the first. The id is streamed in because all rows fail at this
    // same source line, and without it only the texts themselves would tell which message it was.
    // The comparison covers the length and every byte, so a lost or doubled "\n" at the end fails
    // too; the kInserted rows are built with saidBare and are expected to have no line end at all.
    for (const Pinned& p : pinned) EXPECT_EQ(p.said, p.text) << p.id;
}

}  // namespace
