/*
 * Turns a finished ROM image into files on disk, with an optional patch and a copy of the clean
 * ROM kept beforehand. A caller takes the locks with lockOutputs first, since that also settles
 * what a killed run left, and can tell the user about it through reportRecovery. commitUpdate then
 * drives the rest: it chooses the patch's source, builds the patch in memory, keeps the clean
 * copy, and only then hands both results to writeOutputs. The work record is copied, changed along
 * the way and saved again after the outputs are in place. Failures come back as a Status or Result
 * carrying the message to show.
 */
#include "image_outputs.h"

#include <algorithm>
#include <cassert>
#include <optional>
#include <system_error>

#include "checksum.h"
#include "clean_rom.h"
#include "console.h"
#include "layout.h"
#include "rom.h"
#include "shared_messages.h"
#include "update_messages.h"

namespace fs = std::filesystem;

using namespace update_messages;

namespace {

// Runs before the outputs are written, because an in-place write replaces the very bytes that may
// need keeping. A failed copy stops the update, while a record that cannot be saved only prints a
// warning. `record` is changed in place, so the caller goes on with the updated one.
Result<KeptClean> keepCleanRom(const ImageUpdate& update, const ImageAsRead& read, const CleanRomView& view, WorkRecord& record,
                               bool patchFromRead, std::ostream& out)
{
    Result<KeptClean> kept = keepCleanCopy(update, read, view, record, patchFromRead);
    if (!kept.ok()) return kept.failure();
    // An empty recordFolder means that the run keeps no record, so the change then stays in
    // memory.
    if (kept->recordChanged && !update.recordFolder.empty() && !writeWorkRecord(update.recordFolder, record, update.tag))
        print(out, kRecordNotWritten, utf8FromPath(recordPathIn(update.recordFolder)));
    if (kept->made) print(out, kCleanCopyKept, *kept->made);
    if (kept->sourceCopy) print(out, kPatchSourceCopyKept, *kept->sourceCopy);
    return kept;
}

// What the user is told of the patch's source before it is written: a lost clean ROM, or no
// record of one.
void sayPatchSource(const PatchSource& source, const ImageUpdate& update, const WorkRecord& record, std::ostream& out)
{
    switch (source.doubt) {
    case PatchSource::Doubt::none: break;
    // Reads record.cleanRom without a check: this doubt may only come with a record that names a
    // clean ROM.
    case PatchSource::Doubt::cleanRomLost: print(out, kCleanRomMissing, record.cleanRom->path, source.name); break;
    case PatchSource::Doubt::fromKeptCopy: print(out, kPatchFromKeptCopy, source.name, utf8FromPath(update.source)); break;
    case PatchSource::Doubt::maybeNotClean: print(out, kPatchMaybeNotClean, source.name); break;
    case PatchSource::Doubt::unconfirmed: print(out, kPatchFromUnconfirmed, source.name); break;
    }
}

}  // namespace


Result<std::vector<uint8_t>> makePatch(std::span<const uint8_t> before, const KnownSource& known, std::span<const uint8_t> after,
                                       PatchFormat format)
{
    if (format == PatchFormat::bps) {
        // Each side's header is cut by its own size, so an image with a copier header and one
        // without still line up at the same ROM offsets.
        return makeBpsPatch(before.subspan(romDataStart(before.size())), after.subspan(romDataStart(after.size())), known);
    }
    // IPS makes no use of `known`; an empty result means that the change lies past what the format
    // can address.
    std::optional<std::vector<uint8_t>> ips = makeIpsPatch(before, after);
    if (!ips) return Failure(kIpsOutOfReach);
    return std::move(*ips);
}

