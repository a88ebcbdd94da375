#include "convert.h"

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "conversor_command_line.h"
#include "console.h"
#include "conversion.h"
#include "extraction_log.h"
#include "file_io.h"
#include "gallery.h"
#include "conversor_messages.h"
#include "operands.h"
#include "palette.h"
#include "picture.h"
#include "work_record.h"

namespace fs = std::filesystem;

namespace {

using namespace conversor_messages;

// Each operand, with the files it names or why it names none.
using Operands = std::vector<std::pair<std::string, Result<std::vector<fs::path>>>>;

struct OutputCheck {
    std::map<std::string, Failure> refused;  // by a source's identity: why it is not converted
    bool anyPicture = false;                 // whether a source is a graphics file, which gives one
};

// A file the run writes besides the conversions' outputs (the gallery, the palette of -x), and
// why it cannot be written there, with the file's name.
struct RunRefusal {
    std::string file;
    Failure reason;
};

// Whether the gallery may go where -g says: nowhere that is not a place for a file, nor over a
// file that is not a page that conversor wrote.
std::optional<Failure> galleryPlaceProblem(const fs::path& gallery)
{
    if (!isPlaceForAFile(gallery)) return Failure(kGalleryNoPlace);
    std::error_code error;
    if (!fs::exists(gallery, error)) return std::nullopt;
    std::vector<uint8_t> page;
    if (!readWholeFile(gallery, page, kMaxGalleryPage) || !isGalleryPage(page))
        return Failure(kNotAGallery, utf8FromPath(gallery));
    return std::nullopt;
}

// The records of the folders the run converts in, each read once, as they were before the run;
// and what the run found of every file it names, each looked at once before it writes any.
class FolderRecords {
public:
    FileCensus& census() { return census_; }
    const WorkRecord* of(const fs::path& folder)
    {
        const auto [found, added] = records_.try_emplace(census_.of(folder).identity);
        if (added) found->second = readWorkRecord(folder);
        return found->second.state == FolderRecord::State::read ? &found->second.record : nullptr;
    }

private:
    std::map<std::string, FolderRecord> records_;
    FileCensus census_;
};

// The game's ROMs that a run must never write, by identity: the one log.txt names (in the
// working folder, where the programs run), and the clean ROM and its copy that the record of
// each source's folder names.
std::map<std::string, std::string> romsOf(std::span<const std::pair<std::string, Result<std::vector<fs::path>>>> expanded,
                                          FolderRecords& records)
{
    std::map<std::string, std::string> roms;  // identity -> the ROM as named
    auto add = [&](const std::string& rom) {
        if (!rom.empty()) roms.emplace(fileIdentity(pathFromUtf8(rom)), rom);
    };
    if (const Result<ExtractionLog> log = readExtractionLog(kLogFileName); log.ok()) add(log->romPath);
    std::set<const WorkRecord*> seen;  // each folder's ROMs named once
    for (const auto& [operand, files] : expanded) {
        if (!files.ok()) continue;
        for (const fs::path& source : *files) {
            const fs::path folder = folderOf(source);
            const WorkRecord* record = records.of(folder);
            if (!record || !seen.insert(record).second) continue;
            // The record's paths are as descompressor was given them, in the folder above the
            // record's: where the programs ran, whatever folder this run is in.
            fs::path recordFolder = fs::absolute(folder.empty() ? fs::path(".") : folder).lexically_normal();
            if (recordFolder.filename().empty()) recordFolder = recordFolder.parent_path();
            const fs::path ranIn = recordFolder.parent_path();
            auto addRecorded = [&](const std::string& rom) { roms.emplace(fileIdentity(ranIn / pathFromUtf8(rom)), rom); };
            if (record->cleanRom) addRecorded(record->cleanRom->path);
            if (record->cleanCopy) addRecorded(*record->cleanCopy);
        }
    }
    return roms;
}

// What lands where: a source whose output is one of the run's inputs (a source, the palette) or
// the output of another source is refused; a gallery or a palette of -x that would land on any
// of them, or on each other, refuses the run.
Result<OutputCheck> checkOutputs(std::span<const std::pair<std::string, Result<std::vector<fs::path>>>> expanded,
                                 const ConvertOptions& options, FolderRecords& records, std::optional<RunRefusal>& runRefused)
{
    std::map<std::string, std::string> inputs;  // identity -> name, for messages
    FileCensus& census = records.census();
    auto identityOf = [&](const fs::path& file) { return census.of(file).identity; };
    if (options.palettePath) inputs.emplace(identityOf(pathFromUtf8(*options.palettePath)), *options.palettePath);
    if (options.mapPath) inputs.emplace(identityOf(pathFromUtf8(*options.mapPath)), *options.mapPath);
    const std::map<std::string, std::string> roms = romsOf(expanded, records);
    for (const auto& [operand, files] : expanded)
        if (files.ok())
            for (const fs::path& source : *files) inputs.emplace(identityOf(source), utf8FromPath(source));
    OutputCheck check;
    std::set<std::string> sources;
    std::map<std::string, std::string> outputs;  // identity -> the source that writes it
    for (const auto& [operand, files] : expanded) {
        if (!files.ok()) continue;
        for (const fs::path& source : *files) {
            const std::optional<fs::path> target = targetOf(source, options);
            const std::string sourceIdentity = identityOf(source);
            if (!target || !sources.insert(sourceIdentity).second) continue;
            if (lowerExtension(source) == ".bin") check.anyPicture = true;
            const FileCensus::Facts& facts = census.of(*target);
            const std::string& identity = facts.identity;
            if (const auto rom = roms.find(identity); rom != roms.end())
                check.refused.emplace(sourceIdentity, Failure(kOutputIsTheRom, utf8FromPath(*target), rom->second));
            else if (!facts.placeForAFile)
                check.refused.emplace(sourceIdentity, Failure(kTargetNoPlace, utf8FromPath(*target)));
            else if (const auto input = inputs.find(identity); input != inputs.end())
                check.refused.emplace(sourceIdentity, Failure(kOutputIsAnotherFile, utf8FromPath(*target), input->second));
            else if (const auto output = outputs.find(identity); output != outputs.end())
                check.refused.emplace(sourceIdentity, Failure(kOutputOfAnother, utf8FromPath(*target), output->second));
            else if (std::error_code error; facts.link)
                // Written through, it would replace whatever file it names (another graphics file).
                check.refused.emplace(sourceIdentity, Failure(kTargetIsALink, utf8FromPath(*target),
                                                              utf8FromPath(fs::read_symlink(*target, error))));
            else
                outputs.emplace(identity, utf8FromPath(source));
        }
    }
    // Each file of the run's own: where it would land, in the order of the options that name them.
    auto refuse = [&](const fs::path& file, Failure reason) -> Result<OutputCheck> {
        runRefused = RunRefusal{utf8FromPath(file), std::move(reason)};
        return Failure(runRefused->reason);
    };
    auto landsOnAnother = [&](const fs::path& file) -> std::optional<Failure> {
        const std::string identity = identityOf(file);
        if (const auto rom = roms.find(identity); rom != roms.end()) return Failure(kOutputIsTheRom, utf8FromPath(file), rom->second);
        if (const auto input = inputs.find(identity); input != inputs.end())
            return Failure(kOutputIsAnotherFile, utf8FromPath(file), input->second);
        if (const auto output = outputs.find(identity); output != outputs.end())
            return Failure(kOutputOfAnother, utf8FromPath(file), output->second);
        return std::nullopt;
    };
    // The record of each folder converted in, which the run rewrites: never through a link onto a
    // file of the run or a ROM.
    std::set<std::string> folders;
    for (const auto& [operand, files] : expanded) {
        if (!files.ok()) continue;
        for (const fs::path& source : *files) {
            const fs::path record = recordPathIn(folderOf(source));
            if (!folders.insert(identityOf(record)).second) continue;
            if (std::optional<Failure> clash = landsOnAnother(record)) return refuse(record, *clash);
        }
    }
    if (options.gallery) {
        if (std::optional<Failure> clash = landsOnAnother(*options.gallery)) return refuse(*options.gallery, *clash);
        if (std::optional<Failure> problem = galleryPlaceProblem(*options.gallery)) return refuse(*options.gallery, *problem);
        if (!check.anyPicture) return refuse(*options.gallery, Failure(kGalleryEmpty));
        inputs.emplace(identityOf(*options.gallery), utf8FromPath(*options.gallery));  // written, but by no conversion
    }
    if (options.paletteExport) {
        const fs::path& file = *options.paletteExport;
        const std::string extension = lowerExtension(file);
        if (std::find(kExportExtensions.begin(), kExportExtensions.end(), extension) == kExportExtensions.end())
            return refuse(file, Failure(kExportExtension, kExportExtensionList.format()));
        if (!isPlaceForAFile(file)) return refuse(file, Failure(kGalleryNoPlace));
        if (std::optional<Failure> clash = landsOnAnother(file)) return refuse(file, *clash);
        // Only a palette is written over, as only a gallery is: any other file there is the user's.
        std::error_code error;
        std::vector<uint8_t> there;
        if (fs::exists(file, error) && !(readWholeFile(file, there, kMaxExportedPalette) && isExportedKind(there)))
            return refuse(file, Failure(kNotAPalette, utf8FromPath(file)));
    }
    return check;
}

void printRefusal(std::ostream& out, const std::string& file, const Failure& reason)
{
    print(out, kRefused, file, reason.text());
}

// The palette of -p, read and its row checked before any file is converted; none without -p.
Result<std::optional<PaletteChoice>> loadPaletteChoice(const ConvertOptions& options)
{
    if (!options.palettePath) return std::optional<PaletteChoice>();
    Result<std::vector<Rgb>> colours = loadPalette(pathFromUtf8(*options.palettePath));
    if (!colours.ok()) return colours.failure();
    PaletteChoice choice{*options.palettePath, std::move(*colours), options.row.value_or(0)};
    if (Result<std::vector<Rgb>> row = rowColours(choice, options.depth.value_or(kDefaultDepth)); !row.ok())
        return row.failure();
    return std::optional<PaletteChoice>(std::move(choice));
}

// What the run converts: every name expanded, and what lands where checked, before anything is
// written, so that no output lands on an input.
struct RunPlan {
    Operands operands;
    OutputCheck check;
};

Result<RunPlan> plan(const ConvertOptions& options, FolderRecords& records, std::optional<RunRefusal>& runRefused)
{
    RunPlan run;
    for (const std::string& operand : options.files) run.operands.emplace_back(operand, expandOperand(pathFromUtf8(operand)));
    Result<OutputCheck> check = checkOutputs(run.operands, options, records, runRefused);
    if (!check.ok()) return check.failure();
    run.check = std::move(*check);
    return run;
}


struct Tally {
    size_t written = 0;
    size_t unchanged = 0;
    size_t refused = 0;
    size_t total() const { return written + unchanged + refused; }
};

void printConverted(std::ostream& out, const Converted& converted)
{
    const std::string target = utf8FromPath(converted.target);
    if (converted.unchanged) print(out, kUnchanged, target);
    else if (converted.approximated == 1) print(out, kWrittenApproximated, target, kApproximatedOne.format(1));
    else if (converted.approximated > 1) print(out, kWrittenApproximated, target, kApproximatedMany.format(converted.approximated));
    else print(out, kWritten, target);
}

// Every file of the plan converted once, however often it is named, each named as written, left
// as it was or refused with its reason.
Tally write(const RunPlan& run, const ConvertOptions& options, const std::optional<PaletteChoice>& choice, FolderRecords& records,
            std::vector<GalleryItem>& written, std::vector<RecordedConversion>& recorded, std::ostream& out)
{
    std::set<std::string> converted;  // the sources done, by identity
    Tally tally;
    for (const auto& [operand, files] : run.operands) {
        if (!files.ok()) {
            printRefusal(out, operand, files.failure());
            ++tally.refused;
            continue;
        }
        // The picture of a .bin as the checks found it: missing, not looked for again; there, its
        // stamp.
        auto targetSeen = [&](const fs::path& source) {
            const std::optional<fs::path> target = targetOf(source, options);
            if (!target || lowerExtension(source) != ".bin") return TargetSeen{};
            const FileCensus::Facts& facts = records.census().of(*target);
            return TargetSeen{facts.missing, facts.link ? std::nullopt : facts.stamp};
        };
        for (const fs::path& source : *files) {
            // Closed output: no more files converted that nobody is told of.
            if (!outputStillOpen(out)) {
                ++tally.refused;
                return tally;
            }
            const std::string identity = records.census().of(source).identity;
            if (!converted.insert(identity).second) continue;  // named twice: converted once
            const auto clash = run.check.refused.find(identity);
            const Result<Converted> done =
                clash != run.check.refused.end()
                    ? Result<Converted>(clash->second)
                    : convertOne(source, options, choice, records.of(folderOf(source)), written, recorded, targetSeen(source));
            if (!done.ok()) {
                printRefusal(out, utf8FromPath(source), done.failure());
                ++tally.refused;
                continue;
            }
            printConverted(out, *done);
            ++(done->unchanged ? tally.unchanged : tally.written);
        }
    }
    return tally;
}

// What the run converted, told to the record of each folder, after the files it describes, and
// written only when that changes it. A folder whose record is damaged keeps it as it is, for the
// user to look at.
// `swept`: the identities of the folders rid of dead runs' temporaries already this run.
void writeRecords(const std::vector<RecordedConversion>& recorded, FileCensus& census, const std::set<std::string>& swept,
                  std::ostream& out)
{
    std::map<std::string, std::vector<const RecordedConversion*>> byFolder;
    for (const RecordedConversion& conversion : recorded) byFolder[census.of(conversion.folder).identity].push_back(&conversion);
    for (const auto& [identity, conversions] : byFolder) {
        const fs::path& folder = conversions.front()->folder;
        FolderRecord record = readWorkRecord(folder);
        if (record.state == FolderRecord::State::damaged) {
            print(out, kRecordIgnored, utf8FromPath(recordPathIn(folder)));
            continue;
        }
        const std::string before = formatWorkRecord(record.record);
        for (const RecordedConversion* conversion : conversions) {
            std::map<std::string, RecordedPicture>& pictures = record.record.pictures;
            if (!conversion->hashesOnly) {
                pictures[conversion->picture] = conversion->entry;
            } else if (const auto entry = pictures.find(conversion->picture); entry != pictures.end()) {
                // A picture converted back is conversor's own only while it is the very picture written.
                entry->second.asWritten = entry->second.asWritten && entry->second.pictureHash == conversion->entry.pictureHash;
                entry->second.pictureHash = conversion->entry.pictureHash;
                entry->second.fileHash = conversion->entry.fileHash;
                entry->second.pictureStamp.reset();  // seen again when a picture is next written or found so
            }
        }
        if (formatWorkRecord(record.record) == before) continue;
        if (!writeWorkRecord(folder, record.record, kTemporaryTag, swept.contains(identity))) print(out, kRecordNotWritten, utf8FromPath(recordPathIn(folder)));
    }
}

// The colours the gallery may show: every row of -p's palette at each depth, else the grey ramp.
GalleryColours galleryColours(const std::optional<PaletteChoice>& choice)
{
    GalleryColours colours;
    for (size_t d = 0; d < kGalleryDepths.size(); ++d) {
        const unsigned depth = kGalleryDepths[d];
        if (!choice) {
            colours.rows[d].push_back(distinctColours(greyRamp(1u << depth)));
            colours.mapRows[d] = colours.rows[d];
            continue;
        }
        colours.palettePath = choice->path;
        PaletteChoice row = *choice;
        for (row.row = 0; (size_t{row.row} + 1) << depth <= choice->colours.size(); ++row.row)
            if (Result<std::vector<Rgb>> rowOf = rowColours(row, depth); rowOf.ok()) colours.rows[d].push_back(std::move(*rowOf));
        // A map's picture holds its rows as one palette, each entry told apart from all before it.
        const size_t count = size_t{1} << depth;
        const size_t rows = depth >= 8 ? 1 : std::min<size_t>(colours.rows[d].size(), kMapRowMask + 1);
        if (Result<std::vector<Rgb>> all = shownColours(*choice, depth, rows); all.ok())
            for (size_t r = 0; r < rows; ++r)
                colours.mapRows[d].emplace_back(all->begin() + static_cast<std::ptrdiff_t>(r * count),
                                                all->begin() + static_cast<std::ptrdiff_t>((r + 1) * count));
    }
    return colours;
}

// The gallery of -g, each graphic with where it lives in the ROM when the log of the
// extraction beside names it.
Status writeGalleryOf(const fs::path& gallery, std::vector<GalleryItem> written, const std::optional<PaletteChoice>& choice)
{
    std::string rom;
    if (const Result<ExtractionLog> log = readExtractionLog(kLogFileName); log.ok()) {
        rom = log->romPath;
        for (GalleryItem& item : written) {
            const std::string name = lowerCase(item.file.filename().string());
            for (const LogEntry& entry : log->entries)
                if (lowerCase(entry.name) == name) {
                    item.entryAddress = entry.entryAddress;
                    item.pointer = entry.pointer;
                    item.blockLength = entry.blockLength;
                }
        }
    }
    if (!writeGallery(gallery, written, galleryColours(choice), rom)) return Failure(kGalleryWriteFailed, utf8FromPath(gallery));
    return {};
}

// The palette of -x: the chosen row (or the grey ramp) at the run's depth, in the colours the
// pictures carry.
Status exportPalette(const fs::path& file, const ConvertOptions& options, const std::optional<PaletteChoice>& choice)
{
    const unsigned depth = options.depth.value_or(kDefaultDepth);
    const Result<std::vector<Rgb>> colours = choice ? rowColours(*choice, depth) : distinctColours(greyRamp(1u << depth));
    if (!colours.ok()) return colours.failure();
    const std::string name = choice ? choice->path + " linha " + std::to_string(choice->row) : std::string("cinza");
    const std::optional<std::string> text = exportedPalette(file, *colours, name);
    if (!text || !writeFileAtomically(file, {reinterpret_cast<const uint8_t*>(text->data()), text->size()}, kTemporaryTag))
        return Failure(kPaletteWriteFailed, utf8FromPath(file));
    return {};
}

// The folders the run writes files in: each source's, the gallery's, the -x palette's; each once.
std::vector<fs::path> foldersWritten(const RunPlan& run, const ConvertOptions& options, FileCensus& census)
{
    std::vector<fs::path> folders;
    std::set<std::string> seen;
    auto add = [&](const fs::path& file) {
        const fs::path folder = folderOf(file);
        if (seen.insert(census.of(folder).identity).second) folders.push_back(folder);
    };
    for (const auto& [operand, files] : run.operands)
        if (files.ok())
            for (const fs::path& source : *files) add(source);
    if (options.gallery) add(*options.gallery);
    if (options.paletteExport) add(*options.paletteExport);
    return folders;
}

// The program, in the steps of every one: the command line; the palette loaded, the plan, the
// palette of -x, the conversions and the gallery; and how the run ended (1 when a file was
// refused, though the others were converted).
int convert(std::span<const std::string> args, std::ostream& out)
{
    ConvertOptions options;
    if (const std::optional<int> status = readCommandLine(args, out, options)) return *status;
    const Result<std::optional<PaletteChoice>> choice = loadPaletteChoice(options);
    if (!choice.ok()) return reportFailure(out, choice.failure());
    std::optional<RunRefusal> runRefused;
    FolderRecords records;  // each folder's, read once for the checks and the conversions
    const Result<RunPlan> run = plan(options, records, runRefused);
    if (!run.ok()) {
        printRefusal(out, runRefused->file, runRefused->reason);
        return 1;
    }
    if (options.paletteExport) {
        if (Status exported = exportPalette(*options.paletteExport, options, *choice); !exported.ok())
            return reportFailure(out, exported.failure());
        print(out, kPaletteWritten, utf8FromPath(*options.paletteExport));
    }
    // Each folder the run writes in is rid of a dead run's leftovers once, before the first file,
    // and synced once, after the last.
    const std::vector<fs::path> folders = foldersWritten(*run, options, records.census());
    std::set<std::string> swept;
    for (const fs::path& folder : folders) {
        removeLeftoversIn(folder, kTemporaryTag);
        swept.insert(records.census().of(folder).identity);
    }
    std::vector<GalleryItem> written;  // what each picture written shows, for the gallery
    std::vector<RecordedConversion> recorded;
    const Tally tally = write(*run, options, *choice, records, written, recorded, out);
    writeRecords(recorded, records.census(), swept, out);
    if (tally.total() > 1) print(out, kBatchSummary, tally.written, tally.unchanged, tally.refused);
    if (options.gallery) {
        if (written.empty()) {
            printRefusal(out, utf8FromPath(*options.gallery), Failure(kGalleryEmpty));
            return 1;
        }
        if (Status gallery = writeGalleryOf(*options.gallery, std::move(written), *choice); !gallery.ok())
            return reportFailure(out, gallery.failure());
        print(out, kGalleryWritten, utf8FromPath(*options.gallery));
    }
    for (const fs::path& folder : folders) syncFolder(folder);
    return tally.refused == 0 ? 0 : 1;
}

}  // namespace

int runConversor(std::span<const std::string> args, std::ostream& out)
{
    return runReportingMemory(out, [&] {
        // A run stopped by a signal or Ctrl-C ends with status 1, each file old or new.
        InterruptScope interrupts;
        return convert(args, out);
    });
}
