/*
 * Keeps the bytes of the clean ROM from being lost when a run writes over them, and picks the
 * image a patch starts from. lookForCleanRom settles whether the folder's record names a clean ROM
 * or, failing that, whether a kept copy lies beside the log's ROM; the other two functions branch
 * on that view. keepCleanCopy has to run before the image is written, and before
 * choosePatchSource, which finds a new copy through the WorkRecord they share. A recorded file
 * counts by its content hash, not by its path alone.
 */
#include "clean_rom.h"

#include <system_error>

#include "extraction_log.h"
#include "file_io.h"
#include "graphics_table.h"
#include "compressor_messages.h"
#include "outputs.h"

namespace fs = std::filesystem;

namespace {

using namespace compressor_messages;

// The bytes of the file, when it is a regular file that may be an image.
std::optional<std::vector<uint8_t>> imageBytes(const fs::path& filePath)
{
    std::vector<uint8_t> bytes;
    if (!readWholeFile(filePath, bytes, kMaxRomFileSize)) return std::nullopt;
    return bytes;
}

// A file that cannot be hashed counts as not holding the bytes, so callers go on to another name
// or make a fresh copy.
bool holds(const fs::path& filePath, const ContentHash& hash)
{
    const std::optional<ContentHash> found = fileHashOf(filePath);
    return found && *found == hash;
}

// Writes the bytes as the first free copy name beside `written` (or finds a copy of them there).
Result<std::string> writeCopy(const fs::path& written, std::span<const uint8_t> bytes, const ContentHash& hash)
{
    for (int n = 1; n <= kMostCopyNames; ++n) {
        const fs::path copy = keptCopyName(written, n);
        std::error_code error;
        // symlink_status does not follow links, so a link at this name, even a dangling one,
        // counts as taken and is passed over below, not written through.
        const fs::file_status status = fs::symlink_status(copy, error);
        // Under a name that reaches the written file, the copy would be lost in the very write it
        // is meant to outlive.
        if (reachSameFile(copy, written)) continue;
        if (fs::exists(status)) {
            // A name that already holds these bytes is reused without a write, so repeated runs do
            // not pile up copies; one with other bytes sends the loop to the next number.
            if (!fs::is_regular_file(status) || !holds(copy, hash)) continue;
        } else {
            const std::optional<fs::perms> permissions = fs::status(written, error).permissions();
            if (!writeFileAtomically(copy, bytes, kTemporaryTag, permissions)) return Failure(kCleanCopyFailed, utf8FromPath(copy));
        }
        return utf8FromPath(copy);
    }
    return Failure(kCleanCopyFailed, utf8FromPath(keptCopyName(written, kMostCopyNames)));
}

}  // namespace

CleanRomView lookForCleanRom(const Update& update)
{
    CleanRomView view;
    view.recorded = update.record.state == FolderRecord::State::read && update.record.record.cleanRom;
    if (!view.recorded) view.keptBeside = newestKeptCopy(update.source);
    return view;
}

