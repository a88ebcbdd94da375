#include "insert.h"

#include <algorithm>
#include <cassert>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "checksum.h"
#include "compress.h"
#include "console.h"
#include "decompress.h"
#include "extraction_log.h"
#include "file_io.h"
#include "graphics_table.h"
#include "hex.h"
#include "layout.h"
#include "messages.h"
#include "options.h"
#include "region.h"
#include "rom.h"

namespace fs = std::filesystem;

namespace {

using namespace compressor_messages;

constexpr std::string_view kProgram = "compressor.exe";
constexpr Option kOptions[] = {
    {"-p", 2, "[-p <base> <tamanho>]", true},  // any argument that begins with -p
    {"-o", 0, "[-o]"},
    {"-c", 0, "[-c]"},
};
constexpr uint32_t kBankBit = 0x800000;
constexpr int kFileUnreadable = 1;
// What the temporary file of an update is named after: "<rom>.compressor-tmp-...".
constexpr std::string_view kTemporaryTag = "compressor-tmp";

struct Options {
    Region region;
    bool optimal = false;      // -o: the shortest blocks the format allows
    bool fixChecksum = false;  // -c: rewrite the internal header's checksum and complement
};

// A whole hexadecimal number of 32 bits, "0x" before it or not; none for anything else.
std::optional<uint32_t> parseHex32(std::string_view text)
{
    size_t at = 0;
    unsigned value = 0;
    if (!readHexNumber(text, at, value) || at != text.size()) return std::nullopt;
    const size_t firstDigit = text.find_first_not_of('0', text.size() > 1 && (text[1] == 'x' || text[1] == 'X') ? 2 : 0);
    if (firstDigit != std::string_view::npos && text.size() - firstDigit > 8) return std::nullopt;
    return value;
}

Result<Options> optionsFrom(const Arguments& arguments)
{
    Options options;
    for (const Arguments::Given& given : arguments.options) {
        if (given.option->name != "-p") continue;
        const std::optional<uint32_t> base = parseHex32(given.values[0]);
        const std::optional<uint32_t> size = parseHex32(given.values[1]);
        if (!base) return Failure(kBadRegionValue, given.values[0]);
        if (!size) return Failure(kBadRegionValue, given.values[1]);
        options.region = {*base, *size};
    }
    options.optimal = arguments.has("-o");
    options.fixChecksum = arguments.has("-c");
    return options;
}

// The image the log names, read whole once it is known to be a regular file of at most
// kMaxRomFileSize bytes that this user may rewrite, and checked to be the game's.
Result<Rom> loadGame(const std::string& romPath, std::ostream& out)
{
    std::error_code error;
    if (!fs::is_regular_file(romPath, error)) return Failure(kRomNotFound, romPath);
    if (fs::file_size(romPath, error) > kMaxRomFileSize) return Failure(kRomTooLarge, romPath);
    Rom rom;
    if (!std::fstream(romPath, std::ios::in | std::ios::out | std::ios::binary).is_open() ||
        !readWholeFile(romPath, rom.image, kMaxRomFileSize))
        return Failure(kRomNotFound, romPath);
    rom.setPath(romPath);
    rom.fileSize = static_cast<int32_t>(rom.image.size());
    rom.hasCopierHeader = hasCopierHeaderForSize(rom.image.size());
    rom.parseHeader(out);
    if (Status game = checkGame(rom); !game.ok()) return game.failure();
    return rom;
}

// The file position of an entry's table entry in the image; kEntryOutsideRom when the image is
// too short to hold it whole.
Result<size_t> entryPosition(const Rom& rom, const LogEntry& entry)
{
    const size_t position = romDataStart(rom.image.size()) + loRomToPc(entry.entryAddress);
    if (position + kTableEntrySize > rom.image.size()) return Failure(kEntryOutsideRom, entry.line, entry.entryAddress);
    return position;
}

struct Packed {
    std::vector<uint8_t> staging;       // the region's new bytes, from its base on
    std::vector<uint32_t> newPointers;  // one per log entry
};

// Compresses every listed file, each of its entry's declared size, into the region and gives
// each entry its new pointer, printing a progress line per block. Nothing outside the program
// is changed here. When the region runs out the rest are still compressed, to say how much
// room they all need.
Result<Packed> pack(const ExtractionLog& log, const Rom& rom, const Options& options, std::ostream& out)
{
    const Region& region = options.region;
    Packed packed;
    std::vector<uint8_t> input;
    std::vector<uint8_t> block;
    std::vector<uint8_t> check;
    std::optional<size_t> ranOut;  // the log entry whose block no longer fit
    uint64_t needed = 0;
    for (size_t i = 0; i < log.entries.size(); ++i) {
        const LogEntry& entry = log.entries[i];
        const std::string filePath = graphicsFilePath(entry.name).string();
        const Result<size_t> position = entryPosition(rom, entry);
        if (!position.ok()) return position.failure();
        if (!readWholeFile(filePath, input)) return Failure(kFileReadError, filePath, kFileUnreadable);
        if (input.empty()) return Failure(kEmptyFile, filePath);
        const uint32_t declared = load16(rom.image, *position + kDeclaredSizeField);
        if (input.size() != declared) return Failure(kLengthMismatch, filePath, input.size(), declared);
        block.resize(std::max(block.size(), maxBlockLength(input.size())));
        const uint32_t length = options.optimal ? compressBlockOptimal(input, block) : compressBlock(input, block);

        // The block must read back as the file before anything reaches the ROM.
        check.assign(input.size() + kDecodeSlack, 0);
        const DecodeResult decoded = decodeBlock(std::span(block).first(length), static_cast<uint32_t>(input.size()), check);
        if (length == 0 || decoded.truncated || decoded.blockLength != length || decoded.producedLength != input.size() ||
            !std::equal(input.begin(), input.end(), check.begin()))
            return Failure(kBlockMismatch, filePath);

        needed += length;
        if (ranOut) continue;
        const auto posBuff = static_cast<uint32_t>(packed.staging.size());
        if (uint64_t{posBuff} + length > region.size) {
            ranOut = i;
            continue;
        }
        packed.newPointers.push_back(pcToLoRom(region.base + posBuff) - kBankBit);
        packed.staging.insert(packed.staging.end(), block.begin(), block.begin() + length);
        const auto next = static_cast<uint32_t>(packed.staging.size());
        print(out, kProgress, pcToLoRom(region.base + next), next);
    }
    if (ranOut) {
        const LogEntry& entry = log.entries[*ranOut];
        return Failure(kRegionFull, entry.entryAddress, graphicsFilePath(entry.name).string(),
                       static_cast<uint32_t>(needed), region.size);
    }
    return packed;
}

// Sets the internal header's checksum and complement for the image as it now stands, and
// returns the checksum. The image is the game's, so it has an internal header.
uint32_t fixChecksum(std::vector<uint8_t>& image)
{
    const std::optional<size_t> header = findInternalHeader(image, hasCopierHeaderForSize(image.size()));
    assert(header);
    // The sum is taken with the fields as a valid pair would leave them: complement FFFF, checksum 0.
    store16(image, *header + kComplementField, 0xFFFF);
    store16(image, *header + kChecksumField, 0x0000);
    const uint16_t checksum = romChecksum(std::span(image).subspan(romDataStart(image.size())));
    store16(image, *header + kComplementField, checksum ^ 0xFFFFu);
    store16(image, *header + kChecksumField, checksum);
    return checksum;
}

// Patches the pointers and the region into the image in memory, growing it where the region
// reaches past its end, and fixes the checksum when asked.
void patch(std::vector<uint8_t>& image, const ExtractionLog& log, const Packed& packed, const Options& options,
           std::ostream& out)
{
    const uint32_t header = romDataStart(image.size());
    for (size_t i = 0; i < log.entries.size(); ++i)
        store24(image, header + loRomToPc(log.entries[i].entryAddress), packed.newPointers[i]);
    growToHold(image, uint64_t{options.region.base} + packed.staging.size());
    std::copy(packed.staging.begin(), packed.staging.end(), image.begin() + header + options.region.base);
    if (options.fixChecksum) print(out, kChecksumFixed, fixChecksum(image));
}

Status insert(const Options& options, std::ostream& out)
{
    if (Status region = checkRegion(options.region); !region.ok()) return region;
    const Result<ExtractionLog> log = readExtractionLog(kLogFileName);
    if (!log.ok()) return log.failure();

    // One run at a time on an image, from reading it to replacing it.
    std::unique_ptr<UpdateLock> lock;
    switch (UpdateLock::acquire(log->romPath, lock)) {
    case UpdateLock::Outcome::locked: break;
    case UpdateLock::Outcome::busy: return Failure(kRomBusy, log->romPath);
    case UpdateLock::Outcome::failed: return Failure(kRomNotFound, log->romPath);
    }
    removeLeftovers(log->romPath, kTemporaryTag);
    Result<Rom> rom = loadGame(log->romPath, out);
    if (!rom.ok()) return rom.failure();

    const Result<Packed> packed = pack(*log, *rom, options, out);
    if (!packed.ok()) return packed.failure();
    if (rom->hasCopierHeader) printLine(out, kRomHasHeader);
    if (log->entries.empty() && !options.fixChecksum) return {};
    patch(rom->image, *log, *packed, options, out);
    if (!writeFileAtomically(log->romPath, rom->image, kTemporaryTag)) return Failure(kWriteError);
    return {};
}

}  // namespace

int runCompressor(std::span<const std::string> args, std::ostream& out)
{
    return runReportingMemory(out, [&] {
        beginProgram(out, kBanner);
        const std::string usage = usageText(kProgram, kOptions);
        const Result<Arguments> arguments = parseArguments(kOptions, args);
        if (printUsageIfAsked(arguments, usage, out)) return arguments.ok() ? 0 : 1;
        if (!arguments->operands.empty()) {  // the program takes options alone
            print(out, kUnknownOption, arguments->operands.front());
            printLine(out, kUsageText, usage);
            return 1;
        }
        const Result<Options> options = optionsFrom(*arguments);
        if (!options.ok()) {
            print(out, options.failure());
            printLine(out, kUsageText, usage);
            return 1;
        }
        const Status status = insert(*options, out);
        if (!status.ok()) {
            print(out, status.failure());
            return 1;
        }
        printLine(out, kSuccess);
        return 0;
    });
}
