// Every text that descompressor prints, in one place (UTF-8; printed in the console's encoding).
#pragma once

#include <cstddef>
#include <string>

#include "message.h"

namespace descompressor_messages {

inline constexpr Message<> kBanner = AnyLanguage{"Descompressor v1.0"};
inline constexpr Message<> kPathWithLineBreak =
    {"O caminho da ROM tem uma quebra de linha, que o log.txt não guardaria: renomeie o arquivo.",
     "The ROM's path has a line break, which log.txt would not keep: rename the file."};
inline constexpr Message<> kOverwriteQuestion =
    {"Você já extraiu os arquivos anteriormente. Deseja sobrescrever? (s,n)",
     "You have already extracted the files before. Overwrite them? (y,n)"};
inline constexpr Message<> kNoAnswer = {"Sem resposta: nada foi sobrescrito.", "No answer: nothing was overwritten."};
inline constexpr Message<> kRomNotFound = {"Arquivo não encontrado.", "File not found."};
inline constexpr Message<unsigned> kChecksum = AnyLanguage{"checksum: %x"};
inline constexpr Message<unsigned> kEntryOutsideRom =
    {"Entrada %06x da tabela fora da ROM.",
     "Table entry %06x outside the ROM."};
inline constexpr Message<unsigned, unsigned> kBlockOutsideRom =
    {"Bloco da entrada %06x (ponteiro %06x) passa do fim da ROM.",
     "The block of entry %06x (pointer %06x) goes past the end of the ROM."};
inline constexpr Message<std::string> kGraphicsWriteError = {"Erro de escrita de %s", "Error writing %s"};
inline constexpr Message<> kLogWriteError = {"Erro de escrita.", "Write error."};
// Graphics files whose content is neither what was extracted nor what the ROM holds, named
// before the overwrite question and kept aside before they are overwritten.
inline constexpr Message<std::string> kEditNotInRom =
    {"1 gráfico tem edições que não estão na ROM: %s",
     "1 graphic has edits that are not in the ROM: %s"};
inline constexpr Message<size_t, std::string> kEditsNotInRom =
    {"%zu gráficos têm edições que não estão na ROM: %s",
     "%zu graphics have edits that are not in the ROM: %s"};
inline constexpr Message<std::string> kEditsKept = {"Edições guardadas em %s", "Edits kept in %s"};
inline constexpr Message<std::string> kEditsNotKept =
    {"Não foi possível guardar as edições em %s: nada foi sobrescrito.",
     "The edits could not be kept in %s: nothing was overwritten."};
inline constexpr Message<size_t, std::string> kExtracted =
    {"%zu gráficos em %s; log.txt gravado.",
     "%zu graphics in %s; log.txt written."};
// Where the extraction would write: an output that is the ROM by another name, or no file.
inline constexpr Message<std::string, std::string> kOutputIsTheRom =
    {"%s é a própria ROM [%s]: a extração não a sobrescreve; tire esse arquivo (ou link) dali, ou extraia em outra pasta.",
     "%s is the ROM itself [%s]: the extraction does not overwrite it; move that file (or link) away, or extract in another folder."};
inline constexpr Message<std::string, std::string> kOutputIsAnotherOutput =
    {"%s é o mesmo arquivo que %s (um link): a extração gravaria um por cima do outro; tire o link dali antes.",
     "%s is the same file as %s (a link): the extraction would write one over the other; move the link away first."};
inline constexpr Message<std::string> kOutputNoPlace =
    {"%s não é um arquivo que a extração possa substituir (é uma pasta, um dispositivo ou outra coisa): tire-o dali antes.",
     "%s is not a file the extraction can replace (it is a folder, a device or something else): move it away first."};

// The options: each one's words in the usage line, and what it does in the -h text.
inline constexpr Message<> kRomWords = AnyLanguage{"-i <rom>"};
inline constexpr Message<> kRomHelp =
    {"a ROM a extrair (também basta o caminho dela, como ao soltá-la no programa)",
     "the ROM to extract (its path alone will also do, as when it is dropped on the program)"};

// A run started alone (a double click) that did not succeed: what to do instead, before the pause.
inline constexpr Message<> kStartedAlone =
    {"Arraste a ROM para cima do descompressor.exe, ou abra um prompt nesta pasta (veja o LEIAME).",
     "Drop the ROM on descompressor.exe, or open a prompt in this folder (see the README)."};

// No record of the clean ROM, and a copy kept beside the image that is not it: the copy is recorded.
inline constexpr Message<std::string, std::string> kCleanRomFromKeptCopy =
    {"Sem registro da ROM limpa: fica registrada como limpa a cópia [%s], guardada ao lado de [%s].",
     "No record of the clean ROM: the copy [%s], kept beside [%s], is recorded as clean."};

}  // namespace descompressor_messages
