#include "image_outputs.h"

#include <algorithm>
#include <cassert>
#include <optional>
#include <system_error>

#include "checksum.h"
#include "layout.h"
#include "rom.h"
#include "shared_messages.h"
#include "update_messages.h"

namespace fs = std::filesystem;

using namespace update_messages;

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

Status lockOutputs(const ImageUpdate& update, OutputLocks& locks)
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
        return std::none_of(update.inputs.begin(), update.inputs.end(), [&](const fs::path& input) { return reachSameFile(patch, input); });
    };
    locks.recovery = recoverInterruptedCommit(written, update.tag, isAPatch);
    if (locks.recovery.failed) return Failure(kCommitUnfinished, utf8FromPath(written));
    removeLeftovers(written, update.tag);
    if (!update.patchPath) return {};
    switch (UpdateLock::acquire(*update.patchPath, locks.patch)) {
    case UpdateLock::Outcome::locked: break;
    case UpdateLock::Outcome::busy: return Failure(kPatchBusy, utf8FromPath(*update.patchPath));
    case UpdateLock::Outcome::notALock:
        return Failure(kNotALock, utf8FromPath(UpdateLock::lockFileOf(*update.patchPath)), utf8FromPath(*update.patchPath));
    case UpdateLock::Outcome::failed: return Failure(kCannotWrite, utf8FromPath(*update.patchPath));
    }
    removeLeftovers(*update.patchPath, update.tag);
    return {};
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

Status writeOutputs(const ImageUpdate& update, std::span<const uint8_t> patch, std::span<const uint8_t> image, bool writeImage,
                    InterruptScope& interrupts)
{
    const bool inPlace = update.inPlace;
    std::error_code error;
    std::optional<PendingFile> patchFile;
    if (update.patchPath) {
        patchFile.emplace(*update.patchPath, patch, update.tag);
        if (!patchFile->ready()) return Failure(kPatchWriteError, utf8FromPath(*update.patchPath));
    }
    if (!writeImage) {
        interrupts.letRunFinish();
        if (patchFile && !patchFile->commit()) return Failure(kPatchWriteError, utf8FromPath(*update.patchPath));
        return {};
    }
    // With -s the new image takes the ROM's permission bits.
    const std::optional<fs::perms> permissions =
        inPlace ? std::nullopt : std::optional(fs::status(update.source, error).permissions());
    PendingFile imageFile(update.written, image, update.tag, permissions);
    if (!imageFile.ready()) return Failure(kWriteError);
    if (!patchFile) {
        interrupts.letRunFinish();
        if (!imageFile.commit()) return Failure(kWriteError);
        return {};
    }
    switch (commitTogether(imageFile, *patchFile, interrupts, update.tag)) {
    case CommitOutcome::done: return {};
    case CommitOutcome::firstFailed: return Failure(kWriteError);
    case CommitOutcome::secondFailed: return Failure(kPatchWriteError, utf8FromPath(*update.patchPath));
    }
    return Failure(kWriteError);
}
