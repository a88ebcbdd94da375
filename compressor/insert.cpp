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
#include "packing.h"
#include "patch.h"
#include "region.h"
#include "rom.h"

namespace fs = std::filesystem;

namespace {

using namespace compressor_messages;

constexpr std::string_view kProgram = "compressor.exe";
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

// Each option and what it sets.
Status setRegion(Options& options, std::span<const std::string> values)
{
    const std::optional<uint32_t> base = parseHex32(values[0]);
    const std::optional<uint32_t> size = parseHex32(values[1]);
    if (!base) return Failure(kBadRegionValue, values[0]);
    if (!size) return Failure(kBadRegionValue, values[1]);
    options.region = {*base, *size};
    return {};
}

Status setSaveAs(Options& options, std::span<const std::string> values)
{
    options.saveAs = pathFromUtf8(values[0]);
    return {};
}

// Its name's ending is checked once the command line is read: the last -b is the one that counts.
Status setPatch(Options& options, std::span<const std::string> values)
{
    options.patchPath = pathFromUtf8(values[0]);
    return {};
}

constexpr auto kOptions = bindOptions<Options>({
    // any argument that begins with -p
    {{"-p", 2, "[-p <base> <tamanho>]", true, "a região livre, em hexadecimal (padrão D0000 6D800)"}, setRegion},
    {{"-o", 0, "[-o]", false, "blocos mínimos: mais lento, para quando não cabe"}, setFlag<Options, &Options::optimal>},
    {{"-c", 0, "[-c]", false, "reescreve o checksum do cabeçalho interno"}, setFlag<Options, &Options::fixChecksum>},
    {{"-s", 1, "[-s <arquivo>]", false, "grava a ROM nova nesse arquivo; a do log.txt só é lida"}, setSaveAs},
    {{"-b", 1, "[-b <patch.bps|patch.ips>]", false, "grava também um patch BPS ou IPS da ROM lida para a gravada"},
     setPatch},
    {{"-e", 0, "[-e]", false, "só os gráficos editados: os outros ficam onde estão"}, setFlag<Options, &Options::onlyEdited>},
    {{"-n", 0, "[-n]", false, "simula: mostra o plano sem gravar nada"}, setFlag<Options, &Options::simulate>},
});

Result<Options> optionsFrom(const Arguments& arguments)
{
    Options options;
    if (Status applied = applyOptions(arguments, kOptions, options); !applied.ok()) return applied.failure();
    if (options.patchPath) {
        const std::optional<PatchFormat> format = patchFormatOf(*options.patchPath);
        if (!format) return Failure(kBadPatchName, options.patchPath->string());
        options.patchFormat = *format;
    }
    return options;
}

// The image the log names, read whole once it is known to be a regular file of at most
// kMaxRomFileSize bytes (that this user may rewrite, when it is to be rewritten), and checked to
// be the game's.
Result<Rom> loadGame(const fs::path& romPath, bool rewritten, std::ostream& out)
{
    const std::string name = romPath.string();
    std::error_code error;
    if (!fs::is_regular_file(romPath, error)) return Failure(kRomNotFound, name);
    if (fs::file_size(romPath, error) > kMaxRomFileSize) return Failure(kRomTooLarge, name);
    if (rewritten && !std::fstream(romPath, std::ios::in | std::ios::out | std::ios::binary).is_open())
        return Failure(kRomNotFound, name);
    Result<LoadedRom> loaded = readRomImage(romPath, kMaxRomFileSize);
    if (!loaded.ok()) return Failure(kRomNotFound, name);
    if (!loaded->headerFound) print(out, kInvalidRom);
    Rom& rom = loaded->rom;
    rom.setPath(name);
    if (Status game = checkGame(rom); !game.ok()) return game.failure();
    return std::move(rom);
}

// The file position of an entry's table entry in the image; kEntryOutsideRom when the image is
// too short to hold it whole.
Result<size_t> entryPosition(const Rom& rom, const LogEntry& entry)
{
    const size_t position = romDataStart(rom.image.size()) + tableEntryOffset(entry.entryAddress);
    if (position + kTableEntrySize > rom.image.size()) return Failure(kEntryOutsideRom, entry.line, entry.entryAddress);
    return position;
}

// Every listed file, read whole and checked against its entry's declared size.
struct ListedFiles {
    std::vector<std::vector<uint8_t>> bytes;
    std::vector<ListedFile> files;     // those read before any failure
    std::optional<Failure> failure;    // what stopped the reading

