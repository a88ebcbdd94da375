/*
 * Dumps the strings that a ROM's pointer table leads to into a text script, and puts the strings
 * of such a script back into a ROM image. The command line decides the direction: a script to
 * insert goes to insert, anything else to dump. The header that dump writes, with the ROM's size
 * and CRC, the paths and the pointer layout, is what insert later reads to find the same files and
 * to recognise the ROM. Insertion is planned and applied to a copy in memory, and the image
 * reaches the disk only at the commit, after the outputs are checked and locked. Failures travel
 * back as Result or Status and become the exit status through reportFailure.
 */
#include "text_run.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "checksum.h"
#include "decompress.h"
#include "extraction_log.h"
#include "image_outputs.h"
#include "image_update.h"
#include "insertion.h"
#include "shared_messages.h"
#include "console.h"
#include "file_io.h"
#include "graphics_table.h"
#include "layout.h"
#include "rom.h"
#include "rom_text.h"
#include "script_file.h"
#include "script_text.h"
#include "text_table.h"
#include "texto_command_line.h"
#include "texto_messages.h"

namespace fs = std::filesystem;

namespace {

using namespace texto_messages;

constexpr const char* kDefaultScript = "roteiro.txt";
constexpr const char* kTemporaryTag = "texto-tmp";
// No script texto writes comes near this: 65536 strings of a bank each would, but no game has them.
constexpr uintmax_t kMaxScriptFile = uintmax_t{64} << 20;

// A path that is no regular file and a read that fails both end as kRomNotFound with the name as
// given; the reader's own failure is not passed on.
Result<LoadedRom> loadRom(const std::string& name)
{
    std::error_code error;
    const fs::path path = pathFromUtf8(name);
    if (!fs::is_regular_file(path, error)) return Failure(kRomNotFound, name);
    Result<LoadedRom> loaded = readRomImage(path, kMaxRomFileSize);
    if (!loaded.ok()) return Failure(kRomNotFound, name);
    return loaded;
}

// The script of the ROM's strings: each pointer's entry, its string as the table shows it; and
// how many strings the pointers lead to (pointers may share one).
struct Dumped {
    Script script;
    size_t strings = 0;
};
// One string that cannot be decoded fails the whole dump, so a partial script is never returned.
// Entries keep the order of the pointers, and pointers sharing a string each get their own copy of
// its lines.
Result<Dumped> dumpScript(const LoadedRom& loaded, const TextTable& table, const ScriptHeader& header)
{
    const std::span<const uint8_t> data = romData(loaded.rom.image);
    const BusMapping mapping = mappingOf(data, loaded.rom.hasCopierHeader, loaded.rom.image);
    Result<std::vector<PointedString>> pointers = readPointers(data, mapping, header);
    if (!pointers.ok()) return pointers.failure();
    const CodeBook book(table);
    Script script;
    script.header = header;
    for (const PointedString& pointer : *pointers) {
        const std::optional<DecodedString> string = decodeString(data, pointer.at, book, kMaxStringBytes);
        if (!string) return Failure(kStringWithoutEnd, pointer.pointer, pointer.target);
        script.entries.push_back({pointer.pointer, string->lines, 0});
    }
    // std::unique drops only neighbouring duplicates, hence the sort. Starts 0x100, 0x80, 0x100
    // become 0x80, 0x100, 0x100 and count as 2 strings for 3 pointers.
    std::vector<size_t> starts;
    for (const PointedString& pointer : *pointers) starts.push_back(pointer.at);
    std::sort(starts.begin(), starts.end());
    const size_t strings = static_cast<size_t>(std::unique(starts.begin(), starts.end()) - starts.begin());
    return Dumped{std::move(script), strings};
}

// The script written, unless a file of that name holds another text: that may be the user's
// work, which no dump replaces.
Status writeScript(const std::string& name, const std::string& text, bool& unchanged)
{
    const fs::path path = pathFromUtf8(name);
    std::error_code error;
    // symlink_status looks at the link itself, so even a link whose target is gone counts as an
    // existing file, and the next test refuses links whatever text they lead to.
    if (fs::exists(fs::symlink_status(path, error))) {
        std::vector<uint8_t> there;
        // The order matters: the file is read only once it is known to be regular, and its bytes
        // are compared only after a complete read.
        if (!fs::is_regular_file(fs::symlink_status(path, error)) || !readWholeFile(path, there, kMaxScriptFile) ||
            std::string(there.begin(), there.end()) != text)
            return Failure(kScriptExists, name);
        unchanged = true;
        return {};
    }
    if (!writeFileAtomically(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, kTemporaryTag))
        return Failure(kScriptWriteFailed, name);
    return {};
}

int dump(const TextOptions& options, std::ostream& out)
{
    const Result<LoadedRom> loaded = loadRom(*options.dumpRom);
    if (!loaded.ok()) return reportFailure(out, loaded.failure());
    const Result<TextTable> table = readTextTable(*options.table);
    if (!table.ok()) return reportFailure(out, table.failure());
    // Tested before anything is decoded, since the table's end is what tells where a string stops.
    if (!table->end) return reportFailure(out, Failure(kTableWithoutEnd, *options.table));
    ScriptHeader header;
    // Size and CRC cover the whole loaded image, not just the part romData returns. insert
    // compares them over the same bytes, so the two must change together.
    header.romSize = loaded->rom.image.size();
    header.romCrc = crc32Of(loaded->rom.image);
    header.romPath = *options.dumpRom;
    header.tablePath = *options.table;
    header.pointerTable = *options.pointerTable;
    header.pointerCount = *options.pointerCount;
    header.pointerBits = options.longPointers ? 24 : 16;
    const Result<Dumped> dumped = dumpScript(*loaded, *table, header);
    if (!dumped.ok()) return reportFailure(out, dumped.failure());
    const Script& script = dumped->script;
    const std::string name = options.scriptOut.value_or(kDefaultScript);
    bool unchanged = false;
    if (Status written = writeScript(name, formatScript(script), unchanged); !written.ok()) return reportFailure(out, written.failure());
    if (unchanged) print(out, kScriptUnchanged, name);
    else print(out, kScriptWritten, name, kPointers.format(script.entries.size()), kTexts.format(dumped->strings));
    return 0;
}

// The graphics blocks of the game's image, as its table gives them: where no string may go.
std::vector<DataStretch> graphicsBlocks(std::span<const uint8_t> data)
{
    std::vector<DataStretch> blocks;
    std::vector<uint8_t> output;
    for (uint32_t index = 0; index < kTableEntries; ++index) {
        const uint32_t entry = tableEntryOffset(tableEntryAddress(index));
        // The first entry that would run past the data ends the walk.
        if (entry + kTableEntrySize > data.size()) break;
        // Little-endian, three bytes: 34 12 9A gives 0x9A1234. The declared size below is read the
        // same way from two bytes.
        const uint32_t pointer = data[entry] | uint32_t{data[entry + 1]} << 8 | uint32_t{data[entry + 2]} << 16;
        const uint32_t declared = data[entry + kDeclaredSizeField] | uint32_t{data[entry + kDeclaredSizeField + 1]} << 8;
        const uint32_t offset = loRomToPc(pointer);
        // An offset past the end must not reach subspan, whose behaviour is then undefined; the
        // entry is skipped and the walk goes on.
        if (offset >= data.size()) continue;
        output.assign(declared + kDecodeSlack, 0);
        // The decoded bytes are thrown away. The table gives only a block's start and its declared
        // size, so decoding is how the length it takes up in the ROM is found.
        const DecodeResult decoded = decodeBlock(data.subspan(offset), declared, output);
        blocks.push_back({offset, decoded.blockLength});
    }
    return blocks;
}

// The region of -r, where it may be: within the ROM, over no graphics block of the game's image,
// nor over compressor's own region.
Result<std::optional<DataStretch>> regionOf(const TextOptions& options, std::span<const uint8_t> image)
{
    // No region asked for is a success holding an empty optional, not a failure. Past this line
    // regionSize is read untested, so it must be set whenever regionBase is.
    if (!options.regionBase) return std::optional<DataStretch>();
    const std::span<const uint8_t> data = romData(image);
    const DataStretch region{*options.regionBase, *options.regionSize};
    // The last byte is inclusive, for the messages only: base 0x100000 with size 0x8000 gives
    // 0x107FFF, while the tests use the exclusive end 0x108000.
    const unsigned first = *options.regionBase, last = static_cast<unsigned>(region.end() - 1);
    if (region.end() > data.size()) return Failure(kRegionOutsideRom, first, last);
    if (isTheGamesImage(image)) {
        // Two half-open stretches overlap when each starts before the other ends. A block that
        // ends at 0x100000 therefore does not clash with a region that starts there.
        for (const DataStretch& block : graphicsBlocks(data))
            if (block.offset < region.end() && region.offset < block.end()) return Failure(kRegionOverBlocks, first, last);
        const DataStretch compressor{kDefaultRegionBase, kDefaultRegionSize};
        if (compressor.offset < region.end() && region.offset < compressor.end())
            return Failure(kRegionOverCompressor, first, last, kDefaultRegionBase, kDefaultRegionBase + kDefaultRegionSize - 1);
    }
    return std::optional<DataStretch>(region);
}

// No output lands on what the run reads, -s is not the ROM by another name, and the image to
// be written is not held open by another program (an emulator), which would refuse it at the end.
Status checkOutputs(const ImageUpdate& update, const std::optional<fs::path>& saveAs)
{
    FileCensus census;
    // A file that does not exist yet cannot be held open, so the access test is made only when
    // there is one.
    if (!census.of(update.written).missing && writeAccessOf(update.written) == WriteAccess::heldByAnother)
        return Failure(kRomHeldOpen, utf8FromPath(update.written));
    std::vector<fs::path> outputs;
    // When writing in place the target is itself an input, so it is left out of the outputs;
    // listed there, it would clash with the source.
    if (saveAs && !update.inPlace) {
        // A name that resolves to the source has already been taken as in place by insert. What is
        // caught here is a different name with the same file identity.
        if (census.of(*saveAs).identity == census.of(update.source).identity)
            return Failure(kAnotherNameOfTheRom, utf8FromPath(*saveAs), utf8FromPath(update.source));
        outputs.push_back(*saveAs);
    }
    if (update.patchPath) outputs.push_back(*update.patchPath);
    return checkOutputsApart(census, update.inputs, outputs);
}

// The script's "# rom" line made to name the image as it now is, so that the next insertion of
// the same script needs no -a; the rest of the script, the user's work, as it is.
void updateScriptRom(const std::string& scriptName, const std::string& text, std::span<const uint8_t> image)
{
    // The leading newline ties the match to the start of a line.
    const size_t start = text.find("\n# rom ");
    if (start == std::string::npos) return;
    const size_t end = text.find('\n', start + 1);
    // The text "\n# rom " is 7 characters, so start + 7 is the first digit of the size. The inner
    // find stops at the space after the size, the outer one at the space after the CRC, and the
    // path begins just behind it.
    const size_t pathAt = text.find(' ', text.find(' ', start + 7) + 1);
    // A line without all its fields leaves the script untouched; the comparison with end keeps a
    // space from a later line from being taken for this one's.
    if (end == std::string::npos || pathAt == std::string::npos || pathAt > end) return;
    char line[64];
    // The longest result fits: 7 characters, up to 20 digits for a 64-bit size, a space, 8 hex
    // digits and a space make 37, plus the terminator.
    std::snprintf(line, sizeof line, "\n# rom %zu %08x ", image.size(), static_cast<unsigned>(crc32Of(image)));
    const std::string updated = text.substr(0, start) + line + text.substr(pathAt + 1);
    writeFileAtomically(pathFromUtf8(scriptName), {reinterpret_cast<const uint8_t*>(updated.data()), updated.size()}, kTemporaryTag);
}

// Everything that can be refused is checked before the locks are taken, so a failure up to there
// leaves the ROM and the script as they were.
int insert(const TextOptions& options, std::ostream& out)
{
    const std::string scriptName = *options.insertScript;
    std::vector<uint8_t> scriptBytes;
    std::error_code error;
    if (!fs::is_regular_file(pathFromUtf8(scriptName), error) || !readWholeFile(pathFromUtf8(scriptName), scriptBytes, kMaxScriptFile))
        return reportFailure(out, Failure(kScriptUnreadable, scriptName));
    const std::string scriptText(scriptBytes.begin(), scriptBytes.end());
    const Result<Script> script = parseScript(scriptText, scriptName);
    if (!script.ok()) return reportFailure(out, script.failure());
    const ScriptHeader& header = script->header;
    const std::string romName = options.otherRom ? utf8FromPath(*options.otherRom) : header.romPath;
    const Result<LoadedRom> loaded = loadRom(romName);
    if (!loaded.ok()) return reportFailure(out, loaded.failure());
    const std::vector<uint8_t>& asRead = loaded->rom.image;
    const uint32_t crc = crc32Of(asRead);
    // The ROM named in the script must match its recorded size and CRC, because the pointer
    // table's place was noted for that image. One given explicitly through otherRom is accepted
    // without this test.
    if (!options.otherRom && (crc != header.romCrc || asRead.size() != header.romSize))
        return reportFailure(out, Failure(kScriptOfAnotherRom, scriptName, romName, header.romCrc, crc, romName));
    const Result<TextTable> table = readTextTable(header.tablePath);
    if (!table.ok()) return reportFailure(out, table.failure());
    if (!table->end) return reportFailure(out, Failure(kTableWithoutEnd, header.tablePath));
    const Result<std::optional<DataStretch>> region = regionOf(options, asRead);
    if (!region.ok()) return reportFailure(out, region.failure());

    ImageUpdate update;
    update.source = pathFromUtf8(romName);
    update.inPlace = !options.saveAs || sameResolvedName(*options.saveAs, update.source);
    update.written = update.inPlace ? update.source : *options.saveAs;
    update.patchPath = options.patchPath;
    // The format is dereferenced untested, so a patch name without a known format must have been
    // refused before this point.
    if (options.patchPath) update.patchFormat = *patchFormatOf(*options.patchPath);
    // These are the files the run reads, which checkOutputs keeps the outputs from landing on.
    update.inputs = {update.source, pathFromUtf8(scriptName), pathFromUtf8(header.tablePath)};
    update.tag = kTemporaryTag;
    // The folder's record, when texto runs where the graphics were extracted.
    if (fs::is_directory(kGraphicsDirectory, error)) {
        update.recordFolder = kGraphicsDirectory;
        update.record = readWorkRecord(kGraphicsDirectory);
    }
    if (Status outputs = checkOutputs(update, options.saveAs); !outputs.ok()) return reportFailure(out, outputs.failure());

    const std::span<const uint8_t> data = romData(asRead);
    const BusMapping mapping = mappingOf(data, loaded->rom.hasCopierHeader, asRead);
    const CodeBook book(*table);
    const Result<InsertionPlan> plan = planInsertion(data, mapping, book, *script, scriptName, *region);
    if (!plan.ok()) return reportFailure(out, plan.failure());
    // With nothing changed the run ends here, unless a separate image or a patch was asked for:
    // those are still produced.
    if (plan->changed == 0) {
        print(out, kNothingChanged);
        if (!options.saveAs && !options.patchPath) return 0;
    }
    // The edits go into a copy, since asRead is still needed unmodified for the comparisons below
    // and for the commit.
    std::vector<uint8_t> image = asRead;
    const size_t start = romDataStart(image.size());
    const bool checksumWasRight = loaded->rom.checksum == romChecksum(data);
    // Plan offsets count from the start of the ROM data, so start is added: with start at 0x200,
    // offset 0x8000 lands on image byte 0x8200. The copy checks no bounds; each write must already
    // fit in the image.
    for (const StringWrite& write : plan->strings) std::copy(write.bytes.begin(), write.bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(start + write.offset));
    for (const PointerWrite& write : plan->pointers) std::copy(write.bytes.begin(), write.bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(start + write.offset));
    // A checksum that was right stays right.
    if (checksumWasRight && loaded->headerFound && image != asRead) fixChecksum(image);

    // Declared at function level so that it stays in scope through the commit, the record and the
    // rewriting of the script.
    OutputLocks locks;
    if (Status locked = lockOutputs(update, locks); !locked.ok()) return reportFailure(out, locked.failure());
    reportRecovery(update, locks.recovery, out);
    if (update.record.state == FolderRecord::State::damaged) print(out, kRecordIgnored, utf8FromPath(recordPathIn(kGraphicsDirectory)));
    if (plan->changed > 0) {
        std::string said = kInserted.format(kChangedTexts.format(plan->changed), kKeptTexts.format(plan->kept));
        if (*region)
            said += kRegionUse.format(unsigned((*region)->offset), unsigned((*region)->end() - 1), plan->regionUsed,
                                      (*region)->size - plan->regionUsed);
        printText(out, said + ".", Ending::line);
    }
    InterruptScope interrupts;
    // This run has no source stretches to report, so the callback gives an empty list for any
    // image.
    const auto searched = [](std::span<const uint8_t>) { return std::vector<SourceStretch>(); };
    if (Status committed = commitUpdate(update, asRead, image, searched, interrupts, out); !committed.ok())
        return reportFailure(out, committed.failure());
    // The record keeps where moved strings lie, which compressor's region must not cover.
    if (!update.recordFolder.empty() && update.record.state != FolderRecord::State::damaged) {
        // Read again after the commit, so that the moved strings are added to the record as it now
        // stands on disk, not to the copy read before.
        FolderRecord after = readWorkRecord(update.recordFolder);
        if (after.state != FolderRecord::State::damaged) {
            bool added = false;
            for (const StringWrite& write : plan->strings)
                if (write.moved) {
                    after.record.texts.emplace_back(write.offset, write.bytes.size());
                    added = true;
                }
            // The record is rewritten only if a string moved. A failure is just reported and the
            // status stays 0, because the image has already been committed.
            if (added && !writeWorkRecord(update.recordFolder, after.record, kTemporaryTag))
                print(out, kRecordNotWritten, utf8FromPath(recordPathIn(update.recordFolder)));
        }
    }
    // Only an in-place run changes the ROM the script names. With a separate output the source
    // still has the recorded size and CRC, so the script stays valid.
    if (update.inPlace && image != asRead) updateScriptRom(scriptName, scriptText, image);
    return 0;
}

int run(std::span<const std::string> args, std::ostream& out)
{
    TextOptions options;
    // A returned status means the run ends here with it; otherwise options has been filled in.
    if (const std::optional<int> status = readCommandLine(args, out, options)) return *status;
    if (options.insertScript) return insert(options, out);
    // dump dereferences dumpRom, table, pointerTable and pointerCount untested, so all four must
    // be set whenever insertScript is not.
    return dump(options, out);
}

}  // namespace

int runTexto(std::span<const std::string> args, std::ostream& out)
{
    return runReportingMemory(out, [&] { return run(args, out); });
}
