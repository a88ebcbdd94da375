// The texts that the update library gives as reasons, shown by each program that writes the
// game's image as its own (UTF-8; printed in the console's encoding).
#pragma once

#include <string>

#include "fixed_text.h"
#include "message.h"
#include "patch.h"

namespace update_messages {

inline constexpr Message<std::string> kRomNotFound = {"Rom [%s] não encontrada.", Ending::none};
inline constexpr Message<std::string> kCommitUnfinished =
    "Uma execução interrompida deixou [%s] sem o patch dela, e não foi possível pô-lo no lugar: veja se a pasta aceita arquivos.";
inline constexpr Message<std::string> kPatchBusy = "O patch [%s] está sendo gravado por outro processo.";
inline constexpr Message<std::string> kCannotWrite = "Não é possível gravar [%s]: veja se a pasta existe e aceita arquivos.";
inline constexpr Message<> kWriteError = "Erro de escrita.";
inline constexpr FixedText kIpsOutOfReachText =
    joinedText({"Um patch IPS não alcança os bytes além de ", decimalText(kIpsReach >> 20).view(), " MiB: use um patch .bps."});
inline constexpr Message<> kIpsOutOfReach = kIpsOutOfReachText.c_str();
inline constexpr Message<std::string> kPatchWriteError = "Erro de escrita do patch [%s].";
inline constexpr Message<std::string> kPatchSourceUnreadable = "A ROM do patch [%s] (-a) não foi encontrada ou não pode ser lida.";
inline constexpr Message<std::string> kCleanCopyFailed =
    "Não foi possível guardar a cópia da ROM limpa em [%s]: nada foi gravado.";

}  // namespace update_messages
