#include "texto_command_line.h"

#include <charconv>
#include <ostream>

#include "console.h"
#include "file_io.h"
#include "hex.h"
#include "image_update.h"
#include "options.h"
#include "script_file.h"
#include "texto_messages.h"

namespace {

using namespace texto_messages;

constexpr std::string_view kProgram = "texto";

Status setPointers(TextOptions& options, std::span<const std::string> values)
{
    options.pointerTable = parseHex32(values[0]);
    if (!options.pointerTable || *options.pointerTable > 0xFFFFFF) return Failure(kBadNumber, values[0]);
    size_t count = 0;
    const std::string& text = values[1];
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || count == 0 || count > kMaxPointers)
        return Failure(kBadNumber, text);
    options.pointerCount = count;
    return {};
}

Status setRegion(TextOptions& options, std::span<const std::string> values)
{
    options.regionBase = parseHex32(values[0]);
    if (!options.regionBase) return Failure(kBadNumber, values[0]);
    options.regionSize = parseHex32(values[1]);
    if (!options.regionSize || *options.regionSize == 0) return Failure(kBadNumber, values[1]);
    return {};
}

constexpr auto kOptions = bindOptions<TextOptions>({
    {{"-d", 1, {"[-d ROM]", "[-d ROM]"}, false, {"extrai o texto da ROM para o roteiro", "dumps the ROM's text into the script"}},
     setText<TextOptions, &TextOptions::dumpRom>},
    {{"-t", 1, {"[-t TABELA.tbl]", "[-t TABLE.tbl]"}, false, {"a tabela: que bytes são que letras", "the table: which bytes are which letters"}},
     setText<TextOptions, &TextOptions::table>},
    {{"-p", 2, {"[-p ENDERECO QUANTOS]", "[-p ADDRESS COUNT]"}, false,
      {"a tabela de ponteiros: endereço no barramento (hexadecimal) e quantos ponteiros",
       "the pointer table: address on the bus (hexadecimal) and how many pointers"}},
     setPointers},
    {{"-3", 0, {"[-3]", "[-3]"}, false,
      {"ponteiros de 24 bits (padrão: 16 bits, o texto no banco da tabela)", "24-bit pointers (default: 16 bits, the text in the table's bank)"}},
     setFlag<TextOptions, &TextOptions::longPointers>},
    {{"-o", 1, {"[-o ROTEIRO]", "[-o SCRIPT]"}, false, {"o roteiro gravado (padrão roteiro.txt)", "the script written (default roteiro.txt)"}},
     setText<TextOptions, &TextOptions::scriptOut>},
    {{"-i", 1, {"[-i ROTEIRO]", "[-i SCRIPT]"}, false,
      {"insere o roteiro editado na ROM de que ele foi extraído", "inserts the edited script into the ROM it was dumped from"}},
     setText<TextOptions, &TextOptions::insertScript>},
    {{"-r", 2, {"[-r <base> <tamanho>]", "[-r <base> <size>]"}, false,
      {"a região livre para os textos que não cabem onde estavam (hexadecimal)",
       "the free region for the texts that no longer fit where they were (hexadecimal)"}},
     setRegion},
    {{"-s", 1, {"[-s <arquivo>]", "[-s <file>]"}, false,
      {"grava a ROM nova nesse arquivo; a do roteiro só é lida", "writes the new ROM to that file; the script's is only read"}},
     setPath<TextOptions, &TextOptions::saveAs>},
    {{"-b", 1, {"[-b <patch.bps|patch.ips>]", "[-b <patch.bps|patch.ips>]"}, false,
      {"grava também um patch BPS ou IPS da ROM limpa para a gravada", "also writes a BPS or IPS patch from the clean ROM to the one written"}},
     setPath<TextOptions, &TextOptions::patchPath>},
    {{"-a", 1, {"[-a <rom>]", "[-a <rom>]"}, false,
      {"insere nessa ROM, mesmo que não seja a do roteiro (como a mesma ROM já mudada)",
       "inserts into that ROM, even if it is not the script's (as the same ROM changed since)"}},
     setPath<TextOptions, &TextOptions::otherRom>},
});

}  // namespace

std::optional<int> readCommandLine(std::span<const std::string> args, std::ostream& out, TextOptions& options)
{
    const std::string usage = usageLine(kProgram, kOptions.options);
    const Result<Arguments> arguments = parseArguments(kOptions.options, args);
    if (const std::optional<int> status = beginRun(out, kBanner, arguments, kOptions.options, usage)) return *status;
    auto refuse = [&](const Failure& why) {
        print(out, why);
        print(out, kUsage, usage);
        return 1;
    };
    // A file given alone (a ROM or a script dropped on the program): which option takes it.
    if (!arguments->operands.empty()) return refuse(Failure(kOperandNotTaken, arguments->operands.front()));
    if (Status applied = applyOptions(*arguments, kOptions, options); !applied.ok()) return refuse(applied.failure());
    if (options.dumpRom.has_value() == options.insertScript.has_value()) return refuse(Failure(kOneMode));
    if (options.patchPath && !patchFormatOf(*options.patchPath)) return refuse(Failure(kBadPatchName, utf8FromPath(*options.patchPath)));
    if (options.dumpRom && (!options.table || !options.pointerTable)) return refuse(Failure(kDumpNeeds));
    return std::nullopt;
}
