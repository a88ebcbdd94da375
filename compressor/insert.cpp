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
#include "patch.h"
#include "region.h"
#include "rom.h"

namespace fs = std::filesystem;

namespace {

using namespace compressor_messages;

constexpr std::string_view kProgram = "compressor.exe";
constexpr Option kOptions[] = {
    // any argument that begins with -p
    {"-p", 2, "[-p <base> <tamanho>]", true, "a região livre, em hexadecimal (padrão D0000 6D800)"},
    {"-o", 0, "[-o]", false, "blocos mínimos: mais lento, para quando não cabe"},
    {"-c", 0, "[-c]", false, "reescreve o checksum do cabeçalho interno"},
    {"-s", 1, "[-s <arquivo>]", false, "grava a ROM nova nesse arquivo; a do log.txt só é lida"},
    {"-b", 1, "[-b <patch.bps|patch.ips>]", false, "grava também um patch BPS ou IPS da ROM lida para a gravada"},
    {"-e", 0, "[-e]", false, "só os gráficos editados: os outros ficam onde estão"},
    {"-n", 0, "[-n]", false, "simula: mostra o plano sem gravar nada"},
};
constexpr uint32_t kBankBit = 0x800000;
constexpr int kFileUnreadable = 1;
// What the temporary files of an update are named after: "<rom>.compressor-tmp-...".
constexpr std::string_view kTemporaryTag = "compressor-tmp";

enum class PatchFormat { bps, ips };

struct Options {
    Region region;
    bool optimal = false;                   // -o: the shortest blocks the format allows
    bool fixChecksum = false;               // -c: rewrite the internal header's checksum and complement
    std::optional<fs::path> saveAs;         // -s: the image written there, the ROM only read
    std::optional<fs::path> patchPath;      // -b: a patch from the image as read to the image as written
    PatchFormat patchFormat = PatchFormat::bps;
    bool onlyEdited = false;                // -e: entries whose files are unedited keep their blocks
    bool simulate = false;                  // -n: everything but the writing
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

// The patch format its name's ending gives, in either case.
std::optional<PatchFormat> patchFormatOf(const fs::path& path)
{
    const std::string extension = lowerExtension(path);
    if (extension == ".bps") return PatchFormat::bps;
    if (extension == ".ips") return PatchFormat::ips;
    return std::nullopt;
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
    if (const auto* saveAs = arguments.last("-s")) options.saveAs = fs::path(saveAs->front());
    if (const auto* patch = arguments.last("-b")) {
        const std::optional<PatchFormat> format = patchFormatOf(patch->front());
        if (!format) return Failure(kBadPatchName, patch->front());
        options.patchPath = fs::path(patch->front());
        options.patchFormat = *format;
    }
    options.onlyEdited = arguments.has("-e");
    options.simulate = arguments.has("-n");
    return options;
}

// The image the log names, read whole once it is known to be a regular file of at most
// kMaxRomFileSize bytes (that this user may rewrite, when it is to be rewritten), and checked to
// be the game's.
Result<Rom> loadGame(const std::string& romPath, bool rewritten, std::ostream& out)
{
    std::error_code error;
    if (!fs::is_regular_file(romPath, error)) return Failure(kRomNotFound, romPath);
    if (fs::file_size(romPath, error) > kMaxRomFileSize) return Failure(kRomTooLarge, romPath);
    Rom rom;
    if ((rewritten && !std::fstream(romPath, std::ios::in | std::ios::out | std::ios::binary).is_open()) ||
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

// The block an entry's pointer names now: its length, and whether it decodes to `file` (to its
// declared size, wholly inside the image) from outside the region.
struct CurrentBlock {
    uint32_t length = 0;
    bool keepsFile = false;
};

CurrentBlock currentBlock(const Rom& rom, size_t position, std::span<const uint8_t> file, const Region& region,
                          std::vector<uint8_t>& scratch)
{
    const uint32_t pointer = load24(rom.image, position);
    const uint32_t declared = load16(rom.image, position + kDeclaredSizeField);
    const uint32_t offset = loRomToPc(pointer);
    const size_t start = std::min<size_t>(romDataStart(rom.image.size()) + offset, rom.image.size());
    scratch.assign(size_t{declared} + kDecodeSlack, 0);
    const DecodeResult decoded = decodeBlock(std::span(rom.image).subspan(start), declared, scratch);
    const bool outside = uint64_t{offset} + decoded.blockLength <= region.base || offset >= uint64_t{region.base} + region.size;
    const bool same = !decoded.truncated && decoded.producedLength == file.size() &&
                      std::equal(file.begin(), file.end(), scratch.begin());
    return {decoded.blockLength, same && outside};
}

struct Packed {
    std::vector<uint8_t> staging;            // the region's new bytes, from its base on
    std::vector<std::optional<uint32_t>> newPointers;  // one per log entry; none for one kept as it is
};

// Compresses every listed file, each of its entry's declared size, into the region and gives
// each entry its new pointer, printing a line per entry: its progress, or what -n plans, or
// that -e keeps it. Nothing outside the program is changed here. When the region runs out the
// rest are still compressed, to say how much room they all need.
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
        CurrentBlock current;
        if (options.onlyEdited || options.simulate) current = currentBlock(rom, *position, input, region, check);
        if (options.onlyEdited && current.keepsFile) {
            print(out, kKept, filePath);
            packed.newPointers.emplace_back();
            continue;
        }
        block.resize(std::max(block.size(), maxBlockLength(input.size())));
        const uint32_t length = options.optimal ? compressBlockOptimal(input, block) : compressBlock(input, block);

        // The block must read back as the file before anything reaches the ROM.
        check.assign(input.size() + kDecodeSlack, 0);
        const DecodeResult decoded = decodeBlock(std::span(block).first(length), static_cast<uint32_t>(input.size()), check);
        if (length == 0 || decoded.truncated || decoded.blockLength != length || decoded.producedLength != input.size() ||
            !std::equal(input.begin(), input.end(), check.begin()))
            return Failure(kBlockMismatch, filePath);

        needed += length;
        if (options.simulate) print(out, kPlannedEntry, filePath, current.length, length);
        if (ranOut) continue;
        const auto posBuff = static_cast<uint32_t>(packed.staging.size());
        if (uint64_t{posBuff} + length > region.size) {
            ranOut = i;
            continue;
        }
        packed.newPointers.push_back(pcToLoRom(region.base + posBuff) - kBankBit);
        packed.staging.insert(packed.staging.end(), block.begin(), block.begin() + length);
        const auto next = static_cast<uint32_t>(packed.staging.size());
        if (!options.simulate) print(out, kProgress, pcToLoRom(region.base + next), next);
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
        if (packed.newPointers[i]) store24(image, header + loRomToPc(log.entries[i].entryAddress), *packed.newPointers[i]);
    growToHold(image, uint64_t{options.region.base} + packed.staging.size());
    std::copy(packed.staging.begin(), packed.staging.end(), image.begin() + header + options.region.base);
    if (options.fixChecksum) print(out, kChecksumFixed, fixChecksum(image));
}

// The patch from the image as read to the image as written: BPS over the ROM data (a copier
// header, the same in both, left out, as patchers expect), IPS over the files as they are.
Result<std::vector<uint8_t>> makePatch(std::span<const uint8_t> before, std::span<const uint8_t> after, PatchFormat format)
{
    if (format == PatchFormat::bps) {
        const uint32_t header = romDataStart(before.size());
        return makeBpsPatch(before.subspan(header), after.subspan(header));
    }
    std::optional<std::vector<uint8_t>> ips = makeIpsPatch(before, after);
    if (!ips) return Failure(kIpsOutOfReach);
    return std::move(*ips);
}

bool sameFile(const fs::path& a, const fs::path& b)
{
    std::error_code error;
    return fs::equivalent(a, b, error);
}

enum class Done { written, planned };

Result<Done> insert(const Options& options, std::ostream& out)
{
    if (Status region = checkRegion(options.region); !region.ok()) return region.failure();
    const Result<ExtractionLog> log = readExtractionLog(kLogFileName);
    if (!log.ok()) return log.failure();
    const fs::path source = log->romPath;
    const bool inPlace = !options.saveAs || sameFile(*options.saveAs, source);
    const fs::path written = inPlace ? source : *options.saveAs;

    // One run at a time on an image, from reading it to replacing it: the ROM when it is updated
    // in place, the image of -s when one is there already.
    std::unique_ptr<UpdateLock> lock;
    std::error_code error;
    if (inPlace || fs::exists(written, error)) {
        switch (UpdateLock::acquire(written, lock)) {
        case UpdateLock::Outcome::locked: break;
        case UpdateLock::Outcome::busy: return Failure(kRomBusy, written.string());
        case UpdateLock::Outcome::failed: return Failure(kRomNotFound, written.string());
        }
        removeLeftovers(written, kTemporaryTag);
    }
    Result<Rom> rom = loadGame(log->romPath, inPlace, out);
    if (!rom.ok()) return rom.failure();

    const Result<Packed> packed = pack(*log, *rom, options, out);
    if (!packed.ok()) return packed.failure();
    if (rom->hasCopierHeader) printLine(out, kRomHasHeader);
    if (options.simulate) {
        const Region& region = options.region;
        const auto used = static_cast<uint32_t>(packed->staging.size());
        print(out, kPlannedRegion, region.base, region.base + (region.size - 1), used, region.size - used);
        return Done::planned;
    }
    if (inPlace && !options.patchPath && log->entries.empty() && !options.fixChecksum) return Done::written;

    std::vector<uint8_t> image = rom->image;
    patch(image, *log, *packed, options, out);
    std::optional<PendingFile> patchFile;
    if (options.patchPath) {
        const Result<std::vector<uint8_t>> bytes = makePatch(rom->image, image, options.patchFormat);
        if (!bytes.ok()) return bytes.failure();
        patchFile.emplace(*options.patchPath, *bytes, kTemporaryTag);
        if (!patchFile->ready()) return Failure(kPatchWriteError, options.patchPath->string());
    }
    // With -s the new image takes the ROM's permission bits.
    const std::optional<fs::perms> permissions =
        inPlace ? std::nullopt : std::optional(fs::status(source, error).permissions());
    PendingFile imageFile(written, image, kTemporaryTag, permissions);
    if (!imageFile.ready()) return Failure(kWriteError);
    // Both are written whole before either replaces its file; the image goes last.
    if (patchFile && !patchFile->commit()) return Failure(kPatchWriteError, options.patchPath->string());
    if (!imageFile.commit()) return Failure(kWriteError);
    if (options.patchPath) print(out, kPatchWritten, options.patchPath->string());
    if (!inPlace) print(out, kImageWritten, written.string());
    return Done::written;
}

}  // namespace

int runCompressor(std::span<const std::string> args, std::ostream& out)
{
    return runReportingMemory(out, [&] {
        const std::string usage = usageText(kProgram, kOptions);
        const Result<Arguments> arguments = parseArguments(kOptions, args);
        if (const std::optional<int> status = beginRun(out, kBanner, arguments, kOptions, usage)) return *status;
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
        const Result<Done> done = insert(*options, out);
        if (!done.ok()) {
            print(out, done.failure());
            return 1;
        }
        if (*done == Done::written) printLine(out, kSuccess);
        return 0;
    });
}