Result<KeptClean> keepCleanCopy(const Update& update, const ImageAsRead& read, const CleanRomView& view, WorkRecord& record)
{
    KeptClean kept;
    if (!view.recorded) {
        // Nothing says which image is clean: before the first write over the log's ROM, its bytes
        // are kept, unless a copy of an earlier run is there; either is recorded where no record is.
        if (!update.inPlace) return kept;
        // A damaged record gets no new entries, but the copy is still made below and reported in
        // kept.made.
        const bool recordable = update.record.state != FolderRecord::State::damaged;
        if (view.keptBeside) {
            if (recordable) {
                record.cleanRom = RecordedRom{contentHashOf(view.keptBeside->bytes), utf8FromPath(view.keptBeside->path), true};
                record.cleanCopy = utf8FromPath(view.keptBeside->path);
                kept.recordChanged = true;
            }
            return kept;
        }
        Result<std::string> copy = writeCopy(update.written, read.bytes, read.hash);
        if (!copy.ok()) return copy.failure();
        if (recordable) {
            record.cleanRom = RecordedRom{read.hash, utf8FromPath(update.source), true};
            // Copied here and moved into kept.made afterwards: the other order would record a
            // moved-from string.
            record.cleanCopy = *copy;
            kept.recordChanged = true;
        }
        kept.made = std::move(*copy);
        return kept;
    }
    // Needs `record` to carry the clean ROM that the view saw in update.record; an empty optional
    // is not tested for here.
    const ContentHash& clean = record.cleanRom->hash;
    // A recorded copy serves only while it is not the file this run writes over.
    if (record.cleanCopy) {
        const fs::path copy = pathFromUtf8(*record.cleanCopy);
        if (!reachSameFile(copy, update.written) && holds(copy, clean)) return kept;
    }
    // Declared outside the branch because `bytes` may view it, and it has to live until writeCopy
    // is done.
    std::vector<uint8_t> owned;
    std::span<const uint8_t> bytes = read.bytes;
    if (update.inPlace) {
        if (read.hash != clean) return kept;
    } else {
        // With another destination, what is at risk is the file already there: if it is missing or
        // does not hold the clean bytes, writing over it loses none of them.
        std::optional<std::vector<uint8_t>> there = imageBytes(update.written);
        if (!there || contentHashOf(*there) != clean) return kept;
        owned = std::move(*there);
        bytes = owned;
    }
    Result<std::string> copy = writeCopy(update.written, bytes, clean);
    if (!copy.ok()) return copy.failure();
    record.cleanCopy = *copy;
    kept.made = std::move(*copy);
    kept.recordChanged = true;
    return kept;
}

Result<PatchSource> choosePatchSource(const InsertOptions& options, const Update& update, const WorkRecord& record,
                                      const ImageAsRead& read, const CleanRomView& view)
{
    PatchSource source;
    source.bytes = read.bytes;
    source.name = utf8FromPath(update.source);
    source.theImageAsRead = true;
    auto take = [&](std::vector<uint8_t> bytes, std::string name) {
        source.owned = std::move(bytes);
        // The view is taken after the move, from the vector's final buffer. Moving the PatchSource
        // keeps that buffer; a copy's span would still point into the first one.
        source.bytes = source.owned;
        source.name = std::move(name);
        source.theImageAsRead = false;
    };
    if (options.patchSource) {
        std::optional<std::vector<uint8_t>> bytes = imageBytes(*options.patchSource);
        if (!bytes) return Failure(kPatchSourceUnreadable, utf8FromPath(*options.patchSource));
        take(std::move(*bytes), utf8FromPath(*options.patchSource));
        return source;
    }
    if (!view.recorded) {
        if (view.keptBeside) {
            take(view.keptBeside->bytes, utf8FromPath(view.keptBeside->path));
            source.doubt = PatchSource::Doubt::fromKeptCopy;
        } else {
            source.doubt = PatchSource::Doubt::maybeNotClean;
        }
        return source;
    }
    const ContentHash& clean = record.cleanRom->hash;
    // A clean ROM recorded with no record before it to say so may be a hack: the patch says so.
    if (record.cleanRom->unconfirmed) source.doubt = PatchSource::Doubt::unconfirmed;
    if (read.hash == clean) return source;
    std::vector<std::string> candidates = {record.cleanRom->path};
    if (record.cleanCopy) candidates.push_back(*record.cleanCopy);
    for (const std::string& candidate : candidates) {
        const fs::path file = pathFromUtf8(candidate);
        // This file will hold the new image after the run. With -s over the recorded clean ROM,
        // its own path is skipped here and the copy that keepCleanCopy recorded is the next
        // candidate.
        if (reachSameFile(file, update.written)) continue;
        std::optional<std::vector<uint8_t>> bytes = imageBytes(file);
        if (!bytes || contentHashOf(*bytes) != clean) continue;
        take(std::move(*bytes), candidate);
        return source;
    }
    // Replaces an `unconfirmed` set above; the source is still the image as read, since no
    // candidate was taken.
    source.doubt = PatchSource::Doubt::cleanRomLost;
    return source;
}
