#include "insert.h"

#include <algorithm>
#include <istream>
#include <optional>
#include <ostream>
#include <vector>

#include "checksum.h"
#include "clean_rom.h"
#include "compressor_command_line.h"
#include "console.h"
#include "extraction_log.h"
#include "file_io.h"
#include "graphics_table.h"
#include "inputs.h"
#include "layout.h"
#include "compressor_messages.h"
#include "outputs.h"
#include "patch.h"
#include "packing.h"
#include "region.h"
#include "rom.h"

namespace fs = std::filesystem;

namespace {

using namespace compressor_messages;

// What the run prints of its plan: without -e and -n the progress line of every block placed;
// with either, the entries that change, how many were edited and the region's use.
void printPlan(const Plan& plan, std::span<const ListedFile> files, const InsertOptions& options, std::ostream& out)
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
    print(out, kPlanSummary, kEditedGraphics.format(edited), kKeptGraphics.format(files.size() - edited));
    const auto used = static_cast<uint32_t>(plan.regionUsed);
    print(out, kPlannedRegion, region.base, region.base + (region.size - 1), used, region.size - used);
}

// Compressão insuficiente, with the sizes, and whether the shortest blocks (-o) would fit.
Failure shortfallFailure(const Plan& plan, const ExtractionLog& log, std::span<const uint8_t> data,
                         std::span<const CurrentBlock> table, std::span<const ListedFile> files, const InsertOptions& options)
{
    std::string hint;
    if (!options.optimal) {
        const Result<Plan> shortest = planUpdate(data, table, files, options.region, options.onlyEdited, true);
        if (shortest.ok() && !shortest->shortfall && shortest->regionNeeded == 0)
            hint = kOptimalFitsInPlace.format();
        else if (shortest.ok())
            hint = (shortest->shortfall ? kOptimalDoesNotFit : kOptimalFits).format(static_cast<uint32_t>(shortest->regionNeeded));
    }
    const Plan::Shortfall& shortfall = *plan.shortfall;
    const uint64_t needed = plan.regionNeeded;
    const LogEntry& entry = log.entries[shortfall.file];
    // Enough bytes free in all, but in pieces too small for the block: the largest piece is the cause.
    if (options.onlyEdited && needed <= shortfall.available)
        return Failure(kEditedRegionInPieces, entry.entryAddress, files[shortfall.file].path,
                       static_cast<uint32_t>(shortfall.blockLength), static_cast<uint32_t>(shortfall.largestPiece),
                       static_cast<uint32_t>(shortfall.available), hint);
    const Message<unsigned, std::string, unsigned, unsigned, std::string>& message =
        options.onlyEdited ? kEditedRegionFull : kRegionFull;
    return Failure(message, entry.entryAddress, files[shortfall.file].path, static_cast<uint32_t>(needed),
                   static_cast<uint32_t>(shortfall.available), hint);
}

// What the run read: the ROM, the listed files and every table entry's block as it stands.
struct Inputs {
    Rom rom;
    ListedFiles listed;
    std::vector<CurrentBlock> table;

    std::span<const uint8_t> data() const { return romData(rom.image); }
};

// The region, log.txt and the outputs checked before anything is read of the ROM.
Result<Update> prepare(const InsertOptions& options)
{
    if (Status region = checkRegion(options.region); !region.ok()) return region.failure();
    Result<ExtractionLog> log = readExtractionLog(kLogFileName);
    if (!log.ok()) return log.failure();
    Update update;
    update.source = romPathOf(*log);
    update.log = std::move(*log);
    update.record = readWorkRecord(kGraphicsDirectory);
    // Strings texto moved into free space are the user's work too: no region packs over them.
    if (update.record.state == FolderRecord::State::read)
        for (const auto& [offset, size] : update.record.record.texts)
            if (offset < uint64_t{options.region.base} + options.region.size && options.region.base < offset + size)
                return Failure(kRegionOverTexts, options.region.base, options.region.base + options.region.size - 1,
                               static_cast<unsigned>(offset), static_cast<unsigned>(offset + size - 1));
    update.inPlace = !options.saveAs || sameResolvedName(*options.saveAs, update.source);
    update.written = update.inPlace ? update.source : *options.saveAs;
    update.patchPath = options.patchPath;
    update.patchFormat = options.patchFormat;
    update.patchSource = options.patchSource;
    update.inputs = runInputs(options, update);
    update.tag = kTemporaryTag;
    update.recordFolder = kGraphicsDirectory;
    if (Status outputs = checkOutputs(options, update); !outputs.ok()) return outputs.failure();
    return update;
}

