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
inline constexpr Message<std::string> kOperandNotTaken =
    "[%s]: o texto recebe cada arquivo por uma opção: a ROM com -d (extrair o texto, com -t e -p) ou o roteiro com -i "
    "(inserir).";
inline constexpr Message<> kOneMode = "Use -d ROM para extrair o texto, ou -i ROTEIRO para inserir (um dos dois).";
inline constexpr Message<std::string> kBadPatchName = "O patch [%s] deve terminar em .bps ou .ips.";
// The script, the ROM it names, the CRC-32 it was dumped with and the ROM's now.
inline constexpr Message<std::string, std::string, unsigned, unsigned, std::string> kScriptOfAnotherRom =
    "%s é da ROM [%s] de CRC32 %08x, e ela agora tem %08x: se é a mesma ROM, mudada depois da extração, dê -a %s";
inline constexpr Message<> kNothingChanged = "Nenhum texto mudou.";
// Changed, kept; then the region (first and last offsets), bytes used and free.
inline constexpr Message<std::string, std::string> kInserted = {"%s, %s", Ending::none};
inline constexpr Counted kChangedTexts = {"1 texto mudado", "%zu textos mudados"};
inline constexpr Counted kKeptTexts = {"1 mantido", "%zu mantidos"};
inline constexpr Message<unsigned, unsigned, size_t, size_t> kRegionUse = {"; região 0x%x-0x%x: %zu bytes usados, %zu livres", Ending::none};
inline constexpr Message<std::string, std::string> kAnotherNameOfTheRom = "[%s] é a ROM [%s] por outro nome: sem -s o texto vai para a ROM";
// The region (first and last offsets), and what it covers.
inline constexpr Message<unsigned, unsigned> kRegionOverBlocks =
    "a região 0x%x-0x%x cobre blocos de gráficos do jogo: escolha espaço livre";
inline constexpr Message<unsigned, unsigned, unsigned, unsigned> kRegionOverCompressor =
    "a região 0x%x-0x%x cobre a região 0x%x-0x%x, onde o compressor põe os gráficos: escolha outra";
inline constexpr Message<unsigned, unsigned> kRegionOutsideRom = "a região 0x%x-0x%x passa do fim da ROM";
inline constexpr Message<> kDumpNeeds = "-d precisa de -t TABELA e de -p ENDERECO QUANTOS.";
inline constexpr Message<std::string> kBadNumber = "valor [%s] inválido: use hexadecimal para endereços e tamanhos";
// The script, how many strings and how many pointers.
inline constexpr Message<std::string, std::string, std::string> kScriptWritten = "Roteiro gravado: %s (%s, %s)";
inline constexpr Counted kPointers = {"1 ponteiro", "%zu ponteiros"};
inline constexpr Counted kTexts = {"1 texto", "%zu textos"};
inline constexpr Message<std::string> kScriptUnchanged = "Sem mudança: %s";
inline constexpr Message<std::string> kScriptExists =
    "%s já existe e tem outro texto: dê outro nome com -o (ou apague-o, se as edições dele não valem mais)";
inline constexpr Message<std::string> kScriptWriteFailed = "Erro de escrita do roteiro [%s].";
inline constexpr Message<std::string> kRomNotFound = "Rom [%s] não encontrada ou ilegível.";

// A run started alone (a double click) that did not succeed: what to do instead, before the pause.
inline constexpr Message<> kStartedAlone = "Abra um prompt na pasta da ROM e rode o texto lá (veja o LEIAME).";

}  // namespace texto_messages
