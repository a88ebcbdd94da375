#include "extract.h"

#include <filesystem>
#include <istream>
#include <optional>
#include <vector>

#include "console.h"
#include "extraction_log.h"
#include "file_io.h"
#include "graphics_table.h"
#include "messages.h"
#include "options.h"
#include "rom.h"
#include "table_decoder.h"

namespace {

using namespace descompressor_messages;

constexpr std::string_view kProgram = "descompressor.exe";
// What the command line gives: the ROM of -i.
struct Settings {
    std::optional<std::string> rom;
};

constexpr auto kOptions = bindOptions<Settings>({
    // any argument that begins with -i
    {{"-i", 1, "-i <rom>", true, "a ROM a extrair (também basta o caminho dela, como ao soltá-la no programa)"}, setText<Settings, &Settings::rom>},
});
// The program's name, -i and the path; or the name and the path alone (a ROM dropped on it).
constexpr size_t kArgumentCount = 3;
constexpr size_t kDroppedArgumentCount = 2;

// The ROM path of "-i ROM" or of a lone operand; none for any other command line.
std::optional<std::string> romPathFrom(const Arguments& arguments, size_t argumentCount)
{
    Settings settings;
    if (!applyOptions(arguments, kOptions, settings).ok()) return std::nullopt;
    if (settings.rom && argumentCount == kArgumentCount) return settings.rom;
    if (argumentCount == kDroppedArgumentCount && arguments.options.empty() && arguments.operands.size() == 1)
        return arguments.operands.front();
    return std::nullopt;
}
// What the temporary file of log.txt is named after.
constexpr std::string_view kTemporaryTag = "descompressor-tmp";

// The first character of the answer after any blanks; none at the end of the input.
std::optional<char> readAnswer(std::istream& in)
{
    for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get())
        if (c != ' ' && c != '\t') return static_cast<char>(c);
    return std::nullopt;
}

// The ROM path of the command line, refused when log.txt could not hold it. Returns the status
// to end with at once, its messages printed, or none: the run goes on.
std::optional<int> readCommandLine(std::span<const std::string> args, std::ostream& out, std::string& romPath)
{
    const std::string usage = usageLine(kProgram, kOptions.options);
    const Result<Arguments> arguments = parseArguments(kOptions.options, args);
    if (const std::optional<int> status = beginRun(out, kBanner, arguments, kOptions.options, usage)) return *status;
    const std::optional<std::string> romArgument = romPathFrom(*arguments, args.size());
    if (!romArgument) {
        print(out, kUsage, usage);
        return 1;
    }
    if (romArgument->find_first_of("\r\n") != std::string::npos) return reportFailure(out, Failure(kPathWithLineBreak));
    romPath = *romArgument;
    return std::nullopt;
}

// Whether the run may write over an earlier extraction: asked only when there is one, and
// refused by "n", "N" or no answer at all.
bool mayWriteOver(std::istream& in, std::ostream& out)
{
    std::error_code error;
    if (!std::filesystem::is_directory(kGraphicsDirectory, error)) return true;
    print(out, kOverwriteQuestion);
    out.flush();
    const std::optional<char> answer = readAnswer(in);
    if (!answer) print(out, kNoAnswer);
    return answer && *answer != 'n' && *answer != 'N';
}

// The image, read whole and checked to be the game's. One that cannot be read is named twice:
// the loader's reason, then kRomNotFound.
Result<Rom> loadGame(const std::string& romPath, std::ostream& out)
{
    const std::filesystem::path romFile = pathFromUtf8(romPath);
    std::error_code error;
    if (std::filesystem::is_regular_file(romFile, error) && std::filesystem::file_size(romFile, error) > kMaxRomFileSize)
        return Failure(kRomTooLarge, romPath);
    Result<LoadedRom> loaded = readRomImage(romFile, kMaxRomFileSize);
    if (!loaded.ok()) {
        print(out, loaded.failure());
        return Failure(kRomNotFound);
    }
    if (!loaded->headerFound) print(out, kInvalidRom);
    Rom& rom = loaded->rom;
    rom.setPath(romPath);
    if (Status game = checkGame(rom); !game.ok()) return game.failure();
    return std::move(rom);
}

// Each graphics file written whole under a temporary name and renamed over the old one, so that
// a run stopped anywhere leaves every file with its old content or its new, never a part; then
// log.txt, renamed last, names the set once all of it is new.
Status writeExtraction(const std::string& romPath, const std::vector<Graphic>& graphics, InterruptScope& interrupts)
{
    std::error_code error;
    std::filesystem::create_directory(kGraphicsDirectory, error);
    std::string log = formatLogHead(romPath, kTableEntries);
    // A killed run's temporaries go first, all of the folder's in one pass.
    removeLeftoversIn(kGraphicsDirectory, kTemporaryTag);
    for (const Graphic& graphic : graphics) {
        const std::filesystem::path filePath = graphicsFilePath(graphicsFileName(graphic.entryAddress));
        PendingFile file(filePath, graphic.bytes, kTemporaryTag, std::nullopt, Durability::renameOnly);
        if (!file.commit()) return Failure(kGraphicsWriteError, filePath.string());
        log += formatLogEntry(graphic.entryAddress, graphic.pointer, graphic.blockLength);
        log += kLogLineEnd;
    }
    const auto* text = reinterpret_cast<const uint8_t*>(log.data());
    // The log's rename is the run's last step: from here a signal lets it end as it will.
    interrupts.letRunFinish();
    if (!writeFileAtomically(kLogFileName, {text, log.size()}, kTemporaryTag)) return Failure(kLogWriteError);
    return {};
}

// The program, in the steps of every one: the command line; the input loaded, the plan (every
// block decoded: nothing is written until all of them were read whole), the writing; and how
// the run ended.
int extract(std::span<const std::string> args, std::istream& in, std::ostream& out, InterruptScope& interrupts)
{
    std::string romPath;
    if (const std::optional<int> status = readCommandLine(args, out, romPath)) return *status;
    if (!mayWriteOver(in, out)) return 1;
    Result<Rom> rom = loadGame(romPath, out);
    if (!rom.ok()) return reportFailure(out, rom.failure());
    print(out, kChecksum, rom->checksum);
    const Result<std::vector<Graphic>> graphics = decodeTable(*rom);
    if (!graphics.ok()) return reportFailure(out, graphics.failure());
    if (Status written = writeExtraction(romPath, *graphics, interrupts); !written.ok()) return reportFailure(out, written.failure());
    return 0;
}

}  // namespace

int runDescompressor(std::span<const std::string> args, std::istream& in, std::ostream& out)
{
    return runReportingMemory(out, [&] {
        // A run stopped by a signal or Ctrl-C ends with status 1, each file old or new.
        InterruptScope interrupts;
        return extract(args, in, out, interrupts);
    });
}
