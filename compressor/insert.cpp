#include "insert.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "compress.h"
#include "descompressor/decompress.h"
#include "descompressor/graphics_table.h"
#include "extraction_log.h"
#include "romlib/checksum.h"
#include "romlib/console.h"
#include "romlib/file_io.h"
#include "romlib/rom.h"

namespace {

constexpr std::string_view kBanner = "Compressor v1.0";
constexpr std::string_view kUsage = "Uso:\ncompressor.exe [-p <base> <tamanho>] [-o] [-c]\n";
constexpr std::string_view kFileReadError = "Erro de leitura de [%s]\n";
constexpr std::string_view kCompressionError = "Erro de compressão: %d\n";
constexpr std::string_view kEmptyFile = "Arquivo vazio: [%s]\n";
constexpr std::string_view kBlockMismatch = "O bloco comprimido de [%s] não reproduz o arquivo.\n";
constexpr std::string_view kRegionFull = "Compressão insuficiente.";
constexpr std::string_view kProgress = "posBuff: %06x [%06x]\n";
constexpr std::string_view kRomNotFound = "Rom [%s] não encontrada.";
constexpr std::string_view kRomHasHeader = "Rom com Header";
constexpr std::string_view kEntryOutsideRom = "log.txt, linha %d: a entrada %06x fica fora da ROM.\n";
constexpr std::string_view kRegionOverPointer =
    "A região %06x-%06x cobre o ponteiro da entrada %06x (log.txt, linha %d).\n";
constexpr std::string_view kNoInternalHeader = "Cabeçalho interno não encontrado: o checksum não pode ser corrigido.";
constexpr std::string_view kChecksumFixed = "checksum: %04x\n";
constexpr std::string_view kWriteError = "Erro de escrita.";
constexpr std::string_view kSuccess = "Arquivos comprimidos com sucesso!";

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

// "-p BASE SIZE" (the last one winning), "-o" and "-c"; false when a "-p" lacks its two values.
bool parseArguments(std::span<const std::string> args, Options& options)
{
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "-o") options.optimal = true;
        if (args[i] == "-c") options.fixChecksum = true;
        if (args[i].rfind("-p", 0) != 0) continue;
        if (i + 2 >= args.size()) return false;
        scanHex(args[i + 1], options.region.base);
        scanHex(args[i + 2], options.region.size);
    }
    return true;
}

// Compresses every listed file into `staging` and gives each entry its new pointer.
// Returns 0, or 1 after a message; nothing outside the program is changed here.
int pack(ExtractionLog& log, const Options& options, std::vector<uint8_t>& staging, std::ostream& out)
{
    const Region& region = options.region;
    std::vector<uint8_t> input;
    std::vector<uint8_t> block;
    std::vector<uint8_t> check;
    for (LogEntry& entry : log.entries) {
        const std::string filePath = graphicsFilePath(entry.name);
        if (!readWholeFile(filePath, input)) {
            print(out, kFileReadError, filePath.c_str());
            print(out, kCompressionError, kFileUnreadable);
            return 1;
        }
        if (input.empty()) {
            print(out, kEmptyFile, filePath.c_str());
            return 1;
        }
        block.resize(std::max(block.size(), maxBlockLength(input.size())));
        const uint32_t length = options.optimal ? compressBlockOptimal(input, block) : compressBlock(input, block);

        // The block must read back as the file before anything reaches the ROM.
        check.assign(input.size() + kDecodeSlack, 0);
        const DecodeResult decoded = decodeBlock(std::span(block).first(length), static_cast<uint32_t>(input.size()), check);
        if (length == 0 || decoded.truncated || decoded.blockLength != length || decoded.producedLength != input.size() ||
            !std::equal(input.begin(), input.end(), check.begin())) {
            print(out, kBlockMismatch, filePath.c_str());
            return 1;
        }

        const auto posBuff = static_cast<uint32_t>(staging.size());
        entry.newPointer = pcToLoRom(region.base + posBuff) - kBankBit;
        if (uint64_t{posBuff} + length > region.size) {
            printLine(out, kRegionFull);
            return 1;
        }
        staging.insert(staging.end(), block.begin(), block.begin() + length);
        const auto next = static_cast<uint32_t>(staging.size());
        print(out, kProgress, static_cast<unsigned>(pcToLoRom(region.base + next)), static_cast<unsigned>(next));
    }
    return 0;
}

