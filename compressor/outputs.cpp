#include "outputs.h"

#include <algorithm>
#include <cassert>
#include <map>
#include <optional>
#include <system_error>

#include "checksum.h"
#include "graphics_table.h"
#include "kept_copy.h"
#include "layout.h"
#include "compressor_messages.h"
#include "patch.h"

namespace fs = std::filesystem;

using namespace compressor_messages;

Result<std::vector<uint8_t>> makePatch(std::span<const uint8_t> before, const KnownSource& known, std::span<const uint8_t> after,
                                       PatchFormat format)
{
    if (format == PatchFormat::bps) {
        return makeBpsPatch(before.subspan(romDataStart(before.size())), after.subspan(romDataStart(after.size())), known);
    }
    std::optional<std::vector<uint8_t>> ips = makeIpsPatch(before, after);
    if (!ips) return Failure(kIpsOutOfReach);
    return std::move(*ips);
}

namespace {

// What the run reads: the ROM, log.txt, the image of -a and every listed graphics file.
std::vector<fs::path> runInputs(const InsertOptions& options, const Update& update)
{
    std::vector<fs::path> inputs = {update.source, kLogFileName};
    if (options.patchSource) inputs.push_back(*options.patchSource);
    for (const LogEntry& entry : update.log.entries) inputs.push_back(graphicsFilePath(entry.name));
    return inputs;
}

}  // namespace

Status checkOutputs(const InsertOptions& options, const Update& update)
{
    const fs::path& source = update.source;
    const bool inPlace = update.inPlace;
    // Each name looked at once: the inputs' identities, then each output's against them and the
    // outputs before it.
    const std::vector<fs::path> inputs = runInputs(options, update);
    std::map<std::string, fs::path> known;  // identity -> the name, for messages
    for (const fs::path& input : inputs) known.emplace(fileIdentity(input), input);
    const std::string sourceIdentity = fileIdentity(source);
    // The image -a names must outlive the run: a patch of bytes the run writes over applies to nothing.
    if (options.patchSource && reachSameFile(*options.patchSource, update.written))
        return Failure(kPatchSourceIsWritten, utf8FromPath(*options.patchSource));
    std::vector<fs::path> outputs;
    if (options.saveAs && !inPlace) {
        if (!isPlaceForAFile(*options.saveAs)) return Failure(kNoPlaceForAFile, "-s", utf8FromPath(*options.saveAs));
        if (fileIdentity(*options.saveAs) == sourceIdentity)
            return Failure(kAnotherNameOfTheRom, utf8FromPath(*options.saveAs), utf8FromPath(source));
        outputs.push_back(*options.saveAs);
    }
    if (options.patchPath) {
        if (!isPlaceForAFile(*options.patchPath)) return Failure(kNoPlaceForAFile, "-b", utf8FromPath(*options.patchPath));
        // Nor may a patch go over the clean ROM or a copy of it: the image it applies to.
        std::vector<fs::path> kept = keptCopiesBeside(update.written);
        if (!inPlace) {
            const std::vector<fs::path> more = keptCopiesBeside(source);
            kept.insert(kept.end(), more.begin(), more.end());
        }
        if (update.record.state == FolderRecord::State::read) {
            const WorkRecord& record = update.record.record;
            if (record.cleanRom) kept.push_back(pathFromUtf8(record.cleanRom->path));
            if (record.cleanCopy) kept.push_back(pathFromUtf8(*record.cleanCopy));
        }
        for (const fs::path& copy : kept)
            if (reachSameFile(*options.patchPath, copy))
                return Failure(kOutputIsInput, utf8FromPath(*options.patchPath), utf8FromPath(copy));
        outputs.push_back(*options.patchPath);
    }
    // The record too, which the run may write (a copy kept, the images written): never through a
    // link onto one of the files above.
    outputs.push_back(recordPathIn(kGraphicsDirectory));
    for (const fs::path& output : outputs) {
        const auto [found, added] = known.emplace(fileIdentity(output), output);
        if (!added) return Failure(kOutputIsInput, utf8FromPath(output), utf8FromPath(found->second));
    }
    return {};
}

