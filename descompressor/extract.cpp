#include "extract.h"

#include <filesystem>
#include <istream>
#include <optional>
#include <vector>

#include "console.h"
#include "decompress.h"
#include "extraction_log.h"
#include "file_io.h"
#include "graphics_table.h"
#include "messages.h"
#include "options.h"
#include "rom.h"

namespace {

using namespace descompressor_messages;

constexpr std::string_view kProgram = "descompressor.exe";
// What the command line gives: the ROM of -i.
struct Settings {
    std::optional<std::string> rom;
};

Status setRom(Settings& settings, std::span<const std::string> values)
{
    settings.rom = values[0];
    return {};
}

constexpr auto kOptions = bindOptions<Settings>({
    // any argument that begins with -i
    {{"-i", 1, "-i <rom>", true, "a ROM a extrair (também basta o caminho dela, como ao soltá-la no programa)"}, setRom},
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

int extract(std::span<const std::string> args, std::istream& in, std::ostream& out, InterruptScope& interrupts)
{
    const std::string usage = usageLine(kProgram, kOptions.options);
    const Result<Arguments> arguments = parseArguments(kOptions.options, args);
    if (const std::optional<int> status = beginRun(out, kBanner, arguments, kOptions.options, usage)) return *status;
    const std::optional<std::string> romArgument = romPathFrom(*arguments, args.size());
    if (!romArgument) {
        print(out, kUsage, usage);
        return 1;
    }
    const std::string& romPath = *romArgument;
    if (romPath.find_first_of("\r\n") != std::string::npos) {
        print(out, kPathWithLineBreak);
        return 1;
    }

    std::error_code error;
    if (std::filesystem::is_directory(kGraphicsDirectory, error)) {
        print(out, kOverwriteQuestion);
        out.flush();
        const std::optional<char> answer = readAnswer(in);
        if (!answer) print(out, kNoAnswer);
        if (!answer || *answer == 'n' || *answer == 'N') return 1;
    }

    const std::filesystem::path romFile = pathFromUtf8(romPath);
    if (std::filesystem::is_regular_file(romFile, error) && std::filesystem::file_size(romFile, error) > kMaxRomFileSize) {
        print(out, kRomTooLarge, romPath);
        return 1;
    }
    Result<LoadedRom> loaded = readRomImage(romFile, kMaxRomFileSize);
    if (!loaded.ok()) {
        print(out, loaded.failure());
        print(out, kRomNotFound);
        return 1;
    }
    if (!loaded->headerFound) print(out, kInvalidRom);
    Rom& rom = loaded->rom;
    rom.setPath(romPath);
    if (const Status game = checkGame(rom); !game.ok()) {
        print(out, game.failure());
        return 1;
    }
    print(out, kChecksum, rom.checksum);

    // Nothing is written until every block has been read whole.
    const Result<std::vector<Graphic>> graphics = decodeTable(rom);
    Status status = graphics.ok() ? writeExtraction(romPath, *graphics, interrupts) : graphics.status();
    if (!status.ok()) {
        print(out, status.failure());
        return 1;
    }
    return 0;
}

}  // namespace

Result<std::vector<Graphic>> decodeTable(Rom& rom)
{
    std::vector<Graphic> graphics;
    for (uint32_t index = 0; index < kTableEntries; ++index) {
        const uint32_t entryAddress = tableEntryAddress(index);
        rom.seek(entryAddress, ADDR_LOROM);
        if (rom.bytesLeft() < kTableEntrySize) return Failure(kEntryOutsideRom, entryAddress);
        const uint32_t pointer = rom.readLong();
        const auto declaredSize = static_cast<uint16_t>(rom.readWord());

        std::vector<uint8_t> block(size_t{declaredSize} + kDecodeSlack, 0);
        rom.seek(pointer, ADDR_LOROM);
        const DecodeResult decoded = decompressBlock(rom, declaredSize, block);
        if (decoded.truncated) return Failure(kBlockOutsideRom, entryAddress, pointer);
        block.resize(decoded.producedLength);
        graphics.push_back({entryAddress, pointer, decoded.blockLength, std::move(block)});
    }
    return graphics;
}

int runDescompressor(std::span<const std::string> args, std::istream& in, std::ostream& out)
{
    return runReportingMemory(out, [&] {
        // A run stopped by a signal or Ctrl-C ends with status 1, each file old or new.
        InterruptScope interrupts;
        return extract(args, in, out, interrupts);
    });
}
