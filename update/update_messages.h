// The texts that the update library gives as reasons, shown by each program that writes the
// game's image as its own (UTF-8; printed in the console's encoding).
#pragma once

#include <string>

#include "fixed_text.h"
#include "layout.h"
#include "message.h"
#include "patch.h"

namespace update_messages {

inline constexpr Message<std::string> kRomNotFound = {"Rom [%s] não encontrada.", "ROM [%s] not found.", Ending::none};
inline constexpr Message<std::string> kCommitUnfinished =
    {"Uma execução interrompida deixou [%s] sem o patch dela, e não foi possível pô-lo no lugar: veja se a pasta aceita arquivos.",
     "An interrupted run left [%s] without its patch, and the patch could not be put in place: check that the folder takes files."};
inline constexpr Message<std::string> kPatchBusy =
    {"O patch [%s] está sendo gravado por outro processo: espere ele terminar e rode de novo.",
     "The patch [%s] is being written by another process: wait for it to finish and run again."};
inline constexpr Message<std::string> kCannotWrite =
    {"Não é possível gravar [%s]: veja se a pasta existe e aceita arquivos.",
     "[%s] cannot be written: check that the folder exists and takes files."};
inline constexpr Message<> kWriteError = {"Erro de escrita.", "Write error."};
inline constexpr FixedText kIpsOutOfReachText =
    joinedText({"Um patch IPS não alcança os bytes além de ", decimalText(kIpsReach >> 20).view(), " MiB: use um patch .bps."});
inline constexpr FixedText kIpsOutOfReachTextEnglish =
    joinedText({"An IPS patch does not reach the bytes past ", decimalText(kIpsReach >> 20).view(), " MiB: use a .bps patch."});
inline constexpr Message<> kIpsOutOfReach = {kIpsOutOfReachText.c_str(), kIpsOutOfReachTextEnglish.c_str()};
inline constexpr Message<std::string> kPatchWriteError =
    {"Erro de escrita do patch [%s].",
     "Error writing the patch [%s]."};
inline constexpr Message<std::string> kPatchSourceUnreadable =
    {"A ROM do patch [%s] (-a) não foi encontrada ou não pode ser lida: dê com -a o caminho de uma ROM que exista.",
     "The patch's ROM [%s] (-a) was not found or cannot be read: give with -a the path of a ROM that exists."};
inline constexpr Message<std::string> kCleanCopyFailed =
    {"Não foi possível guardar a cópia da ROM limpa em [%s]: nada foi gravado.",
     "The copy of the clean ROM could not be kept in [%s]: nothing was written."};

inline constexpr Message<std::string> kCleanCopyKept = {"Cópia da ROM limpa: %s", "Copy of the clean ROM: %s"};
// In place, a patch applies to the image as read, which the run overwrites: it is kept for the patch.
inline constexpr Message<std::string> kPatchSourceCopyKept =
    {"Cópia da ROM a que o patch se aplica: %s",
     "Copy of the ROM the patch applies to: %s"};
inline constexpr Message<std::string, std::string> kCleanRomMissing =
    {"Atenção: a ROM limpa [%s] não foi encontrada ou mudou; o patch aplica-se a [%s].",
     "Warning: the clean ROM [%s] was not found or changed; the patch applies to [%s]."};
// Without a record of the clean ROM: the copy kept beside the log's ROM, or the log's ROM itself.
inline constexpr Message<std::string, std::string> kPatchFromKeptCopy =
    {"Sem registro da ROM limpa: o patch aplica-se a [%s], a cópia guardada ao lado de [%s].",
     "No record of the clean ROM: the patch applies to [%s], the copy kept beside [%s]."};
inline constexpr Message<std::string> kPatchMaybeNotClean =
    {"Atenção: sem registro da ROM limpa nem cópia dela, o patch aplica-se a [%s], que pode não ser a ROM limpa; "
     "se não for, dê a ROM limpa com -a.",
     "Warning: with no record of the clean ROM nor a copy of it, the patch applies to [%s], which may not be the clean ROM; if it is not, give the clean ROM with -a."};
inline constexpr Message<std::string> kPatchFromUnconfirmed =
    {"Atenção: a ROM limpa do registro foi tomada quando a pasta tinha perdido o registro; o patch aplica-se a [%s], "
     "que pode não ser a ROM limpa; se não for, dê a ROM limpa com -a.",
     "Warning: the record's clean ROM was taken when the folder had lost its record; the patch applies to [%s], which may not be the clean ROM; if it is not, give the clean ROM with -a."};
// The patch, the file it applies to and the CRC-32 a patcher checks it by (of the ROM data for
// BPS, of the whole file for IPS).
inline constexpr Message<std::string, std::string, unsigned> kPatchWrittenFor =
    {"Patch gravado: %s (aplica-se a %s, CRC32 %08x)",
     "Patch written: %s (applies to %s, CRC32 %08x)"};
inline constexpr Message<std::string> kImageWritten = {"ROM gravada: %s", "ROM written: %s"};
inline constexpr Message<std::string> kRomUpdated = {"ROM atualizada: %s", "ROM updated: %s"};
// A journal beside the image that names files no commit of this image writes: acted on never.
inline constexpr Message<std::string> kJournalIgnored =
    {"Atenção: [%s] não é o registro de uma gravação desta ROM e do patch dela; foi deixado como está (apague-o se não for seu).",
     "Warning: [%s] is not the journal of a write of this ROM and its patch; it was left as it is (delete it if it is not yours)."};
// A run killed between putting the image and its patch in place, finished by the next run on the image.
inline constexpr Message<std::string, std::string> kCommitCompleted =
    {"Atenção: uma execução interrompida depois de gravar [%s] foi concluída: o patch [%s] também está no lugar.",
     "Warning: a run interrupted after writing [%s] was finished: the patch [%s] is in place too."};
inline constexpr Message<std::string, std::string> kCommitFoundDone =
    {"Atenção: uma execução interrompida depois de gravar [%s] já tinha posto o patch [%s] no lugar; só restos dela foram removidos.",
     "Warning: a run interrupted after writing [%s] had already put the patch [%s] in place; only its leftovers were removed."};
inline constexpr FixedText kIpsHeadersDifferText =
    joinedText({"Um patch IPS vale para os arquivos como são, e só um de [%s] e [%s] tem o cabeçalho de copiadora (",
                decimalText(kCopierHeaderSize).view(), " bytes): use um patch .bps, que o deixa de fora."});
inline constexpr FixedText kIpsHeadersDifferTextEnglish =
    joinedText({"An IPS patch holds for the files as they are, and only one of [%s] and [%s] has the copier header (",
                decimalText(kCopierHeaderSize).view(), " bytes): use a .bps patch, which leaves it out."});
inline constexpr Message<std::string, std::string> kIpsHeadersDiffer =
    {kIpsHeadersDifferText.c_str(),
     kIpsHeadersDifferTextEnglish.c_str()};

}  // namespace update_messages
