#include "compressor_command_line.h"

#include <ostream>

#include "console.h"
#include "file_io.h"
#include "fixed_text.h"
#include "hex.h"
#include "compressor_messages.h"
#include "options.h"

namespace fs = std::filesystem;

namespace {

using namespace compressor_messages;

constexpr std::string_view kProgram = "compressor.exe";

// Each option and what it sets.
Status setRegion(InsertOptions& options, std::span<const std::string> values)
{
    const std::optional<uint32_t> base = parseHex32(values[0]);
    const std::optional<uint32_t> size = parseHex32(values[1]);
    if (!base) return Failure(kBadRegionValue, values[0]);
    if (!size) return Failure(kBadRegionValue, values[1]);
    options.region = {*base, *size};
    return {};
}

constexpr FixedText kRegionHelpPortuguese = joinedText({"a região livre, em hexadecimal (padrão ", hexText(kDefaultRegionBase, 1, true).view(),
                                                         " ", hexText(kDefaultRegionSize, 1, true).view(), ")"});
constexpr FixedText kRegionHelpEnglish = joinedText({"the free region, in hexadecimal (default ", hexText(kDefaultRegionBase, 1, true).view(),
                                                      " ", hexText(kDefaultRegionSize, 1, true).view(), ")"});

constexpr auto kOptions = bindOptions<InsertOptions>({
    // any argument that begins with -p
    {{"-p", 2, {"[-p <base> <tamanho>]", "[-p <base> <size>]"}, true, {kRegionHelpPortuguese.c_str(), kRegionHelpEnglish.c_str()}},
     setRegion},
    {{"-o", 0, {"[-o]", "[-o]"}, false, {"blocos mínimos: mais lento, para quando não cabe", "smallest blocks: slower, for when they do not fit"}},
     setFlag<InsertOptions, &InsertOptions::optimal>},
    {{"-c", 0, {"[-c]", "[-c]"}, false, {"reescreve o checksum do cabeçalho interno", "rewrites the internal header's checksum"}},
     setFlag<InsertOptions, &InsertOptions::fixChecksum>},
    {{"-s", 1, {"[-s <arquivo>]", "[-s <file>]"}, false,
      {"grava a ROM nova nesse arquivo; a do log.txt só é lida", "writes the new ROM to that file; log.txt's is only read"}},
     setPath<InsertOptions, &InsertOptions::saveAs>},
    {{"-b", 1, {"[-b <patch.bps|patch.ips>]", "[-b <patch.bps|patch.ips>]"}, false,
      {"grava também um patch BPS ou IPS da ROM limpa para a gravada", "also writes a BPS or IPS patch from the clean ROM to the one written"}},
     setPath<InsertOptions, &InsertOptions::patchPath>},  // its ending is checked once the last -b is known
    {{"-a", 1, {"[-a <rom>]", "[-a <rom>]"}, false,
      {"a ROM a que o patch de -b se aplica (padrão: a ROM limpa do registro)", "the ROM that -b's patch applies to (default: the record's clean ROM)"}},
     setPath<InsertOptions, &InsertOptions::patchSource>},
    {{"-e", 0, {"[-e]", "[-e]"}, false, {"só os gráficos editados: os outros ficam onde estão", "only the edited graphics: the others stay where they are"}},
     setFlag<InsertOptions, &InsertOptions::onlyEdited>},
    {{"-n", 0, {"[-n]", "[-n]"}, false, {"simula: mostra o plano sem gravar nada", "simulates: shows the plan and writes nothing"}},
     setFlag<InsertOptions, &InsertOptions::simulate>},
});

Result<InsertOptions> optionsFrom(const Arguments& arguments)
{
    InsertOptions options;
    if (Status applied = applyOptions(arguments, kOptions, options); !applied.ok()) return applied.failure();
    if (options.patchPath) {
        const std::optional<PatchFormat> format = patchFormatOf(*options.patchPath);
        if (!format) return Failure(kBadPatchName, utf8FromPath(*options.patchPath));
        options.patchFormat = *format;
    }
    if (options.patchSource && !options.patchPath) return Failure(kSourceWithoutPatch);
    return options;
}

}  // namespace

std::optional<int> readCommandLine(std::span<const std::string> args, std::ostream& out, InsertOptions& options)
{
    const std::string usage = usageLine(kProgram, kOptions.options);
    const Result<Arguments> arguments = parseArguments(kOptions.options, args);
    if (const std::optional<int> status = beginRun(out, kBanner, arguments, kOptions.options, usage)) return *status;
    if (!arguments->operands.empty()) {  // the program takes options alone
        // A ROM given (or dropped on the program) as if it were descompressor: said what to do.
        print(out, kOperandNotTaken, arguments->operands.front());
        print(out, kUsage, usage);
        return 1;
    }
    Result<InsertOptions> read = optionsFrom(*arguments);
    if (!read.ok()) {
        print(out, read.failure());
        print(out, kUsage, usage);
        return 1;
    }
    options = std::move(*read);
    return std::nullopt;
}
