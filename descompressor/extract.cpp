#include "extract.h"

#include <cstring>
#include <filesystem>
#include <fstream>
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
constexpr Option kOptions[] = {
    {"-i", 1, "-i <rom>", true},  // any argument that begins with -i
};
// The program's name, -i and the path: nothing else.
constexpr size_t kArgumentCount = 3;

int extract(std::span<const std::string> args, std::istream& in, std::ostream& out)
{
    Rom rom;
    beginProgram(out, kBanner);

    const std::string usage = usageText(kProgram, kOptions);
    const Result<Arguments> arguments = parseArguments(kOptions, args);
    if (printUsageIfAsked(arguments, usage, out)) return arguments.ok() ? 0 : 1;
    const std::vector<std::string>* romPath = arguments->last("-i");
    if (args.size() != kArgumentCount || romPath == nullptr) {
        printLine(out, kUsageText, usage);
        return 1;
    }

    std::error_code error;
    if (std::filesystem::is_directory(kGraphicsDirectory, error)) {
        printLine(out, kOverwriteQuestion);
        out.flush();
        if (in.get() == 'n') return 1;
    }

    rom.setPath(romPath->front());
    if (rom.load(out) != 0) {
        printLine(out, kRomNotFound);
        return 1;
    }
    if (std::memcmp(rom.title, kExpectedTitle, kTitleLength + 1) != 0) {
        print(out, kWrongGame, std::string(rom.title));
        return 1;
    }
    print(out, kChecksum, rom.checksum);

    std::ofstream log(kLogFileName, std::ios::trunc);
    if (!log.is_open()) {
        printLine(out, kLogWriteError);
        return 1;
    }
    log << formatLogHead(romPath->front(), kTableEntries);

    std::vector<uint8_t> block;
    for (uint32_t index = 0; index < kTableEntries; ++index) {
        const uint32_t entryAddress = tableEntryAddress(index);
        rom.seek(entryAddress, ADDR_LOROM);
        if (rom.bytesLeft() < kTableEntrySize) {
            print(out, kEntryOutsideRom, entryAddress);
            return 1;
        }
        const uint32_t pointer = rom.readLong();
        const auto declaredSize = static_cast<uint16_t>(rom.readWord());

        block.assign(size_t{declaredSize} + kDecodeSlack, 0);
        rom.seek(pointer, ADDR_LOROM);
        const DecodeResult decoded = decompressBlock(rom, declaredSize, block);
        if (decoded.truncated) {
            print(out, kBlockOutsideRom, entryAddress, pointer);
            return 1;
        }

        std::filesystem::create_directory(kGraphicsDirectory, error);
        const std::filesystem::path filePath = graphicsFilePath(graphicsFileName(entryAddress));
        if (!writeWholeFile(filePath, std::span(block).first(decoded.producedLength))) {
            print(out, kGraphicsWriteError, filePath.string());
            return 1;
        }

        log << formatLogEntry(entryAddress, pointer, decoded.blockLength) << '\n';
        if (!log) {
            printLine(out, kLogWriteError);
            return 1;
        }
    }

    log.close();
    if (log.fail()) {
        printLine(out, kLogWriteError);
        return 1;
    }
    return 0;
}

}  // namespace

int runDescompressor(std::span<const std::string> args, std::istream& in, std::ostream& out)
{
    return runReportingMemory(out, [&] { return extract(args, in, out); });
}
