#include "extract.h"

#include <algorithm>
#include <cassert>
#include <filesystem>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "console.h"
#include "extraction_log.h"
#include "file_io.h"
#include "graphics_table.h"
#include "descompressor_messages.h"
#include "options.h"
#include "rom.h"
#include "table_decoder.h"
#include "kept_copy.h"
#include "work_record.h"

namespace fs = std::filesystem;

namespace {

using namespace descompressor_messages;

constexpr std::string_view kProgram = "descompressor.exe";
// What the command line gives: the ROM of -i.
struct Settings {
    std::optional<std::string> rom;
};

constexpr auto kOptions = bindOptions<Settings>({
    // any argument that begins with -i
    {{"-i", 1, kRomWords, true, kRomHelp}, setText<Settings, &Settings::rom>},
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

// The ROM path of the command line, refused when log.txt could not hold it. Returns the status
// to end with at once, its messages printed, or none: the run goes on.
std::optional<int> readCommandLine(std::span<const std::string> args, std::ostream& out, std::string& romPath)
{
    const std::string usage = usageLine(kProgram, kOptions.options);
    const Result<Arguments> arguments = parseArguments(kOptions.options, args);
    if (const std::optional<int> status = beginRun(out, kBanner, arguments, kOptions.options, usage)) return *status;
    const std::optional<std::string> romArgument = romPathFrom(*arguments, args.size());
    if (!romArgument) {
        print(out, kUsage, usage);
        return 1;
    }
    if (romArgument->find_first_of("\r\n") != std::string::npos) return reportFailure(out, Failure(kPathWithLineBreak));
    romPath = *romArgument;
    return std::nullopt;
}

// Whether the run may write over an earlier extraction: asked only when there is one, and
// refused by "n", "N" or no answer at all.
bool mayWriteOver(std::istream& in, std::ostream& out)
{
    std::error_code error;
    if (!std::filesystem::is_directory(kGraphicsDirectory, error)) return true;
    print(out, kOverwriteQuestion);
    out.flush();
    const std::optional<char> answer = readAnswer(in);
    if (!answer) print(out, kNoAnswer);
    return answer && *answer != 'n' && *answer != 'N';
}

// The image read whole, nothing said of it yet: kRomTooLarge, or the loader's reason.
Result<LoadedRom> readImage(const std::string& romPath)
{
    const fs::path romFile = pathFromUtf8(romPath);
    std::error_code error;
    if (fs::is_regular_file(romFile, error) && fs::file_size(romFile, error) > kMaxRomFileSize)
        return Failure(kRomTooLarge, romPath);
    return readRomImage(romFile, kMaxRomFileSize);
}

// What the run reads before the question, saying nothing: the image and, when it is the game's,
// its blocks decoded, which tell an edit that is in the ROM from one that is not. Each is hashed
// here once, for everything the run compares and records.
struct ReadGame {
    Result<LoadedRom> image;
    std::optional<Result<std::vector<Graphic>>> graphics;
    ContentHash romHash;
    // One a decoded graphic, in their order: its hash, its file's name and path.
    std::vector<ContentHash> graphicHashes;
    std::vector<std::string> graphicNames;
    std::vector<fs::path> graphicPaths;
};

ReadGame readGame(const std::string& romPath)
{
    ReadGame game{readImage(romPath), std::nullopt, {}, {}, {}, {}};
    if (!game.image.ok()) return game;
    game.romHash = contentHashOf(game.image->rom.image);
    if (!checkGame(game.image->rom).ok()) return game;
    game.graphics = decodeTable(game.image->rom);
    if (game.graphics->ok())
        for (const Graphic& graphic : **game.graphics) {
            game.graphicHashes.push_back(contentHashOf(graphic.bytes));
            game.graphicNames.push_back(graphicsFileName(graphic.entryAddress));
            game.graphicPaths.push_back(graphicsFilePath(game.graphicNames.back()));
        }
    return game;
}

// The image checked to be the game's, what is wrong with it said. One that cannot be read is
// named twice: the loader's reason, then kRomNotFound.
Result<Rom> checkedGame(Result<LoadedRom>& image, const std::string& romPath, std::ostream& out)
{
    if (!image.ok()) {
        if (image.failure().is(kRomTooLarge)) return image.failure();
        print(out, image.failure());
        return Failure(kRomNotFound);
    }
    Rom& rom = image->rom;
    if (Status archive = checkNotArchive(rom, romPath); !archive.ok()) return archive.failure();
    if (!image->headerFound) print(out, kInvalidRom);
    rom.setPath(romPath);
    if (Status game = checkGame(rom); !game.ok()) return game.failure();
    return std::move(rom);
}

// The graphics files of an earlier extraction that an overwrite would lose: those whose content
// is not what the record says was extracted (without a hash recorded, not what the image holds)
// and not what the image decodes to either (the game's graphics, none when it does not decode).
// Each file's bytes, read here once for the run, go to `found`.
using FilesFound = std::map<std::string, std::vector<uint8_t>>;
std::vector<std::string> editsNotInRom(const FolderRecord& record, const ReadGame& game, FilesFound& found)
{
    std::error_code error;
    if (!fs::is_directory(kGraphicsDirectory, error)) return {};
    // A table decoded whole has a graphic, a name and a path at each entry's index.
    const bool decoded = game.graphics && game.graphics->ok();
    assert(!decoded || game.graphicNames.size() == kTableEntries);
    std::vector<std::string> edited;
    for (uint32_t index = 0; index < kTableEntries; ++index) {
        const std::string name = decoded ? game.graphicNames[index] : graphicsFileName(tableEntryAddress(index));
        std::vector<uint8_t> bytes;
        const fs::path computed = decoded ? fs::path() : graphicsFilePath(name);
        if (!readWholeFile(decoded ? game.graphicPaths[index] : computed, bytes)) continue;
        const ContentHash hash = contentHashOf(bytes);
        found.emplace_hint(found.end(), name, std::move(bytes));
        const auto extracted = record.record.extracted.find(name);
        const bool recorded = record.state == FolderRecord::State::read && extracted != record.record.extracted.end();
        if (recorded && std::find(extracted->second.begin(), extracted->second.end(), hash) != extracted->second.end())
            continue;
        if (!decoded) {
            if (recorded) edited.push_back(name);
            continue;
        }
        if (game.graphicHashes[index] != hash) edited.push_back(name);
    }
    return edited;
}

void printEdits(std::ostream& out, const std::vector<std::string>& edited)
{
    if (edited.empty()) return;
    std::string names;
    for (const std::string& name : edited) names += (names.empty() ? "" : ", ") + name;
    if (edited.size() == 1) print(out, kEditNotInRom, names);
    else print(out, kEditsNotInRom, edited.size(), names);
}

constexpr std::string_view kKeptEditsPrefix = "editados-";

// The edited files copied into a new folder "arquivos/editados-N", never one that is there.
Result<fs::path> keepEdits(const std::vector<std::string>& edited)
{
    constexpr int kMostFolders = 10000;
    for (int n = 1; n <= kMostFolders; ++n) {
        const fs::path folder = fs::path(kGraphicsDirectory) / (std::string(kKeptEditsPrefix) + std::to_string(n));
        std::error_code error;
        if (fs::exists(fs::symlink_status(folder, error))) continue;
        if (!fs::create_directory(folder, error)) return Failure(kEditsNotKept, utf8FromPath(folder));
        for (const std::string& name : edited) {
            std::vector<uint8_t> bytes;
            if (!readWholeFile(graphicsFilePath(name), bytes) || !writeFileAtomically(folder / name, bytes, kTemporaryTag))
                return Failure(kEditsNotKept, utf8FromPath(folder));
        }
        return folder;
    }
    return Failure(kEditsNotKept, utf8FromPath((fs::path(kGraphicsDirectory) / "editados-N")));
}

// Every file the extraction writes (log.txt, the record, each graphics file) checked before the
// first is: none may be the ROM by any name (a link, a hard link, the ROM named log.txt), none
// another of them (a link or hard link among them would have one written over the other), and
// each must be a regular file or nothing, never a folder or a device to be replaced.
Status checkOutputPlaces(const std::string& romPath, const ReadGame& game, FileCensus& census)
{
    const std::string rom = fileIdentity(pathFromUtf8(romPath));
    const fs::path log = kLogFileName;
    const fs::path record = recordPathIn(kGraphicsDirectory);
    std::vector<const fs::path*> outputs = {&log, &record};
    for (const fs::path& graphic : game.graphicPaths) outputs.push_back(&graphic);
    std::unordered_map<std::string_view, const fs::path*> seen;  // identity (the census keeps it) -> the output of it
    for (const fs::path* output : outputs) {
        const FileCensus::Facts& facts = census.of(*output);
        if (facts.identity == rom) return Failure(kOutputIsTheRom, utf8FromPath(*output), romPath);
        if (!facts.placeForAFile) return Failure(kOutputNoPlace, utf8FromPath(*output));
        const auto [found, added] = seen.emplace(facts.identity, output);
        if (!added) return Failure(kOutputIsAnotherOutput, utf8FromPath(*output), utf8FromPath(*found->second));
    }
    return {};
}

// The ROM held against compressor's updates from before it is read until the folder is made
// from it: a run that updated it meanwhile would leave a folder of neither image. One that is not
// there, or cannot be locked, is left to the reading to say what is wrong with it.
Status lockRom(const std::string& romPath, std::unique_ptr<UpdateLock>& lock)
{
    std::error_code error;
    const fs::path rom = pathFromUtf8(romPath);
    if (!fs::is_regular_file(rom, error)) return {};
    switch (UpdateLock::acquire(rom, lock)) {
    case UpdateLock::Outcome::busy: return Failure(kRomBusy, romPath);
    case UpdateLock::Outcome::notALock: return Failure(kNotALock, utf8FromPath(UpdateLock::lockFileOf(rom)), romPath);
    case UpdateLock::Outcome::locked:
    case UpdateLock::Outcome::failed: break;
    }
    return {};
}

// The record of this extraction: the clean ROM kept from an earlier one of another image,
// confirmed (with the path now given) by one of the same; the pictures as they were. Its files'
// hashes are set apart, as extractedHashes takes them.
WorkRecord nextRecord(const FolderRecord& earlier, const std::optional<RecordedRom>& keptClean, const ReadGame& game,
                      const std::string& romPath)
{
    WorkRecord record = earlier.state == FolderRecord::State::read ? earlier.record : WorkRecord{};
    const ContentHash& romHash = game.romHash;
    if (!record.cleanRom && keptClean) {
        record.cleanRom = keptClean;
        if (keptClean->hash != romHash) record.cleanCopy = keptClean->path;
    }
    // The same image again confirms the path; whether it was ever vouched for stays as it was.
    if (!record.cleanRom || record.cleanRom->hash == romHash)
        record.cleanRom = RecordedRom{romHash, romPath, record.cleanRom && record.cleanRom->unconfirmed};
    return record;
}

// Every file's hash as written now and, while the files are replaced, its `earlier` ones too.
std::map<std::string, std::vector<ContentHash>> extractedHashes(const ReadGame& game,
                                                                const std::map<std::string, std::vector<ContentHash>>* earlier)
{
    std::map<std::string, std::vector<ContentHash>> extracted;
    const std::vector<Graphic>& graphics = **game.graphics;
    for (size_t i = 0; i < graphics.size(); ++i) {
        const std::string& name = game.graphicNames[i];
        // The table's names come in order, so each goes in at the end with no search.
        std::vector<ContentHash>& hashes = extracted.try_emplace(extracted.end(), name)->second;
        hashes.push_back(game.graphicHashes[i]);
        if (!earlier) continue;
        if (const auto old = earlier->find(name); old != earlier->end())
            for (const ContentHash& hash : old->second)
                if (std::find(hashes.begin(), hashes.end(), hash) == hashes.end()) hashes.push_back(hash);
    }
    return extracted;
}

// Whether the regular file at `filePath` holds exactly `bytes`: its size first, then its content.
bool holdsBytes(const fs::path& filePath, std::span<const uint8_t> bytes)
{
    std::error_code error;
    // file_size reports anything but a regular file as an error: one look for both.
    if (fs::file_size(filePath, error) != bytes.size() || error) return false;
    std::vector<uint8_t> current;
    return readWholeFile(filePath, current, bytes.size()) && std::equal(current.begin(), current.end(), bytes.begin(), bytes.end());
}

// Each graphics file written whole under a temporary name and renamed over the old one (unless it
// holds those bytes already), so that a run stopped anywhere leaves every file with its old
// content or its new, never a part, and
// the record takes either for no edit meanwhile; then the record of them; then log.txt, renamed
// last, names the set once all of it is new. Whether the record could be written goes to
// `recordWritten`.
Status writeExtraction(const std::string& romPath, const ReadGame& game, const FolderRecord& earlier,
                       const std::optional<RecordedRom>& keptClean, FileCensus& census, const FilesFound& found,
                       bool& recordWritten, InterruptScope& interrupts)
{
    std::error_code error;
    const std::vector<Graphic>& graphics = **game.graphics;
    std::filesystem::create_directory(kGraphicsDirectory, error);
    // A killed run's temporaries go first, all of the folder's in one pass (the record's among
    // them), and those of the folders of kept edits (a run killed while it kept them).
    removeLeftoversIn(kGraphicsDirectory, kTemporaryTag, kKeptEditsPrefix);
    constexpr bool kSwept = true;
    WorkRecord record = nextRecord(earlier, keptClean, game, romPath);
    recordWritten = true;
    if (earlier.state == FolderRecord::State::read) {
        const std::map<std::string, std::vector<ContentHash>> earlierHashes = std::move(record.extracted);
        record.extracted = extractedHashes(game, &earlierHashes);
        recordWritten = writeWorkRecord(kGraphicsDirectory, record, kTemporaryTag, kSwept);
    }
    std::string log = formatLogHead(romPath, kTableEntries);
    for (size_t i = 0; i < graphics.size(); ++i) {
        const Graphic& graphic = graphics[i];
        const std::filesystem::path& filePath = game.graphicPaths[i];
        // A file that holds the decoded bytes already is left alone: a rename over it would only
        // make the file system write it out again. One the checks found missing is not looked for,
        // and one read before the question is not read again.
        const bool missing = census.of(filePath).missing;
        const auto read = found.find(game.graphicNames[i]);
        const bool holds = !missing && (read != found.end() ? std::equal(read->second.begin(), read->second.end(),
                                                                        graphic.bytes.begin(), graphic.bytes.end())
                                                            : holdsBytes(filePath, graphic.bytes));
        if (!holds) {
            PendingFile file(filePath, graphic.bytes, kTemporaryTag, std::nullopt, Durability::renameOnly, missing);
            if (!file.commit()) return Failure(kGraphicsWriteError, utf8FromPath(filePath));
        }
        log += formatLogEntry(graphic.entryAddress, graphic.pointer, graphic.blockLength);
        log += kLogLineEnd;
    }
    record.extracted = extractedHashes(game, nullptr);
    recordWritten = writeWorkRecord(kGraphicsDirectory, record, kTemporaryTag, kSwept) &&
                    recordWritten;
    const auto* text = reinterpret_cast<const uint8_t*>(log.data());
    // The log's rename is the run's last step: from here a signal lets it end as it will.
    interrupts.letRunFinish();
    if (holdsBytes(kLogFileName, {text, log.size()})) return {};
    if (!writeFileAtomically(kLogFileName, {text, log.size()}, kTemporaryTag)) return Failure(kLogWriteError);
    return {};
}

// The program, in the steps of every one: the command line; the input loaded and the plan (every
// block decoded: nothing is written until all of them were read whole), both done once before
// the question and said after it; the writing; and how the run ended.
int extract(std::span<const std::string> args, std::istream& in, std::ostream& out, InterruptScope& interrupts)
{
    std::string romPath;
    if (const std::optional<int> status = readCommandLine(args, out, romPath)) return *status;
    std::unique_ptr<UpdateLock> lock;
    if (Status locked = lockRom(romPath, lock); !locked.ok()) return reportFailure(out, locked.failure());
    const FolderRecord record = readWorkRecord(kGraphicsDirectory);
    if (record.state == FolderRecord::State::damaged) print(out, kRecordIgnored, utf8FromPath(recordPathIn(kGraphicsDirectory)));
    ReadGame game = readGame(romPath);
    FilesFound found;
    const std::vector<std::string> edited = editsNotInRom(record, game, found);
    printEdits(out, edited);
    std::error_code error;
    const bool extractedBefore = fs::is_directory(kGraphicsDirectory, error);
    // An image that is not there or not the game's is said before the question: no answer
    // would matter then.
    Result<Rom> rom = checkedGame(game.image, romPath, out);
    if (!rom.ok()) return reportFailure(out, rom.failure());
    if (!mayWriteOver(in, out)) return 1;
    print(out, kChecksum, rom->checksum);
    // Decoded before the question, as every image of the game is.
    assert(game.graphics);
    const Result<std::vector<Graphic>>& graphics = *game.graphics;
    if (!graphics.ok()) return reportFailure(out, graphics.failure());
    // What the checks find of the outputs serves the writing too: a name found missing is not
    // looked for again.
    FileCensus census;
    if (Status places = checkOutputPlaces(romPath, game, census); !places.ok()) return reportFailure(out, places.failure());
    if (!edited.empty()) {
        const Result<fs::path> kept = keepEdits(edited);
        if (!kept.ok()) return reportFailure(out, kept.failure());
        print(out, kEditsKept, utf8FromPath(*kept));
    }
    // With no record of the clean ROM, a copy compressor kept beside this image is the clean ROM:
    // extracting from the hack it made must not record the hack as clean. A folder extracted
    // before that lost its record may hold a hack too: what is recorded then is not vouched for.
    std::optional<RecordedRom> keptClean;
    if (record.state != FolderRecord::State::read || !record.record.cleanRom) {
        if (const std::optional<KeptCopy> kept = newestKeptCopy(pathFromUtf8(romPath)); kept && kept->bytes != rom->image) {
            keptClean = RecordedRom{contentHashOf(kept->bytes), utf8FromPath(kept->path), true};
            print(out, kCleanRomFromKeptCopy, keptClean->path, romPath);
        } else if (extractedBefore) {
            keptClean = RecordedRom{game.romHash, romPath, true};
        }
    }
    if (!outputStillOpen(out)) return reportFailure(out, Failure(kOutputClosed));
    bool recordWritten = false;
    if (Status written = writeExtraction(romPath, game, record, keptClean, census, found, recordWritten, interrupts);
        !written.ok())
        return reportFailure(out, written.failure());
    if (!recordWritten) print(out, kRecordNotWritten, utf8FromPath(recordPathIn(kGraphicsDirectory)));
    // A ROM dropped on the program leaves the user no working directory to look in.
    const bool dropped = args.size() == kDroppedArgumentCount;
    const fs::path folder = dropped ? fs::absolute(kGraphicsDirectory, error) : fs::path(kGraphicsDirectory);
    print(out, kExtracted, graphics->size(), utf8FromPath(folder));
    return 0;
}

}  // namespace

int runDescompressor(std::span<const std::string> args, std::istream& in, std::ostream& out)
{
    return runReportingMemory(out, [&] {
        // A run stopped by a signal or Ctrl-C ends with status 1, each file old or new.
        InterruptScope interrupts;
        return extract(args, in, out, interrupts);
    });
}
