/*
 * Keeps the clean ROM's bytes from being lost and picks the image a patch is made from. Both
 * public functions judge a file by the hash the work record holds for the clean ROM. keepCleanCopy
 * has to run while the file about to be written still holds its old bytes, and it leaves the
 * copy's name in the record, where choosePatchSource looks when the ROM itself no longer matches.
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

// Names tried for the copy before giving up: far more than any folder holds.
constexpr int kMostCopyNames = 1000;

// The bytes of the file, when it is a regular file that may be an image.
std::optional<std::vector<uint8_t>> imageBytes(const fs::path& filePath)
{
    std::vector<uint8_t> bytes;
    if (!readWholeFile(filePath, bytes, kMaxRomFileSize)) return std::nullopt;
    return bytes;
}

// For n = 1, game.sfc gives game.original.sfc; for n = 2, game.original-2.sfc, both in the image's
// own folder.
fs::path copyName(const fs::path& image, int n)
{
    fs::path name = image.stem();
    name += n == 1 ? ".original" : ".original-" + std::to_string(n);
    name += image.extension();
    return image.parent_path() / name;
}

// A file whose hash cannot be taken counts as not holding the bytes.
bool holds(const fs::path& filePath, const ContentHash& hash)
{
    const std::optional<ContentHash> found = fileHashOf(filePath);
    return found && *found == hash;
}

}  // namespace

Result<std::optional<std::string>> keepCleanCopy(const Update& update, const ImageAsRead& read, WorkRecord& record)
{
    if (update.record.state != FolderRecord::State::read || !record.cleanRom) return std::optional<std::string>();
    const ContentHash& clean = record.cleanRom->hash;
    // The recorded name is not enough: a copy since deleted or changed fails the hash, and another
    // is made.
    if (record.cleanCopy && holds(pathFromUtf8(*record.cleanCopy), clean)) return std::optional<std::string>();
    std::vector<uint8_t> owned;
    std::span<const uint8_t> bytes = read.bytes;
    if (update.inPlace) {
        if (read.hash != clean) return std::optional<std::string>();
    } else {
        // When another file is written, its present bytes are the ones at stake, so they are read
        // and compared instead of the log's ROM.
        std::optional<std::vector<uint8_t>> there = imageBytes(update.written);
        if (!there || contentHashOf(*there) != clean) return std::optional<std::string>();
        // `owned` keeps these bytes alive for the span until the copy is written.
        owned = std::move(*there);
        bytes = owned;
    }
    for (int n = 1; n <= kMostCopyNames; ++n) {
        const fs::path copy = copyName(update.written, n);
        std::error_code error;
        // The link itself is examined, not its target, so a dangling link still counts as a taken
        // name.
        const fs::file_status status = fs::symlink_status(copy, error);
        if (fs::exists(status)) {
            // A regular file that already holds the clean bytes is adopted without writing;
            // anything else under the name sends the search to the next number.
            if (!fs::is_regular_file(status) || !holds(copy, clean)) continue;
        } else {
            const std::optional<fs::perms> permissions = fs::status(update.written, error).permissions();
            if (!writeFileAtomically(copy, bytes, kTemporaryTag, permissions)) return Failure(kCleanCopyFailed, utf8FromPath(copy));
        }
        record.cleanCopy = utf8FromPath(copy);
        return std::optional<std::string>(utf8FromPath(copy));
    }
    return Failure(kCleanCopyFailed, utf8FromPath(copyName(update.written, kMostCopyNames)));
}

Result<PatchSource> choosePatchSource(const InsertOptions& options, const Update& update, const WorkRecord& record,
                                      const ImageAsRead& read)
{
    PatchSource source;
    source.bytes = read.bytes;
    if (options.patchSource) {
        std::optional<std::vector<uint8_t>> bytes = imageBytes(*options.patchSource);
        if (!bytes) return Failure(kPatchSourceUnreadable, utf8FromPath(*options.patchSource));
        source.owned = std::move(*bytes);
        // The span views `owned`, so it is set after the move. A copied PatchSource would still
        // view the first one's buffer.
        source.bytes = source.owned;
        source.name = utf8FromPath(*options.patchSource);
        return source;
    }
    if (update.record.state != FolderRecord::State::read || !record.cleanRom) return source;
    const ContentHash& clean = record.cleanRom->hash;
    if (read.hash == clean) {
        // Updated in place, the clean ROM lives on in its copy.
        source.name = update.inPlace && record.cleanCopy ? *record.cleanCopy : utf8FromPath(update.source);
        return source;
    }
    std::vector<std::string> candidates = {record.cleanRom->path};
    if (record.cleanCopy) candidates.push_back(*record.cleanCopy);
    for (const std::string& candidate : candidates) {
        const fs::path file = pathFromUtf8(candidate);
        // The file this run writes will stop holding the clean bytes, so it cannot be named as the
        // patch's source.
        if (reachSameFile(file, update.written)) continue;
        std::optional<std::vector<uint8_t>> bytes = imageBytes(file);
        if (!bytes || contentHashOf(*bytes) != clean) continue;
        source.owned = std::move(*bytes);
        source.bytes = source.owned;
        source.name = candidate;
        return source;
    }
    // No candidate matched: the bytes remain those of the log's ROM as read, and the flag lets the
    // caller warn.
    source.name = utf8FromPath(update.source);
    source.cleanRomLost = true;
    return source;
}
