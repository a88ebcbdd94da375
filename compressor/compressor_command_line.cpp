/*
 * Turns compressor's arguments into InsertOptions, or into an exit status with its messages
 * printed. parseArguments splits the words by the kOptions table, optionsFrom applies the setter
 * bound to each option and then checks the rules that span several of them, and readCommandLine
 * prints refusals. The same table yields the usage line, so an option is added in one place.
 */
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
    // The two indexes rely on the 2 in the -p row of kOptions. Both values are parsed before the
    // region is set, and a bad base is reported ahead of a bad size.
    const std::optional<uint32_t> base = parseHex32(values[0]);
    const std::optional<uint32_t> size = parseHex32(values[1]);
    if (!base) return Failure(kBadRegionValue, values[0]);
    if (!size) return Failure(kBadRegionValue, values[1]);
    options.region = {*base, *size};
    return {};
}

constexpr auto kOptions = bindOptions<InsertOptions>({
    // any argument that begins with -p
    {{"-p", 2, kRegionWords, true, kRegionHelp}, setRegion},
    {{"-o", 0, kOptimalWords, false, kOptimalHelp}, setFlag<InsertOptions, &InsertOptions::optimal>},
    {{"-c", 0, kChecksumWords, false, kChecksumHelp}, setFlag<InsertOptions, &InsertOptions::fixChecksum>},
    {{"-s", 1, kSaveAsWords, false, kSaveAsHelp}, setPath<InsertOptions, &InsertOptions::saveAs>},
    {{"-b", 1, kPatchWords, false, kPatchHelp}, setPath<InsertOptions, &InsertOptions::patchPath>},  // its ending is checked once the last -b is known
    {{"-a", 1, kPatchSourceWords, false, kPatchSourceHelp}, setPath<InsertOptions, &InsertOptions::patchSource>},
    {{"-e", 0, kOnlyEditedWords, false, kOnlyEditedHelp}, setFlag<InsertOptions, &InsertOptions::onlyEdited>},
    {{"-n", 0, kSimulateWords, false, kSimulateHelp}, setFlag<InsertOptions, &InsertOptions::simulate>},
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
    // Checked after all options are applied, so -a may come before -b on the command line.
    if (options.patchSource && !options.patchPath) return Failure(kSourceWithoutPatch);
    return options;
}

}  // namespace

std::optional<int> readCommandLine(std::span<const std::string> args, std::ostream& out, InsertOptions& options)
{
    const std::string usage = usageLine(kProgram, kOptions.options);
    const Result<Arguments> arguments = parseArguments(kOptions.options, args);
    // `arguments` is dereferenced from here on, so beginRun has to give a status whenever parsing
    // failed.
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
    // The caller's options are assigned only once everything is accepted; after a refusal they are
    // as they were.
    options = std::move(*read);
    return std::nullopt;
}