Status lockOutputs(const InsertOptions& options, const Update& update, OutputLocks& locks)
{
    const fs::path& written = update.written;
    const bool inPlace = update.inPlace;
    switch (UpdateLock::acquire(written, locks.image)) {
    case UpdateLock::Outcome::locked: break;
    case UpdateLock::Outcome::busy: return Failure(kRomBusy, utf8FromPath(written));
    case UpdateLock::Outcome::notALock:
        return Failure(kNotALock, utf8FromPath(UpdateLock::lockFileOf(written)), utf8FromPath(written));
    case UpdateLock::Outcome::failed: {
        std::error_code error;
        return inPlace && !fs::exists(written, error) ? Failure(kRomNotFound, utf8FromPath(written))
                                                      : Failure(kCannotWrite, utf8FromPath(written));
    }
    }
    // A journal's second file is only ever a patch, and never one of what the run reads.
    auto isAPatch = [&](const fs::path& patch) {
        const std::string extension = lowerExtension(patch);
        if (extension != ".bps" && extension != ".ips") return false;
        const std::vector<fs::path> inputs = runInputs(options, update);
        return std::none_of(inputs.begin(), inputs.end(), [&](const fs::path& input) { return reachSameFile(patch, input); });
    };
    locks.recovery = recoverInterruptedCommit(written, kTemporaryTag, isAPatch);
    if (locks.recovery.failed) return Failure(kCommitUnfinished, utf8FromPath(written));
    removeLeftovers(written, kTemporaryTag);
    if (!options.patchPath) return {};
    switch (UpdateLock::acquire(*options.patchPath, locks.patch)) {
    case UpdateLock::Outcome::locked: break;
    case UpdateLock::Outcome::busy: return Failure(kPatchBusy, utf8FromPath(*options.patchPath));
    case UpdateLock::Outcome::notALock:
        return Failure(kNotALock, utf8FromPath(UpdateLock::lockFileOf(*options.patchPath)), utf8FromPath(*options.patchPath));
    case UpdateLock::Outcome::failed: return Failure(kCannotWrite, utf8FromPath(*options.patchPath));
    }
    removeLeftovers(*options.patchPath, kTemporaryTag);
    return {};
}

void applyPlan(std::vector<uint8_t>& image, const ExtractionLog& log, const Plan& plan)
{
    const uint32_t header = romDataStart(image.size());
    for (size_t i = 0; i < log.entries.size(); ++i)
        if (plan.newPointers[i]) store24(image, header + tableEntryOffset(log.entries[i].entryAddress), *plan.newPointers[i]);
    for (const Write& write : plan.writes) {
        growToHold(image, uint64_t{write.offset} + write.bytes.size());
        std::copy(write.bytes.begin(), write.bytes.end(), image.begin() + header + write.offset);
    }
}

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

Status writeOutputs(const InsertOptions& options, const Update& update, std::span<const uint8_t> patch,
                    std::span<const uint8_t> image, bool writeImage, InterruptScope& interrupts)
{
    const bool inPlace = update.inPlace;
    std::error_code error;
    std::optional<PendingFile> patchFile;
    if (options.patchPath) {
        patchFile.emplace(*options.patchPath, patch, kTemporaryTag);
        if (!patchFile->ready()) return Failure(kPatchWriteError, utf8FromPath(*options.patchPath));
    }
    if (!writeImage) {
        interrupts.letRunFinish();
        if (patchFile && !patchFile->commit()) return Failure(kPatchWriteError, utf8FromPath(*options.patchPath));
        return {};
    }
    // With -s the new image takes the ROM's permission bits.
    const std::optional<fs::perms> permissions =
        inPlace ? std::nullopt : std::optional(fs::status(update.source, error).permissions());
    PendingFile imageFile(update.written, image, kTemporaryTag, permissions);
    if (!imageFile.ready()) return Failure(kWriteError);
    if (!patchFile) {
        interrupts.letRunFinish();
        if (!imageFile.commit()) return Failure(kWriteError);
        return {};
    }
    switch (commitTogether(imageFile, *patchFile, interrupts, kTemporaryTag)) {
    case CommitOutcome::done: return {};
    case CommitOutcome::firstFailed: return Failure(kWriteError);
    case CommitOutcome::secondFailed: return Failure(kPatchWriteError, utf8FromPath(*options.patchPath));
    }
    return Failure(kWriteError);
}
