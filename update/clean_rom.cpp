#include "clean_rom.h"

#include <algorithm>
#include <system_error>

#include "file_io.h"
#include "graphics_table.h"
#include "update_messages.h"

namespace fs = std::filesystem;

namespace {

using namespace update_messages;

// The bytes of the file, when it is a regular file that may be an image.
std::optional<std::vector<uint8_t>> imageBytes(const fs::path& filePath)
{
    std::vector<uint8_t> bytes;
    if (!readWholeFile(filePath, bytes, kMaxRomFileSize)) return std::nullopt;
    return bytes;
}

// The file's bytes when they are the hashed ones: its size is asked first, so that an image of
// another size (or none) is never read to find out.
std::optional<std::vector<uint8_t>> bytesHashed(const fs::path& filePath, const ContentHash& hash)
{
    std::error_code error;
    if (fs::file_size(filePath, error) != hash.size || error) return std::nullopt;
    std::optional<std::vector<uint8_t>> bytes = imageBytes(filePath);
    if (!bytes || contentHashOf(*bytes) != hash) return std::nullopt;
    return bytes;
}

bool holds(const fs::path& filePath, const ContentHash& hash)
{
    return bytesHashed(filePath, hash).has_value();
}

// Writes the bytes as the first free copy name beside `written` (or finds a copy of them there),
// never the run's patch, which would then go over it.
Result<std::string> writeCopy(const ImageUpdate& update, std::span<const uint8_t> bytes, const ContentHash& hash)
{
    const fs::path& written = update.written;
    for (int n = 1; n <= kMostCopyNames; ++n) {
        const fs::path copy = keptCopyName(written, n);
        std::error_code error;
        const fs::file_status status = fs::symlink_status(copy, error);
        if (reachSameFile(copy, written) || (update.patchPath && reachSameFile(copy, *update.patchPath))) continue;
        if (fs::exists(status)) {
            if (!fs::is_regular_file(status) || !holds(copy, hash)) continue;
        } else {
            const std::optional<fs::perms> permissions = fs::status(written, error).permissions();
            if (!writeFileAtomically(copy, bytes, update.tag, permissions)) return Failure(kCleanCopyFailed, utf8FromPath(copy));
        }
        return utf8FromPath(copy);
    }
    return Failure(kCleanCopyFailed, utf8FromPath(keptCopyName(written, kMostCopyNames)));
}

// A copy of these bytes kept already: the recorded copy, or one beside the file written.
std::optional<std::string> copyKept(const fs::path& written, const ContentHash& hash, const WorkRecord& record)
{
    if (record.cleanCopy && !reachSameFile(pathFromUtf8(*record.cleanCopy), written) && holds(pathFromUtf8(*record.cleanCopy), hash))
        return *record.cleanCopy;
    for (const fs::path& copy : keptCopiesBeside(written))
        if (holds(copy, hash)) return utf8FromPath(copy);
    return std::nullopt;
}

// The bytes the run writes over: the image as read in place; with -s the file there, when it is
// an image of the game (anything else is no clean ROM).
std::optional<std::vector<uint8_t>> bytesWrittenOver(const ImageUpdate& update)
{
    std::error_code error;
    if (!fs::exists(update.written, error)) return std::nullopt;
    std::optional<std::vector<uint8_t>> there = imageBytes(update.written);
    if (!there || !isTheGamesImage(*there)) return std::nullopt;
    return there;
}

}  // namespace

CleanRomView lookForCleanRom(const ImageUpdate& update)
{
    CleanRomView view;
    view.recorded = update.record.state == FolderRecord::State::read && update.record.record.cleanRom;
    if (!view.recorded) view.keptBeside = newestKeptCopy(update.source);
    return view;
}