// The image is locked first, then the patch. The locks live in `locks`, so the caller must keep it
// alive until the outputs are written.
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
        // The error code makes fs::exists report trouble without throwing. In place, a missing
        // file is the likelier mistake and gets its own message; elsewhere the written file need
        // not exist yet.
        std::error_code error;
        return inPlace && !fs::exists(written, error) ? Failure(kRomNotFound, utf8FromPath(written))
                                                      : Failure(kCannotWrite, utf8FromPath(written));
    }
    }
    // A journal's second file is only ever a patch, and never one of what the run reads.
    auto isAPatch = [&](const fs::path& patch) {
        const std::string extension = lowerExtension(patch);
        if (extension != ".bps" && extension != ".ips") return false;
        // Compares the files reached and not the spelling of the paths, so an input named in
        // another way is still refused.
        return std::none_of(update.inputs.begin(), update.inputs.end(), [&](const fs::path& input) { return reachSameFile(patch, input); });
    };
    // Done under the image's lock and before removeLeftovers, since an unfinished commit may still
    // need the files that the cleanup would delete. The result is stored before the failure check,
    // so the caller has it either way.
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

std::optional<PatchFormat> patchFormatOf(const fs::path& path)
{
    const std::string extension = lowerExtension(path);
    if (extension == ".bps") return PatchFormat::bps;
    if (extension == ".ips") return PatchFormat::ips;
    return std::nullopt;
}

void reportRecovery(const ImageUpdate& update, const CommitRecovery& recovery, std::ostream& out)
{
    for (const fs::path& journal : recovery.ignored) print(out, kJournalIgnored, utf8FromPath(journal));
    if (recovery.completed) print(out, kCommitCompleted, utf8FromPath(update.written), utf8FromPath(*recovery.completed));
    if (recovery.alreadyInPlace) print(out, kCommitFoundDone, utf8FromPath(update.written), utf8FromPath(*recovery.alreadyInPlace));
}

uint32_t fixChecksum(std::vector<uint8_t>& image)
{
    const std::optional<size_t> header = findInternalHeader(image, hasCopierHeaderForSize(image.size()));
    assert(header);
    // The sum is taken with the fields as a valid pair would leave them: complement FFFF, checksum 0.
    store16(image, *header + kComplementField, 0xFFFF);
    // A valid pair's four bytes add up to 510 whatever the checksum: FF+FF+00+00 is 510, and so is
    // 12+34+ED+CB for checksum 1234. Writing the real pair afterwards therefore leaves the sum
    // true.
    store16(image, *header + kChecksumField, 0x0000);
    const uint16_t checksum = romChecksum(romData(image));
    store16(image, *header + kComplementField, checksum ^ 0xFFFFu);
    store16(image, *header + kChecksumField, checksum);
    return checksum;
}

// Both files are prepared in full before either is put in place, so a failure while preparing
// leaves the existing image and patch as they were.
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
        // Comes after the preparation and directly before the commit, the step that should not be
        // cut short.
        interrupts.letRunFinish();
        if (patchFile && !patchFile->commit()) return Failure(kPatchWriteError, utf8FromPath(*update.patchPath));
        return {};
    }
    // With -s the new image takes the ROM's permission bits.
    const std::optional<fs::perms> permissions =
        inPlace ? std::nullopt : std::optional(fs::status(update.source, error).permissions());
    // In place no permissions are passed; otherwise they come from the source read.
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
    // An outcome other than the three above counts as a write error.
    return Failure(kWriteError);
}