    ListedFiles&& failed(Failure why)
    {
        failure = std::move(why);
        return std::move(*this);
    }
};

ListedFiles readListedFiles(const ExtractionLog& log, const Rom& rom)
{
    ListedFiles listed;
    listed.bytes.resize(log.entries.size());
    for (size_t i = 0; i < log.entries.size(); ++i) {
        const LogEntry& entry = log.entries[i];
        const std::string filePath = graphicsFilePath(entry.name).string();
        const Result<size_t> position = entryPosition(rom, entry);
        if (!position.ok()) return listed.failed(position.failure());
        std::vector<uint8_t>& input = listed.bytes[i];
        if (!readWholeFile(filePath, input)) return listed.failed(Failure(kFileReadError, filePath, kFileUnreadable));
        if (input.empty()) return listed.failed(Failure(kEmptyFile, filePath));
        const uint32_t declared = load16(rom.image, *position + kDeclaredSizeField);
        if (input.size() != declared) return listed.failed(Failure(kLengthMismatch, filePath, input.size(), declared));
        listed.files.push_back({filePath, *tableEntryIndex(entry.entryAddress), input});
    }
    return listed;
}

// What the run prints of its plan: without -e and -n the progress line of every block placed;
// with either, the entries that change, how many were edited and the region's use.
void printPlan(const Plan& plan, std::span<const ListedFile> files, const Options& options, std::ostream& out)
{
    const Region& region = options.region;
    if (!options.onlyEdited && !options.simulate) {
        for (const uint32_t posBuff : plan.progress) print(out, kProgress, pcToLoRom(region.base + posBuff), posBuff);
        return;
    }
    if (plan.shortfall) return;
    for (const Plan::Change& change : plan.changes)
        print(out, kPlannedEntry, files[change.file].path, change.currentLength, change.newLength, change.offset);
    const auto edited = static_cast<size_t>(std::count_if(files.begin(), files.end(), [](const ListedFile& file) { return file.edited; }));
    print(out, kPlanSummary, edited, files.size() - edited);
    const auto used = static_cast<uint32_t>(plan.regionUsed);
    print(out, kPlannedRegion, region.base, region.base + (region.size - 1), used, region.size - used);
}

// Compressão insuficiente, with the sizes, and whether the shortest blocks (-o) would fit.
Failure shortfallFailure(const Plan& plan, const ExtractionLog& log, std::span<const uint8_t> data,
                         std::span<const CurrentBlock> table, std::span<const ListedFile> files, const Options& options)
{
    std::string hint;
    if (!options.optimal) {
        const Result<Plan> shortest = planUpdate(data, table, files, options.region, options.onlyEdited, true);
        if (shortest.ok())
            hint = (shortest->shortfall ? kOptimalDoesNotFit : kOptimalFits).format(static_cast<uint32_t>(shortest->regionNeeded));
    }
    const Plan::Shortfall& shortfall = *plan.shortfall;
    const uint64_t needed = plan.regionNeeded;
    const LogEntry& entry = log.entries[shortfall.file];
    const Message<unsigned, std::string, unsigned, unsigned, std::string>& message =
        options.onlyEdited ? kEditedRegionFull : kRegionFull;
    return Failure(message, entry.entryAddress, files[shortfall.file].path, static_cast<uint32_t>(needed),
                   static_cast<uint32_t>(shortfall.available), hint);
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
    const uint16_t checksum = romChecksum(romData(image));
    store16(image, *header + kComplementField, checksum ^ 0xFFFFu);
    store16(image, *header + kChecksumField, checksum);
    return checksum;
}

// Patches the pointers and the blocks into the image in memory, growing it where a block
// reaches past its end, and fixes the checksum when asked.
void patch(std::vector<uint8_t>& image, const ExtractionLog& log, const Plan& plan, const Options& options,
           std::ostream& out)
{
    const uint32_t header = romDataStart(image.size());
    for (size_t i = 0; i < log.entries.size(); ++i)
        if (plan.newPointers[i]) store24(image, header + tableEntryOffset(log.entries[i].entryAddress), *plan.newPointers[i]);
    for (const Write& write : plan.writes) {
        growToHold(image, uint64_t{write.offset} + write.bytes.size());
        std::copy(write.bytes.begin(), write.bytes.end(), image.begin() + header + write.offset);
    }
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

// The ROM path of log.txt. One written on Windows may hold backslashes, which name no folder
// here: such a path is read with slashes when it names no file as it stands.
fs::path romPathOf(const ExtractionLog& log)
{
    fs::path path = pathFromUtf8(log.romPath);
#ifndef _WIN32
    std::error_code error;
    if (log.romPath.find('\\') != std::string::npos && !fs::exists(path, error)) {
        std::string slashed = log.romPath;
        std::replace(slashed.begin(), slashed.end(), '\\', '/');
        path = pathFromUtf8(slashed);
    }
#endif
    return path;
}

// No output of the run lands on one of its inputs (the ROM, log.txt, the graphics files) or on
// the other output, and each goes to a place for a file. An -s name that is another link of
// the ROM's file is refused: writing either name would change both.
Status checkOutputs(const Options& options, const ExtractionLog& log, const fs::path& source, bool inPlace)
{
    std::vector<fs::path> inputs = {source, kLogFileName};
    for (const LogEntry& entry : log.entries) inputs.push_back(graphicsFilePath(entry.name));
    std::vector<fs::path> outputs;
    if (options.saveAs && !inPlace) {
        if (!isPlaceForAFile(*options.saveAs)) return Failure(kNoPlaceForAFile, "-s", options.saveAs->string());
        if (reachSameFile(*options.saveAs, source)) return Failure(kAnotherNameOfTheRom, options.saveAs->string(), source.string());
        outputs.push_back(*options.saveAs);
    }
    if (options.patchPath) {
        if (!isPlaceForAFile(*options.patchPath)) return Failure(kNoPlaceForAFile, "-b", options.patchPath->string());
        outputs.push_back(*options.patchPath);
    }
    for (size_t i = 0; i < outputs.size(); ++i) {
        for (const fs::path& input : inputs)
            if (reachSameFile(outputs[i], input)) return Failure(kOutputIsInput, outputs[i].string(), input.string());
        for (size_t j = 0; j < i; ++j)
            if (reachSameFile(outputs[i], outputs[j])) return Failure(kOutputIsInput, outputs[i].string(), outputs[j].string());
    }
    return {};
}

enum class Done { written, planned, nothing };

struct OutputLocks {
    std::unique_ptr<UpdateLock> image;
    std::unique_ptr<UpdateLock> patch;
};

// Locks the image written (the ROM itself in place) and the patch, there yet or not, and removes
// what killed runs left of them.
Status lockOutputs(const Options& options, const fs::path& written, bool inPlace, OutputLocks& locks)
{
    switch (UpdateLock::acquire(written, locks.image)) {
    case UpdateLock::Outcome::locked: break;
    case UpdateLock::Outcome::busy: return Failure(kRomBusy, written.string());
    case UpdateLock::Outcome::failed:
        return inPlace ? Failure(kRomNotFound, written.string()) : Failure(kCannotWrite, written.string());
    }
    removeLeftovers(written, kTemporaryTag);
    if (!options.patchPath) return {};
    switch (UpdateLock::acquire(*options.patchPath, locks.patch)) {
    case UpdateLock::Outcome::locked: break;
    case UpdateLock::Outcome::busy: return Failure(kPatchBusy, options.patchPath->string());
    case UpdateLock::Outcome::failed: return Failure(kCannotWrite, options.patchPath->string());
    }
    removeLeftovers(*options.patchPath, kTemporaryTag);
    return {};
}

// A picture of a graphics file that is newer than the file may hold edits not yet converted
// back: the run would pack the file as it was.
void warnOfNewerPictures(const ExtractionLog& log, std::ostream& out)
{
    for (const LogEntry& entry : log.entries) {
        const fs::path file = graphicsFilePath(entry.name);
        fs::path picture = file;
        picture.replace_extension(".png");
        std::error_code error;
        const auto pictureTime = fs::last_write_time(picture, error);
        if (error) continue;
        const auto fileTime = fs::last_write_time(file, error);
        if (!error && pictureTime > fileTime)
            print(out, kPictureNewer, picture.filename().string(), file.filename().string());
    }
}

// The patch (with -b) and the new image, each written whole beside its file and then put in
// place together: the image first, put back should the patch then fail.
Status writeOutputs(const Options& options, std::span<const uint8_t> before, std::span<const uint8_t> image,
                    const fs::path& source, const fs::path& written, bool inPlace, InterruptScope& interrupts)
{
    std::error_code error;
    std::optional<PendingFile> patchFile;
    if (options.patchPath) {
        const Result<std::vector<uint8_t>> bytes = makePatch(before, image, options.patchFormat);
        if (!bytes.ok()) return bytes.failure();
        patchFile.emplace(*options.patchPath, *bytes, kTemporaryTag);
        if (!patchFile->ready()) return Failure(kPatchWriteError, options.patchPath->string());
    }
    // With -s the new image takes the ROM's permission bits.
    const std::optional<fs::perms> permissions =
        inPlace ? std::nullopt : std::optional(fs::status(source, error).permissions());
    PendingFile imageFile(written, image, kTemporaryTag, permissions);
    if (!imageFile.ready()) return Failure(kWriteError);
    if (!patchFile) {
        interrupts.letRunFinish();
        if (!imageFile.commit()) return Failure(kWriteError);
        return {};
    }
    switch (commitTogether(imageFile, *patchFile, interrupts, kTemporaryTag)) {
    case CommitOutcome::done: return {};
    case CommitOutcome::firstFailed: return Failure(kWriteError);
    case CommitOutcome::secondFailed: return Failure(kPatchWriteError, options.patchPath->string());
    }
    return Failure(kWriteError);
}

Result<Done> insert(const Options& options, InterruptScope& interrupts, std::ostream& out)
{
    if (Status region = checkRegion(options.region); !region.ok()) return region.failure();
    const Result<ExtractionLog> log = readExtractionLog(kLogFileName);
    if (!log.ok()) return log.failure();
    const fs::path source = romPathOf(*log);
    const bool inPlace = !options.saveAs || sameResolvedName(*options.saveAs, source);
    const fs::path written = inPlace ? source : *options.saveAs;
    if (Status outputs = checkOutputs(options, *log, source, inPlace); !outputs.ok()) return outputs.failure();

    // One run at a time on each output, from reading the ROM to replacing them. A plan writes
    // nothing: it only reads.
    OutputLocks locks;
    if (!options.simulate)
        if (Status locked = lockOutputs(options, written, inPlace, locks); !locked.ok()) return locked.failure();
    Result<Rom> rom = loadGame(source, inPlace && !options.simulate, out);
    if (!rom.ok()) return rom.failure();

    ListedFiles listed = readListedFiles(*log, *rom);
    const std::span<const uint8_t> data = romData(rom->image);
    const std::vector<CurrentBlock> table = currentBlocks(data, listed.files);
    if (listed.failure) {
        // A plain run shows the progress of the blocks before the file that failed, as it
        // would have packed them.
        if (!options.onlyEdited && !options.simulate)
            if (const Result<Plan> before = planUpdate(data, table, listed.files, options.region, false, options.optimal); before.ok())
                printPlan(*before, listed.files, options, out);
        return *listed.failure;
    }
    warnOfNewerPictures(*log, out);
    if (options.onlyEdited && std::none_of(listed.files.begin(), listed.files.end(), [](const ListedFile& file) { return file.edited; })) {
        print(out, kNothingChanged);
        return Done::nothing;
    }
    const Result<Plan> plan = planUpdate(data, table, listed.files, options.region, options.onlyEdited, options.optimal);
    if (!plan.ok()) return plan.failure();
    printPlan(*plan, listed.files, options, out);
    if (plan->shortfall) return shortfallFailure(*plan, *log, data, table, listed.files, options);
    if (const Overwritten lost = unusedBytesOverwritten(data, table, plan->writes); lost.count > 0)
        print(out, kOverwritesUnused, lost.count, lost.first);
    if (rom->hasCopierHeader) print(out, kRomHasHeader);
    if (options.simulate) return Done::planned;

    std::vector<uint8_t> image = rom->image;
    patch(image, *log, *plan, options, out);
    const bool nothingChanges = plan->writes.empty() && !options.fixChecksum &&
                                std::none_of(plan->newPointers.begin(), plan->newPointers.end(),
                                             [](const std::optional<uint32_t>& pointer) { return pointer.has_value(); });
    if (inPlace && !options.patchPath && nothingChanges) return Done::written;
    if (Status wrote = writeOutputs(options, rom->image, image, source, written, inPlace, interrupts); !wrote.ok())
        return wrote.failure();
    if (options.patchPath) print(out, kPatchWritten, options.patchPath->string());
    if (!inPlace) print(out, kImageWritten, written.string());
    return Done::written;
}

// The program: its command line, then the run; the status it ends with.
int compress(std::span<const std::string> args, std::ostream& out)
{
    const std::string usage = usageLine(kProgram, kOptions.options);
    const Result<Arguments> arguments = parseArguments(kOptions.options, args);
    if (const std::optional<int> status = beginRun(out, kBanner, arguments, kOptions.options, usage)) return *status;
    if (!arguments->operands.empty()) {  // the program takes options alone
        print(out, kUnknownOption, arguments->operands.front());
        print(out, kUsage, usage);
        return 1;
    }
    const Result<Options> options = optionsFrom(*arguments);
    if (!options.ok()) {
        print(out, options.failure());
        print(out, kUsage, usage);
        return 1;
    }
    // Held until the last line is printed: a run stopped before its files are in place ends
    // with status 1 and nothing changed, one stopped after ends as the success it is.
    InterruptScope interrupts;
    const Result<Done> done = insert(*options, interrupts, out);
    if (!done.ok()) {
        print(out, done.failure());
        return 1;
    }
    if (*done == Done::written) print(out, kSuccess);
    return 0;
}

}  // namespace

int runCompressor(std::span<const std::string> args, std::ostream& out)
{
    return runReportingMemory(out, [&] { return compress(args, out); });
}
