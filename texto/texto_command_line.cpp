/*
 * Turns texto's arguments into a TextOptions and decides whether the run goes on or ends with a
 * status. kOptions ties each switch to a setter; readCommandLine parses the arguments, lets the
 * setters fill the options, then checks the combinations that no single setter can judge. Those
 * checks read the filled options, so they must follow applyOptions.
 */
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

// The address is hexadecimal and must fit in 24 bits, the count is decimal, from 1 to
// kMaxPointers: `-p 8D8000 12` is address 0x8D8000 and twelve pointers.
Status setPointers(TextOptions& options, std::span<const std::string> values)
{
    options.pointerTable = parseHex32(values[0]);
    if (!options.pointerTable || *options.pointerTable > 0xFFFFFF) return Failure(kBadNumber, values[0]);
    size_t count = 0;
    const std::string& text = values[1];
    // from_chars stops without an error at the first character that is no digit, so `end` must
    // also reach the end of the text: `12x` gives 12, leaves `x` and is refused.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || count == 0 || count > kMaxPointers)
        return Failure(kBadNumber, text);
    options.pointerCount = count;
    return {};
}

// A base of 0 is valid, but a size of 0 is refused, as an empty region has no last offset.
Status setRegion(TextOptions& options, std::span<const std::string> values)
{
    options.regionBase = parseHex32(values[0]);
    if (!options.regionBase) return Failure(kBadNumber, values[0]);
    options.regionSize = parseHex32(values[1]);
    if (!options.regionSize || *options.regionSize == 0) return Failure(kBadNumber, values[1]);
    return {};
}

// The number after each switch is how many values it takes. setPointers and setRegion index
// values[1], so theirs must stay 2.
constexpr auto kOptions = bindOptions<TextOptions>({
    {{"-d", 1, kDumpWords, false, kDumpHelp}, setText<TextOptions, &TextOptions::dumpRom>},
    {{"-t", 1, kTableWords, false, kTableHelp}, setText<TextOptions, &TextOptions::table>},
    {{"-p", 2, kPointersWords, false, kPointersHelp}, setPointers},
    {{"-3", 0, kLongPointersWords, false, kLongPointersHelp}, setFlag<TextOptions, &TextOptions::longPointers>},
    {{"-o", 1, kScriptOutWords, false, kScriptOutHelp}, setText<TextOptions, &TextOptions::scriptOut>},
    {{"-i", 1, kInsertWords, false, kInsertHelp}, setText<TextOptions, &TextOptions::insertScript>},
    {{"-r", 2, kRegionWords, false, kRegionHelp}, setRegion},
    {{"-s", 1, kSaveAsWords, false, kSaveAsHelp}, setPath<TextOptions, &TextOptions::saveAs>},
    {{"-b", 1, kPatchWords, false, kPatchHelp}, setPath<TextOptions, &TextOptions::patchPath>},
    {{"-a", 1, kOtherRomWords, false, kOtherRomHelp}, setPath<TextOptions, &TextOptions::otherRom>},
});

}  // namespace

std::optional<int> readCommandLine(std::span<const std::string> args, std::ostream& out, TextOptions& options)
{
    const std::string usage = usageLine(kProgram, kOptions.options);
    const Result<Arguments> arguments = parseArguments(kOptions.options, args);
    // A failed parse has to end here, since the lines below dereference `arguments`.
    if (const std::optional<int> status = beginRun(out, kBanner, arguments, kOptions.options, usage)) return *status;
    auto refuse = [&](const Failure& why) {
        print(out, why);
        print(out, kUsage, usage);
        return 1;
    };
    // A file given alone (a ROM or a script dropped on the program): which option takes it.
    if (!arguments->operands.empty()) return refuse(Failure(kOperandNotTaken, arguments->operands.front()));
    if (Status applied = applyOptions(*arguments, kOptions, options); !applied.ok()) return refuse(applied.failure());
    // Equal means both modes were given or neither was; one message answers both cases.
    if (options.dumpRom.has_value() == options.insertScript.has_value()) return refuse(Failure(kOneMode));
    if (options.patchPath && !patchFormatOf(*options.patchPath)) return refuse(Failure(kBadPatchName, utf8FromPath(*options.patchPath)));
    // setPointers stores the count along with the address or fails, so testing the address covers
    // both.
    if (options.dumpRom && (!options.table || !options.pointerTable)) return refuse(Failure(kDumpNeeds));
    return std::nullopt;
}