Status commitUpdate(const ImageUpdate& update, std::span<const uint8_t> asRead, std::span<const uint8_t> image,
                    const std::function<std::vector<SourceStretch>(std::span<const uint8_t>)>& searchedIn,
                    InterruptScope& interrupts, std::ostream& out)
{
    // In place, an image that comes out as it was read is not written again: only the patch, if any.
    const bool imageChanged = !std::equal(image.begin(), image.end(), asRead.begin(), asRead.end());
    // Writing to another file always produces the image, even when its bytes equal those read.
    const bool imageRewritten = !update.inPlace || imageChanged;
    if (!imageRewritten && !update.patchPath) return {};
    // A working copy: `update` is const, and the changes reach the disk only through
    // writeWorkRecord.
    WorkRecord record = update.record.record;
    const CleanRomView view = lookForCleanRom(update);
    // The image's hash is taken only where it is compared with the record's or recorded.
    const bool hashed = view.recorded || update.inPlace;
    // Without a hash the field holds a default value, which is why the CRC below is passed on only
    // when `hashed` is true.
    const ImageAsRead read{asRead, hashed ? contentHashOf(asRead) : ContentHash{}};
    std::optional<PatchSource> source;
    std::vector<uint8_t> patch;
    if (update.patchPath) {
        Result<PatchSource> chosen = choosePatchSource(update, record, read, view);
        if (!chosen.ok()) return chosen.failure();
        source = std::move(*chosen);
        // A view into source->bytes, so `source` must not be reassigned while it is in use.
        const std::span<const uint8_t> before = source->bytes;
        // IPS records count from the start of the file, so a header in only one of the two would
        // shift every ROM byte by its size.
        if (update.patchFormat == PatchFormat::ips && romDataStart(before.size()) != romDataStart(image.size()))
            return Failure(kIpsHeadersDiffer, source->name, utf8FromPath(update.written));
        const std::vector<SourceStretch> searched = searchedIn(before);
        KnownSource known{searched, std::nullopt};
        // The hash of the image as read is its ROM data's CRC-32 where it has no copier header.
        if (source->theImageAsRead && hashed && romDataStart(before.size()) == 0) known.crc = read.hash.crc;
        Result<std::vector<uint8_t>> made = makePatch(before, known, image, update.patchFormat);
        if (!made.ok()) return made.failure();
        patch = std::move(*made);
    }
    // Checked before the first file is written, and again after the messages about the copy and
    // the patch's source, so that a closed output stops the run with the image and patch
    // untouched.
    if (!outputStillOpen(out)) return Failure(kOutputClosed);
    // With no rewrite nothing is about to be lost, so an empty KeptClean stands in and the steps
    // below need no special case.
    const Result<KeptClean> kept =
        imageRewritten ? keepCleanRom(update, read, view, record, source && source->theImageAsRead, out) : Result<KeptClean>(KeptClean{});
    if (!kept.ok()) return kept.failure();
    if (source) {
        // In place, the image as read lives on in its kept copy.
        if (source->theImageAsRead && update.inPlace && kept->readKeptIn) source->name = *kept->readKeptIn;
        // Comes after the name is settled, so that the user is pointed to the kept copy and not to
        // a file about to be overwritten.
        sayPatchSource(*source, update, record, out);
    }
    if (!outputStillOpen(out)) return Failure(kOutputClosed);
    if (Status wrote = writeOutputs(update, patch, image, imageRewritten, interrupts); !wrote.ok()) return wrote;
    // While nothing vouches for the clean ROM, the record keeps what compressor wrote: no clean
    // ROM, and no copy of it needed before a later run writes over it. An image written as it was
    // read (nothing changed) is no such evidence: it may be the clean ROM itself.
    const ContentHash writtenHash = contentHashOf(image);
    // A run that brings the image back to the recorded clean ROM has changed it, yet its hash must
    // not be listed as a written one.
    const bool changed = imageChanged && !(record.cleanRom && record.cleanRom->hash == writtenHash);
    // An unconfirmed clean ROM counts as none here, and a damaged record gets no new entry. This
    // follows a successful write, so only hashes of images really in place are added; failing to
    // save them is just a warning.
    if ((!record.cleanRom || record.cleanRom->unconfirmed) && changed && update.record.state != FolderRecord::State::damaged) {
        record.written.push_back(writtenHash);
        if (!update.recordFolder.empty() && !writeWorkRecord(update.recordFolder, record, update.tag))
            print(out, kRecordNotWritten, utf8FromPath(recordPathIn(update.recordFolder)));
    }
    if (source) {
        // Uses the bytes held in memory, because in place the file they were read from may have
        // been replaced by now.
        const std::span<const uint8_t> applied =
            update.patchFormat == PatchFormat::bps ? source->bytes.subspan(romDataStart(source->bytes.size())) : source->bytes;
        print(out, kPatchWrittenFor, utf8FromPath(*update.patchPath), source->name, crc32Of(applied));
    }
    // In place, the update is announced only when the image was rewritten and the folder's record
    // was read; a run that wrote only the patch has already said so above.
    if (!update.inPlace) print(out, kImageWritten, utf8FromPath(update.written));
    else if (imageRewritten && update.record.state == FolderRecord::State::read) print(out, kRomUpdated, utf8FromPath(update.written));
    return {};
}

