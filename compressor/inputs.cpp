#include "inputs.h"

#ifdef MMX2GFX_READS_PICTURES
#include "picture.h"
#include "png_io.h"
#endif

#include <algorithm>
#include <system_error>

#include "file_io.h"
#include "graphics_table.h"
#include "layout.h"
#include "compressor_messages.h"

namespace fs = std::filesystem;

namespace {

using namespace compressor_messages;

// The value "Erro de compressão" shows for a file that cannot be read.
constexpr int kFileUnreadable = 1;

// The file position of an entry's table entry in the image; kEntryOutsideRom when the image is
// too short to hold it whole.
Result<size_t> entryPosition(const Rom& rom, const LogEntry& entry)
{
    // Table offsets count from the start of the ROM data, so a copier header's length is added
    // first.
    const size_t position = romDataStart(rom.image.size()) + tableEntryOffset(entry.entryAddress);
    if (position + kTableEntrySize > rom.image.size()) return Failure(kEntryOutsideRom, entry.line, entry.entryAddress);
    return position;
}

}  // namespace

fs::path romPathOf(const ExtractionLog& log)
{
    fs::path path = pathFromUtf8(log.romPath);
#ifndef _WIN32
    std::error_code error;
    // A backslash is an ordinary character in file names here, so a file that really has one keeps
    // its name.
    if (log.romPath.find('\\') != std::string::npos && !fs::exists(path, error)) {
        std::string slashed = log.romPath;
        std::replace(slashed.begin(), slashed.end(), '\\', '/');
        path = pathFromUtf8(slashed);
    }
#endif
    return path;
}

Result<LoadedRom> loadImage(const fs::path& romPath, bool rewritten)
{
    const std::string name = utf8FromPath(romPath);
    std::error_code error;
    if (!fs::is_regular_file(romPath, error)) return Failure(kRomNotFound, name);
    if (fs::file_size(romPath, error) > kMaxRomFileSize) return Failure(kRomTooLarge, name);
    if (rewritten) switch (writeAccessOf(romPath)) {
        case WriteAccess::writable: break;
        case WriteAccess::heldByAnother: return Failure(kRomHeldOpen, name);
        case WriteAccess::readOnly:
        case WriteAccess::refused: return Failure(kRomReadOnly, name);
        }
    Result<LoadedRom> loaded = readRomImage(romPath, kMaxRomFileSize);
    if (!loaded.ok()) return Failure(kRomNotFound, name);
    loaded->rom.setPath(name);
    return loaded;
}

ListedFiles readListedFiles(const ExtractionLog& log, const Rom& rom)
{
    ListedFiles listed;
    // Slot i belongs to entry i. Sizing the outer vector once means no later growth moves the
    // inner ones that `files` is built from.
    listed.bytes.resize(log.entries.size());
    for (size_t i = 0; i < log.entries.size(); ++i) {
        const LogEntry& entry = log.entries[i];
        const std::string filePath = graphicsFilePath(entry.name).string();
        const Result<size_t> position = entryPosition(rom, entry);
        // failed() moves `listed` away, so its result has to be returned at once.
        if (!position.ok()) return listed.failed(position.failure());
        std::vector<uint8_t>& input = listed.bytes[i];
        const uint32_t declared = load16(rom.image, *position + kDeclaredSizeField);
        // The size first: a file far larger than any block is named for what it is, not read.
        std::error_code error;
        const uintmax_t size = fs::file_size(graphicsFilePath(entry.name), error);
        // Tested before the mismatch, so an empty file gets its own message whatever size is
        // declared. When the size cannot be had, both tests are skipped and the read below
        // decides.
        if (!error && size == 0) return listed.failed(Failure(kEmptyFile, filePath));
        if (!error && size != declared)
            return listed.failed(Failure(kLengthMismatch, filePath, static_cast<size_t>(size), declared));
        if (!readWholeFile(filePath, input, declared)) return listed.failed(Failure(kFileReadError, filePath, kFileUnreadable));
        // Checked again on the bytes read, as the file may have changed since its size was taken
        // or the size was unknown.
        if (input.empty()) return listed.failed(Failure(kEmptyFile, filePath));
        if (input.size() != declared) return listed.failed(Failure(kLengthMismatch, filePath, input.size(), declared));
        listed.files.push_back({filePath, *tableEntryIndex(entry.entryAddress), input});
    }
    return listed;
}

namespace {

#ifdef MMX2GFX_READS_PICTURES
// Whether the picture, read back as conversor reads it (its notes, else the record's view of it),
// gives the graphics file's bytes; none when it cannot be read back at all.
std::optional<bool> pictureGives(const fs::path& picture, std::span<const uint8_t> bytes, const RecordedPicture* recorded)
{
    const Result<PngImage> image = readPng(picture);
    if (!image.ok()) return std::nullopt;
    ReadBack how;
    how.record = recorded;
    const std::optional<PictureMap> map = readMapOf(picture, *image, recorded);
    useMap(how, map);
    const Result<PictureBack> back = pictureBytes(*image, bytes, how);
    if (!back.ok()) return std::nullopt;
    return std::equal(back->bytes.begin(), back->bytes.end(), bytes.begin(), bytes.end());
}
#endif

}  // namespace

std::vector<EditedPicture> editedPictures(const ExtractionLog& log, const FolderRecord& record, const ListedFiles& listed)
{
    std::vector<EditedPicture> edited;
    const bool recordRead = record.state == FolderRecord::State::read;
    for (size_t i = 0; i < log.entries.size() && i < listed.files.size(); ++i) {
        const fs::path file = graphicsFilePath(log.entries[i].name);
        // Its picture of tiles in rows, and every other the record knows of it (objects, parts, maps).
        std::vector<fs::path> pictures = {fs::path(file).replace_extension(".png")};
        if (recordRead)
            for (const auto& [name, entry] : record.record.pictures)
                if (entry.file == recordKey(file) && name != recordKey(pictures.front())) pictures.push_back(file.parent_path() / name);
        for (const fs::path& picture : pictures) {
            std::error_code error;
            if (!fs::is_regular_file(picture, error)) continue;
            const auto found = recordRead ? record.record.pictures.find(recordKey(picture)) : record.record.pictures.end();
            const RecordedPicture* recorded = recordRead && found != record.record.pictures.end() ? &found->second : nullptr;
            const std::optional<ContentHash> now = fileHashOf(picture);
            if (!now) continue;
            const bool asWritten = recorded && *now == recorded->pictureHash;
            // As conversor wrote it from the file as it is: the one case told without reading it.
            if (asWritten && contentHashOf(listed.bytes[i]) == recorded->fileHash) continue;
            const EditedPicture named{utf8FromPath(picture.filename()), utf8FromPath(file.filename()), asWritten};
#ifdef MMX2GFX_READS_PICTURES
            // By content: the picture gives its file back (a picture written by a run that was
            // killed before it recorded it), or it holds what the file lacks (an edit, or a file
            // changed since, as a re-extraction replaces one).
            if (const std::optional<bool> gives = pictureGives(picture, listed.bytes[i], recorded)) {
                if (!*gives) edited.push_back(named);
                continue;
            }
#endif
            // A picture that cannot be read back says nothing by itself: edited when it is no longer
            // the one conversor recorded.
            if (recorded && !asWritten) edited.push_back(named);
        }
    }
    return edited;
}