// The ROM, checked to be the game's, and every listed file. A plain run that fails on a file
// shows the progress of the blocks before it, as it would have packed them.
Result<Inputs> load(const Update& update, const InsertOptions& options, std::ostream& out)
{
    Result<LoadedRom> loaded = loadImage(update.source, update.inPlace && !options.simulate);
    if (!loaded.ok()) return loaded.failure();
    if (Status archive = checkNotArchive(loaded->rom, utf8FromPath(update.source)); !archive.ok()) return archive.failure();
    if (!loaded->headerFound) print(out, kInvalidRom);
    if (Status game = checkGame(loaded->rom); !game.ok()) return game.failure();
    ListedFiles listed = readListedFiles(update.log, loaded->rom);
    Inputs inputs{std::move(loaded->rom), std::move(listed), {}};
    inputs.table = currentBlocks(inputs.data(), inputs.listed.files);
    if (!inputs.listed.failure) return inputs;
    if (!options.onlyEdited && !options.simulate)
        if (const Result<Plan> before = planUpdate(inputs.data(), inputs.table, inputs.listed.files, options.region, false,
                                                   options.optimal);
            before.ok())
            printPlan(*before, inputs.listed.files, options, out);
    return *inputs.listed.failure;
}

// Where every block goes, shown; none when -e finds nothing edited. The warnings of what the
// plan overwrites come before anything is written.
Result<std::optional<Plan>> plan(const Update& update, const Inputs& inputs, const InsertOptions& options, std::ostream& out)
{
    const std::span<const ListedFile> files = inputs.listed.files;
    for (const EditedPicture& edited : editedPictures(update.log, update.record, inputs.listed))
        print(out, edited.outdated ? kPictureOutdated : kPictureEdited, edited.picture, edited.file);
    if (options.onlyEdited && std::none_of(files.begin(), files.end(), [](const ListedFile& file) { return file.edited; })) {
        print(out, kNothingChanged);
        // The outputs asked for are still written: the image as it is, the patch to it.
        if (!options.saveAs && !options.patchPath) return std::optional<Plan>();
    }
    Result<Plan> plan = planUpdate(inputs.data(), inputs.table, files, options.region, options.onlyEdited, options.optimal);
    if (!plan.ok()) return plan.failure();
    printPlan(*plan, files, options, out);
    if (plan->shortfall) return shortfallFailure(*plan, update.log, inputs.data(), inputs.table, files, options);
    if (const Overwritten lost = unusedBytesOverwritten(inputs.data(), inputs.table, plan->writes); lost.count > 0)
        print(out, kOverwritesUnused, lost.count, lost.first);
    if (inputs.rom.hasCopierHeader) print(out, kRomHasHeader);
    return std::optional<Plan>(std::move(*plan));
}

// No byte that the run changes (a block, a pointer, the checksum of -c, the size byte of growth)
// lies in the block of an entry it does not repack: that entry keeps its pointer, and would then
// no longer decode to its file. The entries repacked: every listed one, or with -e the edited.
Status checkKeptBlocks(std::span<const uint8_t> before, std::span<const uint8_t> after, const Inputs& inputs,
                       const InsertOptions& options)
{
    std::vector<bool> repacked(inputs.table.size(), false);
    for (const ListedFile& file : inputs.listed.files)
        if (!options.onlyEdited || file.edited) repacked[file.tableIndex] = true;
    const uint32_t header = romDataStart(before.size());
    for (uint32_t index = 0; index < inputs.table.size(); ++index) {
        const Extent& extent = inputs.table[index].extent;
        if (repacked[index]) continue;
        for (size_t at = extent.start; at < extent.end; ++at)
            if (before[header + at] != after[romDataStart(after.size()) + at])
                return Failure(kKeptBlockOverwritten, tableEntryAddress(index), static_cast<unsigned>(extent.start),
                               static_cast<unsigned>(extent.end - 1), static_cast<unsigned>(at));
    }
    return {};
}