// Sets the internal header's checksum and complement for the image as it now stands.
// Returns false when the image has no internal header.
bool fixChecksum(std::vector<uint8_t>& rom, bool hasCopierHeader, std::ostream& out)
{
    const std::optional<size_t> header = findInternalHeader(rom, hasCopierHeader);
    if (!header) return false;
    auto put16 = [&](size_t position, uint16_t value) {
        rom[position] = static_cast<uint8_t>(value);
        rom[position + 1] = static_cast<uint8_t>(value >> 8);
    };
    // The sum is taken with the fields as a valid pair would leave them: complement FFFF, checksum 0.
    put16(*header + kComplementField, 0xFFFF);
    put16(*header + kChecksumField, 0x0000);
    const uint16_t checksum = romChecksum(std::span(rom).subspan(hasCopierHeader ? kCopierHeaderSize : 0));
    put16(*header + kComplementField, static_cast<uint16_t>(checksum ^ 0xFFFF));
    put16(*header + kChecksumField, checksum);
    print(out, kChecksumFixed, static_cast<unsigned>(checksum));
    return true;
}

// Patches the pointers and the region into the image in memory, then replaces the file.
int writeRom(const ExtractionLog& log, const Options& options, std::span<const uint8_t> staging, std::ostream& out)
{
    const Region& region = options.region;
    std::vector<uint8_t> rom;
    // The image must be one this user may update in place, as a protected file is not replaced.
    if (!std::fstream(log.romPath, std::ios::in | std::ios::out | std::ios::binary).is_open() ||
        !readWholeFile(log.romPath, rom)) {
        print(out, kRomNotFound, log.romPath.c_str());
        return 1;
    }
    const bool hasCopierHeader = (rom.size() & (kRomSizeUnit - 1)) != 0;
    if (hasCopierHeader) printLine(out, kRomHasHeader);
    const uint64_t header = hasCopierHeader ? kCopierHeaderSize : 0;
    const uint64_t regionStart = header + region.base;
    const uint64_t regionEnd = regionStart + staging.size();

    for (const LogEntry& entry : log.entries) {
        const uint64_t position = header + loRomToPc(entry.entryAddress);
        if (position + kPointerSize > rom.size()) {
            print(out, kEntryOutsideRom, entry.line, static_cast<unsigned>(entry.entryAddress));
            return 1;
        }
        if (position + kPointerSize > regionStart && position < regionEnd) {
            print(out, kRegionOverPointer, static_cast<unsigned>(region.base),
                  static_cast<unsigned>(region.base + staging.size() - 1), static_cast<unsigned>(entry.entryAddress),
                  entry.line);
            return 1;
        }
    }
    if (log.entries.empty() && !options.fixChecksum) return 0;

    for (const LogEntry& entry : log.entries) {
        const uint64_t position = header + loRomToPc(entry.entryAddress);
        for (uint32_t i = 0; i < kPointerSize; ++i) rom[position + i] = static_cast<uint8_t>(entry.newPointer >> (8 * i));
    }
    // A region past the end of the file grows it, as writing there in place would.
    if (regionEnd > rom.size()) rom.resize(regionEnd, 0);
    std::copy(staging.begin(), staging.end(), rom.begin() + static_cast<std::ptrdiff_t>(regionStart));
    if (options.fixChecksum && !fixChecksum(rom, hasCopierHeader, out)) {
        printLine(out, kNoInternalHeader);
        return 1;
    }

    if (!replaceFileAtomically(log.romPath, rom)) {
        printLine(out, kWriteError);
        return 1;
    }
    return 0;
}

int insert(std::span<const std::string> args, std::ostream& out)
{
    beginProgram(out, kBanner);

    Options options;
    if (!parseArguments(args, options)) {
        printLine(out, kUsage);
        return 1;
    }

    ExtractionLog log;
    if (readExtractionLog(kLogFileName, log, out) != 0) return 1;

    std::vector<uint8_t> staging;
    if (pack(log, options, staging, out) != 0) return 1;
    if (writeRom(log, options, staging, out) != 0) return 1;

    printLine(out, kSuccess);
    return 0;
}

}  // namespace

int runCompressor(std::span<const std::string> args, std::ostream& out)
{
    return runReportingMemory(out, [&] { return insert(args, out); });
}
