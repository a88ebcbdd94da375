// Every text that texto prints, in one place (UTF-8; printed in the console's encoding).
#pragma once

#include <cstddef>
#include <string>

#include "message.h"
#include "script_messages.h"

namespace texto_messages {

// The reasons the script library gives, shown by texto as its own.
using namespace script_messages;

inline constexpr Message<> kBanner = "Texto v1.0";
inline constexpr Message<> kOneMode = "Use -d ROM para extrair o texto.";
inline constexpr Message<> kDumpNeeds = "-d precisa de -t TABELA e de -p ENDERECO QUANTOS.";
inline constexpr Message<std::string> kBadNumber = "valor [%s] inválido: use hexadecimal para endereços e tamanhos";
// The script, how many strings and how many pointers.
inline constexpr Message<std::string, size_t, size_t> kScriptWritten = "Roteiro gravado: %s (%zu ponteiros, %zu textos)";
inline constexpr Message<std::string> kScriptUnchanged = "Sem mudança: %s";
inline constexpr Message<std::string> kScriptExists =
    "%s já existe e tem outro texto: dê outro nome com -o (ou apague-o, se as edições dele não valem mais)";
inline constexpr Message<std::string> kScriptWriteFailed = "Erro de escrita do roteiro [%s].";
inline constexpr Message<std::string> kRomNotFound = "Rom [%s] não encontrada ou ilegível.";

// A run started alone (a double click) that did not succeed: what to do instead, before the pause.
inline constexpr Message<> kStartedAlone = "Abra um prompt na pasta da ROM e rode o texto lá (veja o LEIAME).";

}  // namespace texto_messages
