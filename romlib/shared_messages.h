// The texts that the library prints or returns and that more than one program shows, in one
// catalogue (UTF-8; printed in the console's encoding). Each program's own texts are in its
// messages.h.
#pragma once

#include <string>

#include "fixed_text.h"
#include "layout.h"
#include "message.h"

// Running out of memory, any program.
inline constexpr Message<> kOutOfMemory = {"Memória insuficiente.", "Out of memory."};

// The output the messages go to was closed (a pipe whose reader ended): the run stops before it
// puts anything in place. Said for a log of the run, if any output still takes it.
inline constexpr Message<> kOutputClosed =
    {"A saída das mensagens foi fechada: nada foi gravado.",
     "The output of the messages was closed: nothing was written."};

// A program started from Explorer waits for Enter.
// What a run stopped by a signal or Ctrl-C says last, on a line of its own (plain ASCII: written
// from the handler, in every code page).
inline constexpr Message<> kInterrupted = {"Interrompido.", "Interrupted."};
inline constexpr Message<> kPressEnter = {"Pressione Enter para sair.", "Press Enter to exit."};

// The command line: an unknown option, the usage with the line usageLine() gives, the -h lines.
inline constexpr Message<std::string> kUnknownOption = {"Opção desconhecida: %s", "Unknown option: %s"};
inline constexpr Message<std::string> kUsage = {"Uso:\n%s", "Usage:\n%s", Ending::paragraph};
// What every program answers to --version.
inline constexpr Message<std::string> kVersion = AnyLanguage{"mmx2gfx %s"};
// One line of the -h text: the option's words, padded to one column, and what it does.
inline constexpr Message<std::string, std::string> kHelpLine = AnyLanguage{"  %s  %s"};
inline constexpr Message<> kHelpOptionHelp = {"mostra este uso e sai", "shows this usage and exits"};
inline constexpr Message<std::string> kVersionOptionHelp =
    {"mostra a versão (%s) e sai",
     "shows the version (%s) and exits"};

// What joins a list's last item to the others: "a, b ou c".
inline constexpr Message<> kListLastSeparator = {" ou ", " or "};

// Reading an image: what every load of a file names when the file cannot be read.
inline constexpr Message<std::string> kOpenFileError = {"Erro ao abrir arquivo [%s]", "Error opening file [%s]"};
inline constexpr Message<> kInvalidRom = {"Rom inválida!", "Invalid ROM!"};
// The game's image, as both programs check it.
inline constexpr Message<std::string, std::string> kWrongGame =
    {"A ROM não aparenta ser do jogo esperado!\nROMNAME:[%s]\nO título esperado é [%s]: dê a imagem deste jogo (a ROM, não um .zip nem a de outra versão).",
     "The ROM does not seem to be of the expected game!\nROMNAME:[%s]\nThe expected title is [%s]: give this game's image (the ROM, not a .zip nor another version's)."};
inline constexpr Message<std::string> kZippedRom =
    {"[%s] é um arquivo .zip: extraia a ROM dele e dê o caminho da ROM extraída.",
     "[%s] is a .zip archive: extract the ROM from it and give the extracted ROM's path."};
// An output of a run that is, by any name (a link, a hard link, another case), a file the run
// reads or writes already: the output, and that file as the run names it.
inline constexpr Message<std::string, std::string> kOutputIsAnotherFile =
    {"[%s] é o mesmo arquivo que [%s], que esta execução lê ou grava: escolha outro nome.",
     "[%s] is the same file as [%s], which this run reads or writes: choose another name."};
// The image a run would write is held open by another program (an emulator) that lets nothing
// else write it.
inline constexpr Message<std::string> kRomHeldOpen =
    {"A ROM [%s] está aberta em outro programa (um emulador?), que não deixa gravá-la: feche-a nele e rode de novo, "
     "ou use -s com um arquivo novo.",
     "The ROM [%s] is open in another program (an emulator?) that lets nothing write it: close it there and run again, or use -s with a new file."};
// Another run holds the ROM: compressor updating it, or descompressor reading it for its folder.
inline constexpr Message<std::string> kRomBusy =
    {"A ROM [%s] está sendo atualizada por outro processo.",
     "The ROM [%s] is being updated by another process."};
// A file bears the name of a file's lock and is no lock: it is left as it is.
inline constexpr Message<std::string, std::string> kNotALock =
    {"[%s] tem o nome da trava de [%s], mas não é uma trava: renomeie-o ou mova-o, e rode de novo.",
     "[%s] has the name of [%s]'s lock but is no lock: rename or move it, and run again."};
inline constexpr FixedText kRomTooLargeText =
    joinedText({"A ROM [%s] tem mais de ", decimalText(kMaxRomDataSize >> 20).view(),
                " MiB: não é uma imagem de cartucho deste jogo."});
inline constexpr FixedText kRomTooLargeTextEnglish =
    joinedText({"The ROM [%s] is larger than ", decimalText(kMaxRomDataSize >> 20).view(), " MiB: it is not a cartridge image of this game."});
inline constexpr Message<std::string> kRomTooLarge = {kRomTooLargeText.c_str(), kRomTooLargeTextEnglish.c_str()};

// log.txt, as compressor and conversor read it.
// The first line as the programs have always said it, then what to do.
inline constexpr Message<> kLogReadError =
    {"Erro de leitura do arquivo log.txt\nRode o descompressor com a ROM nesta pasta antes.",
     "Error reading the file log.txt\nRun descompressor with the ROM in this folder first."};
// The limit, in KiB.
inline constexpr Message<unsigned> kLogTooLarge =
    {"log.txt tem mais de %u KiB: não é o log de uma extração; rode o descompressor com a ROM nesta pasta.",
     "log.txt is larger than %u KiB: it is not an extraction's log; run descompressor with the ROM in this folder."};
inline constexpr Message<> kLogNulInRomPath =
    {"log.txt, linha 1: o caminho da ROM tem um caractere nulo; rode o descompressor com a ROM nesta pasta.",
     "log.txt, line 1: the ROM's path has a null character; run descompressor with the ROM in this folder."};
inline constexpr Message<int> kLogBadCount =
    {"log.txt, linha %d: número de entradas inválido.",
     "log.txt, line %d: invalid number of entries."};
inline constexpr Message<int, int> kLogMissingLine =
    {"log.txt, linha %d: entrada ausente (o arquivo anuncia %d).",
     "log.txt, line %d: missing entry (the file announces %d)."};
inline constexpr Message<int, std::string> kLogBadName =
    {"log.txt, linha %d: nome de arquivo inválido [%s].",
     "log.txt, line %d: invalid file name [%s]."};
inline constexpr Message<int, int> kLogExtraLine =
    {"log.txt, linha %d: o arquivo anuncia %d entradas, mas tem mais linhas; extraia de novo com descompressor.",
     "log.txt, line %d: the file announces %d entries but has more lines; extract again with descompressor."};
inline constexpr Message<int, std::string, int> kLogRepeatedEntry =
    {"log.txt, linha %d: [%s] já está na linha %d; cada entrada vai uma vez só.",
     "log.txt, line %d: [%s] is already on line %d; each entry goes once only."};

// The work record (registro.txt) of a folder of graphics files, which no program requires.
inline constexpr Message<std::string> kRecordIgnored =
    {"Atenção: %s está danificado; foi ignorado.",
     "Warning: %s is damaged; it was ignored."};
inline constexpr Message<std::string> kRecordNotWritten =
    {"Atenção: não foi possível gravar %s.",
     "Warning: %s could not be written."};