Result<KeptClean> keepCleanCopy(const ImageUpdate& update, const ImageAsRead& read, const CleanRomView& view, WorkRecord& record,
                                bool patchFromRead)
{
    KeptClean kept;
    // In place, a patch made from the image as read needs those bytes to outlive the run.
    auto keepTheImageRead = [&]() -> Status {
        if (!patchFromRead || !update.inPlace) return {};
        if (std::optional<std::string> held = copyKept(update.written, read.hash, record)) {
            kept.readKeptIn = std::move(*held);
            return {};
        }
        Result<std::string> copy = writeCopy(update, read.bytes, read.hash);
        if (!copy.ok()) return copy.failure();
        kept.readKeptIn = *copy;
        kept.sourceCopy = std::move(*copy);
        return {};
    };
    if (view.recorded) {
        const ContentHash& clean = record.cleanRom->hash;
        // A recorded copy serves only while it is not the file this run writes over.
        bool copied = false;
        if (record.cleanCopy) {
            const fs::path copy = pathFromUtf8(*record.cleanCopy);
            copied = !reachSameFile(copy, update.written) && holds(copy, clean);
        }
        std::optional<std::vector<uint8_t>> there;
        std::span<const uint8_t> bytes = read.bytes;
        bool holdsClean = update.inPlace && read.hash == clean;
        if (!update.inPlace && !copied && (there = bytesHashed(update.written, clean))) {
            holdsClean = true;
            bytes = *there;
        }
        if (!copied && holdsClean) {
            Result<std::string> copy = writeCopy(update, bytes, clean);
            if (!copy.ok()) return copy.failure();
            record.cleanCopy = *copy;
            if (update.inPlace) kept.readKeptIn = *copy;
            kept.made = std::move(*copy);
            kept.recordChanged = true;
            return kept;
        }
        if (!record.cleanRom->unconfirmed) {
            if (Status source = keepTheImageRead(); !source.ok()) return source.failure();
            return kept;
        }
    }
    // Nothing vouches for which image is clean (no record, or one taken after the folder lost
    // its own): no image that may be it is written over before a copy of it is kept, unless an
    // earlier run of this record wrote it or a copy of it is kept already.
    std::optional<std::vector<uint8_t>> owned;
    std::span<const uint8_t> bytes = read.bytes;
    ContentHash hash = read.hash;
    if (!update.inPlace) {
        owned = bytesWrittenOver(update);
        if (owned) {
            bytes = *owned;
            hash = contentHashOf(bytes);
        }
    }
    const bool recordable = update.record.state != FolderRecord::State::damaged;
    if (update.inPlace || owned) {
        const bool writtenByUs = std::find(record.written.begin(), record.written.end(), hash) != record.written.end();
        if (!writtenByUs && !copyKept(update.written, hash, record)) {
            Result<std::string> copy = writeCopy(update, bytes, hash);
            if (!copy.ok()) return copy.failure();
            if (update.inPlace) kept.readKeptIn = *copy;
            kept.made = std::move(*copy);
        }
    }
    if (!kept.readKeptIn)
        if (Status source = keepTheImageRead(); !source.ok()) return source.failure();
    if (!view.recorded && recordable) {
        // What is recorded as the clean ROM, unconfirmed: a copy an earlier run kept beside the
        // log's ROM, else the image this run found there.
        if (view.keptBeside) {
            record.cleanRom = RecordedRom{contentHashOf(view.keptBeside->bytes), utf8FromPath(view.keptBeside->path), true};
            record.cleanCopy = utf8FromPath(view.keptBeside->path);
        } else if (update.inPlace) {
            record.cleanRom = RecordedRom{read.hash, utf8FromPath(update.source), true};
            if (kept.made) record.cleanCopy = *kept.made;
        }
        kept.recordChanged = record.cleanRom.has_value();
    }
    return kept;
}

Result<PatchSource> choosePatchSource(const ImageUpdate& update, const WorkRecord& record,
                                      const ImageAsRead& read, const CleanRomView& view)
{
    PatchSource source;
    source.bytes = read.bytes;
    source.name = utf8FromPath(update.source);
    source.theImageAsRead = true;
    auto take = [&](std::vector<uint8_t> bytes, std::string name) {
        source.owned = std::move(bytes);
        source.bytes = source.owned;
        source.name = std::move(name);
        source.theImageAsRead = false;
    };
    if (update.patchSource) {
        std::optional<std::vector<uint8_t>> bytes = imageBytes(*update.patchSource);
        if (!bytes) return Failure(kPatchSourceUnreadable, utf8FromPath(*update.patchSource));
        take(std::move(*bytes), utf8FromPath(*update.patchSource));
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
        if (reachSameFile(file, update.written)) continue;
        std::optional<std::vector<uint8_t>> bytes = bytesHashed(file, clean);
        if (!bytes) continue;
        take(std::move(*bytes), candidate);
        return source;
    }
    source.doubt = PatchSource::Doubt::cleanRomLost;
    return source;
}
