#include "convert.h"

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "command_line.h"
#include "console.h"
#include "conversion.h"
#include "extraction_log.h"
#include "file_io.h"
#include "gallery.h"
#include "messages.h"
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
};

// What lands where: a source whose output is one of the run's inputs (a source, the palette) or
// the output of another source is refused; a gallery that would land on any of them refuses
// the run.
Result<OutputCheck> checkOutputs(std::span<const std::pair<std::string, Result<std::vector<fs::path>>>> expanded,
                                 const ConvertOptions& options)
{
    std::map<std::string, std::string> inputs;  // identity -> name, for messages
    if (options.palettePath) inputs.emplace(fileIdentity(pathFromUtf8(*options.palettePath)), *options.palettePath);
    for (const auto& [operand, files] : expanded)
        if (files.ok())
            for (const fs::path& source : *files) inputs.emplace(fileIdentity(source), source.string());
    OutputCheck check;
    std::set<std::string> sources;
    std::map<std::string, std::string> outputs;  // identity -> the source that writes it
    for (const auto& [operand, files] : expanded) {
        if (!files.ok()) continue;
        for (const fs::path& source : *files) {
            const std::optional<fs::path> target = targetOf(source);
            const std::string sourceIdentity = fileIdentity(source);
            if (!target || !sources.insert(sourceIdentity).second) continue;
            const std::string identity = fileIdentity(*target);
            if (const auto input = inputs.find(identity); input != inputs.end())
                check.refused.emplace(sourceIdentity, Failure(kOutputIsInput, target->string(), input->second));
            else if (const auto output = outputs.find(identity); output != outputs.end())
                check.refused.emplace(sourceIdentity, Failure(kOutputOfAnother, target->string(), output->second));
            else
                outputs.emplace(identity, source.string());
        }
    }
    if (options.gallery) {
        const std::string identity = fileIdentity(*options.gallery);
        if (!isPlaceForAFile(*options.gallery)) return Failure(kGalleryNoPlace);
        if (const auto input = inputs.find(identity); input != inputs.end())
            return Failure(kOutputIsInput, options.gallery->string(), input->second);
        if (const auto output = outputs.find(identity); output != outputs.end())
            return Failure(kOutputOfAnother, options.gallery->string(), output->second);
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

Result<RunPlan> plan(const ConvertOptions& options)
{
    RunPlan run;
    for (const std::string& operand : options.files) run.operands.emplace_back(operand, expandOperand(pathFromUtf8(operand)));
    Result<OutputCheck> check = checkOutputs(run.operands, options);
    if (!check.ok()) return check.failure();
    run.check = std::move(*check);
    return run;
}

// Every file of the plan converted once, however often it is named, each named as written or
// refused with its reason; whether all of them were converted.
bool write(const RunPlan& run, const ConvertOptions& options, const std::optional<PaletteChoice>& choice,
           std::vector<GalleryItem>& written, std::vector<RecordedConversion>& recorded, std::ostream& out)
{
    std::set<std::string> converted;  // the sources done, by identity
    bool all = true;
    for (const auto& [operand, files] : run.operands) {
        if (!files.ok()) {
            printRefusal(out, operand, files.failure());
            all = false;
            continue;
        }
        for (const fs::path& source : *files) {
            const std::string identity = fileIdentity(source);
            if (!converted.insert(identity).second) continue;  // named twice: converted once
            fs::path target = source;
            const auto clash = run.check.refused.find(identity);
            const Status done = clash != run.check.refused.end() ? Status(clash->second)
                                                                 : convertOne(source, target, options, choice, written, recorded);
            if (done.ok()) {
                print(out, kWritten, target.string());
            } else {
                printRefusal(out, source.string(), done.failure());
                all = false;
            }
        }
    }
    return all;
}

// What the run converted, told to the record of each folder, after the files it describes. A
// folder whose record is damaged keeps it as it is, for the user to look at.
void writeRecords(const std::vector<RecordedConversion>& recorded, std::ostream& out)
{
    std::map<std::string, std::vector<const RecordedConversion*>> byFolder;
    for (const RecordedConversion& conversion : recorded) byFolder[fileIdentity(conversion.folder)].push_back(&conversion);
    for (const auto& [identity, conversions] : byFolder) {
        const fs::path& folder = conversions.front()->folder;
        FolderRecord record = readWorkRecord(folder);
        if (record.state == FolderRecord::State::damaged) {
            print(out, kRecordIgnored, recordPathIn(folder).string());
            continue;
        }
        bool changed = false;
        for (const RecordedConversion* conversion : conversions) {
            std::map<std::string, RecordedPicture>& pictures = record.record.pictures;
            if (!conversion->hashesOnly) {
                pictures[conversion->picture] = conversion->entry;
                changed = true;
            } else if (const auto entry = pictures.find(conversion->picture); entry != pictures.end()) {
                entry->second.pictureHash = conversion->entry.pictureHash;
                entry->second.fileHash = conversion->entry.fileHash;
                changed = true;
            }
        }
        if (changed && !writeWorkRecord(folder, record.record, kTemporaryTag))
            print(out, kRecordNotWritten, recordPathIn(folder).string());
    }
}

// The gallery of -g, each picture with where it lives in the ROM when the log of the
// extraction beside names it.
Status writeGalleryOf(const fs::path& gallery, std::vector<GalleryItem> written)
{
    std::string rom;
    if (const Result<ExtractionLog> log = readExtractionLog(kLogFileName); log.ok()) {
        rom = log->romPath;
        for (GalleryItem& item : written) {
            fs::path file = item.image;
            const std::string name = lowerCase(file.replace_extension(".bin").filename().string());
            for (const LogEntry& entry : log->entries)
                if (lowerCase(entry.name) == name) {
                    item.entryAddress = entry.entryAddress;
                    item.pointer = entry.pointer;
                    item.blockLength = entry.blockLength;
                }
        }
    }
    if (!writeGallery(gallery, written, rom)) return Failure(kGalleryWriteFailed, gallery.string());
    return {};
}

// The program, in the steps of every one: the command line; the palette loaded, the plan, the
// writing; and how the run ended (1 when a file was refused, though the others were converted).
int convert(std::span<const std::string> args, std::ostream& out)
{
    ConvertOptions options;
    if (const std::optional<int> status = readCommandLine(args, out, options)) return *status;
    const Result<std::optional<PaletteChoice>> choice = loadPaletteChoice(options);
    if (!choice.ok()) return reportFailure(out, choice.failure());
    const Result<RunPlan> run = plan(options);
    if (!run.ok()) {
        printRefusal(out, options.gallery->string(), run.failure());
        return 1;
    }
    std::vector<GalleryItem> written;  // what each picture written shows, for the gallery
    std::vector<RecordedConversion> recorded;
    const bool all = write(*run, options, *choice, written, recorded, out);
    writeRecords(recorded, out);
    if (options.gallery) {
        if (Status gallery = writeGalleryOf(*options.gallery, std::move(written)); !gallery.ok())
            return reportFailure(out, gallery.failure());
        print(out, kGalleryWritten, options.gallery->string());
    }
    return all ? 0 : 1;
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
