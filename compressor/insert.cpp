#include "insert.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "checksum.h"
#include "compress.h"
#include "console.h"
#include "decompress.h"
#include "extraction_log.h"
#include "file_io.h"
#include "graphics_table.h"
#include "messages.h"
#include "options.h"
#include "rom.h"

namespace {

using namespace compressor_messages;

constexpr std::string_view kProgram = "compressor.exe";
constexpr Option kOptions[] = {
    {"-p", 2, "[-p <base> <tamanho>]", true},  // any argument that begins with -p
    {"-o", 0, "[-o]"},
    {"-c", 0, "[-c]"},
};
constexpr uint32_t kDefaultRegionBase = 0xD0000;
constexpr uint32_t kDefaultRegionSize = 0x6D800;
constexpr uint32_t kBankBit = 0x800000;
constexpr int kFileUnreadable = 1;

struct Region {
    uint32_t base = kDefaultRegionBase;  // ROM-data offset
    uint32_t size = kDefaultRegionSize;
};

struct Options {
    Region region;
    bool optimal = false;      // -o: the shortest blocks the format allows
    bool fixChecksum = false;  // -c: rewrite the internal header's checksum and complement
};

// A hexadecimal value as "%x" reads it (blanks, a sign, a 0x prefix); none leaves `value`.
void scanHex(const std::string& text, uint32_t& value)
{
    char* end = nullptr;
    const unsigned long long number = std::strtoull(text.c_str(), &end, 16);
    if (end != text.c_str()) value = static_cast<uint32_t>(number);
}

Options optionsFrom(const Arguments& arguments)
{
    Options options;
    // Each -p in turn: one whose value holds no number leaves that setting as the one before.
    for (const Arguments::Given& given : arguments.options) {
        if (given.option->name != "-p") continue;
        scanHex(given.values[0], options.region.base);
        scanHex(given.values[1], options.region.size);
    }
    options.optimal = arguments.has("-o");
    options.fixChecksum = arguments.has("-c");
    return options;
}

// Compresses every listed file into `staging` and gives each entry its new pointer, printing
// a progress line per block. Nothing outside the program is changed here.
Status pack(const ExtractionLog& log, const Options& options, std::vector<uint8_t>& staging,
            std::vector<uint32_t>& newPointers, std::ostream& out)
{
    const Region& region = options.region;
    std::vector<uint8_t> input;
    std::vector<uint8_t> block;
    std::vector<uint8_t> check;
    for (const LogEntry& entry : log.entries) {
        const std::string filePath = graphicsFilePath(entry.name).string();
        if (!readWholeFile(filePath, input)) return Failure(kFileReadError, filePath, kFileUnreadable);
        if (input.empty()) return Failure(kEmptyFile, filePath);
        block.resize(std::max(block.size(), maxBlockLength(input.size())));
        const uint32_t length = options.optimal ? compressBlockOptimal(input, block) : compressBlock(input, block);

        // The block must read back as the file before anything reaches the ROM.
        check.assign(input.size() + kDecodeSlack, 0);
        const DecodeResult decoded = decodeBlock(std::span(block).first(length), static_cast<uint32_t>(input.size()), check);
        if (length == 0 || decoded.truncated || decoded.blockLength != length || decoded.producedLength != input.size() ||
            !std::equal(input.begin(), input.end(), check.begin()))
            return Failure(kBlockMismatch, filePath);

        const auto posBuff = static_cast<uint32_t>(staging.size());
        newPointers.push_back(pcToLoRom(region.base + posBuff) - kBankBit);
        if (uint64_t{posBuff} + length > region.size) return Failure(kRegionFull);
        staging.insert(staging.end(), block.begin(), block.begin() + length);
        const auto next = static_cast<uint32_t>(staging.size());
        print(out, kProgress, pcToLoRom(region.base + next), next);
    }
    return {};
}

// Sets the internal header's checksum and complement for the image as it now stands and
// returns the checksum; kNoInternalHeader when the image has none.
Result<uint32_t> fixChecksum(std::vector<uint8_t>& rom, bool hasCopierHeader)
{
    const std::optional<size_t> header = findInternalHeader(rom, hasCopierHeader);
    if (!header) return Failure(kNoInternalHeader);
    // The sum is taken with the fields as a valid pair would leave them: complement FFFF, checksum 0.
    store16(rom, *header + kComplementField, 0xFFFF);
    store16(rom, *header + kChecksumField, 0x0000);
    const uint16_t checksum = romChecksum(std::span(rom).subspan(romDataStart(rom.size())));
    store16(rom, *header + kComplementField, checksum ^ 0xFFFFu);
    store16(rom, *header + kChecksumField, checksum);
    return uint32_t{checksum};
}

// Patches the pointers and the region into the image in memory, then replaces the file.
Status writeRom(const ExtractionLog& log, const Options& options, std::span<const uint8_t> staging,
                std::span<const uint32_t> newPointers, std::ostream& out)
{
    const Region& region = options.region;
    std::vector<uint8_t> rom;
    // The image must be one this user may update in place, as a protected file is not replaced.
    if (!std::fstream(log.romPath, std::ios::in | std::ios::out | std::ios::binary).is_open() ||
        !readWholeFile(log.romPath, rom))
        return Failure(kRomNotFound, log.romPath);
    const bool hasCopierHeader = hasCopierHeaderForSize(rom.size());
    if (hasCopierHeader) printLine(out, kRomHasHeader);
    const uint64_t header = romDataStart(rom.size());
    const uint64_t regionStart = header + region.base;
    const uint64_t regionEnd = regionStart + staging.size();

    for (const LogEntry& entry : log.entries) {
        const uint64_t position = header + loRomToPc(entry.entryAddress);
        if (position + kPointerSize > rom.size()) return Failure(kEntryOutsideRom, entry.line, entry.entryAddress);
        if (position + kPointerSize > regionStart && position < regionEnd)
            return Failure(kRegionOverPointer, region.base, static_cast<uint32_t>(region.base + staging.size() - 1),
                           entry.entryAddress, entry.line);
    }
    if (log.entries.empty() && !options.fixChecksum) return {};

    for (size_t i = 0; i < log.entries.size(); ++i)
        store24(rom, header + loRomToPc(log.entries[i].entryAddress), newPointers[i]);
    // A region past the end of the file grows it, as writing there in place would.
    if (regionEnd > rom.size()) rom.resize(regionEnd, 0);
    std::copy(staging.begin(), staging.end(), rom.begin() + static_cast<std::ptrdiff_t>(regionStart));
    if (options.fixChecksum) {
        const Result<uint32_t> checksum = fixChecksum(rom, hasCopierHeader);
        if (!checksum.ok()) return checksum.failure();
        print(out, kChecksumFixed, *checksum);
    }

    if (!replaceFileAtomically(log.romPath, rom)) return Failure(kWriteError);
    return {};
}

Status insert(const Options& options, std::ostream& out)
{
    const Result<ExtractionLog> log = readExtractionLog(kLogFileName);
    if (!log.ok()) return log.failure();
    std::vector<uint8_t> staging;
    std::vector<uint32_t> newPointers;
    if (Status packed = pack(*log, options, staging, newPointers, out); !packed.ok()) return packed;
    return writeRom(*log, options, staging, newPointers, out);
}

}  // namespace

int runCompressor(std::span<const std::string> args, std::ostream& out)
{
    return runReportingMemory(out, [&] {
        beginProgram(out, kBanner);
        const Result<Arguments> arguments = parseArguments(kOptions, args);
        if (printUsageIfAsked(arguments, usageText(kProgram, kOptions), out)) return arguments.ok() ? 0 : 1;
        const Status status = insert(optionsFrom(*arguments), out);
        if (!status.ok()) {
            print(out, status.failure());
            return 1;
        }
        printLine(out, kSuccess);
        return 0;
    });
}