// Where the new image may copy from the patch's source: the table, whose pointers the new ones
// resemble, and every block of the source (the source's own table read, when it is not the image
// read), whose bytes the new blocks share the most of; the rest of the image is not searched, as
// its size would cost more time than the few bytes found there save.
std::vector<SourceStretch> copySources(std::span<const uint8_t> before, const Inputs& inputs)
{
    const std::span<const uint8_t> source = romData(before);
    std::vector<CurrentBlock> other;
    const std::vector<CurrentBlock>& blocks =
        before.data() == inputs.rom.image.data() ? inputs.table : (other = currentBlocks(source));
    const size_t table = tableEntryOffset(kTableAddress);
    std::vector<SourceStretch> stretches{{table, table + size_t{kTableEntries} * kTableEntrySize}};
    for (const CurrentBlock& block : blocks)
        stretches.push_back({static_cast<size_t>(block.extent.start), static_cast<size_t>(block.extent.end)});
    return stretches;
}

// The clean ROM kept before this run writes over it, and named; the record written when it
// learnt of a copy.
// The plan carried out on a copy of the image, then the outputs put in place and named. Every
// check that can refuse the run (-a, the patch's reach) comes before the first byte is written,
// the clean ROM's copy included.
Status write(const Update& update, const Inputs& inputs, const Plan& plan, const InsertOptions& options,
             InterruptScope& interrupts, std::ostream& out)
{
    std::vector<uint8_t> image = inputs.rom.image;
    applyPlan(image, update.log, plan);
    const uint32_t checksum = options.fixChecksum ? fixChecksum(image) : 0;
    if (Status kept = checkKeptBlocks(inputs.rom.image, image, inputs, options); !kept.ok()) return kept;
    if (options.fixChecksum) print(out, kChecksumFixed, checksum);
    const auto searched = [&](std::span<const uint8_t> before) { return copySources(before, inputs); };
    return commitUpdate(update, inputs.rom.image, image, searched, interrupts, out);
}

enum class Done { written, planned, nothing, refused };

// A run started by a double click writes the ROM only when something was edited and the user
// says so: none when it may go on.
std::optional<Done> confirmed(const Update& update, const Inputs& inputs, std::istream& in, std::ostream& out)
{
    const std::span<const ListedFile> files = inputs.listed.files;
    if (std::none_of(files.begin(), files.end(), [](const ListedFile& file) { return file.edited; })) {
        print(out, kNothingChanged);
        return Done::nothing;
    }
    print(out, kConfirmUpdate, files.size(), utf8FromPath(update.written));
    out.flush();
    const std::optional<char> answer = readAnswer(in);
    if (answer && *answer != 'n' && *answer != 'N') return std::nullopt;
    print(out, kNotConfirmed);
    return Done::refused;
}

Result<Done> insert(const InsertOptions& options, std::istream* confirm, InterruptScope& interrupts, std::ostream& out)
{
    const Result<Update> update = prepare(options);
    if (!update.ok()) return update.failure();
    // One run at a time on each output, from reading the ROM to replacing them. A plan writes
    // nothing: it only reads.
    OutputLocks locks;
    if (!options.simulate)
        if (Status locked = lockOutputs(*update, locks); !locked.ok()) return locked.failure();
    reportRecovery(*update, locks.recovery, out);
    if (update->record.state == FolderRecord::State::damaged)
        print(out, kRecordIgnored, utf8FromPath(recordPathIn(kGraphicsDirectory)));
    const Result<Inputs> inputs = load(*update, options, out);
    if (!inputs.ok()) return inputs.failure();
    if (confirm && !options.simulate)
        if (const std::optional<Done> stop = confirmed(*update, *inputs, *confirm, out)) return *stop;
    const Result<std::optional<Plan>> planned = plan(*update, *inputs, options, out);
    if (!planned.ok()) return planned.failure();
    if (!*planned) return Done::nothing;
    if (options.simulate) return Done::planned;
    if (Status written = write(*update, *inputs, **planned, options, interrupts, out); !written.ok()) return written.failure();
    return Done::written;
}

// The program, in the steps of every one: the command line; the inputs loaded, the plan, the
// writing (insert); and how the run ended.
int compress(std::span<const std::string> args, std::ostream& out, std::istream* confirm)
{
    InsertOptions options;
    if (const std::optional<int> status = readCommandLine(args, out, options)) return *status;
    // Held until the last line is printed: a run stopped before its files are in place ends
    // with status 1 and nothing changed, one stopped after ends as the success it is.
    InterruptScope interrupts;
    const Result<Done> done = insert(options, confirm, interrupts, out);
    if (!done.ok()) return reportFailure(out, done.failure());
    if (*done == Done::refused) return 1;
    if (*done == Done::written) print(out, kSuccess);
    return 0;
}

}  // namespace

int runCompressor(std::span<const std::string> args, std::ostream& out, std::istream* confirm)
{
    return runReportingMemory(out, [&] { return compress(args, out, confirm); });
}
