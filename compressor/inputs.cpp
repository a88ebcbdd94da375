/*
 * Gathers what an update works from: finds the ROM's path, loads its image, and reads each listed
 * graphics file against the size its table entry declares. loadImage has to come before
 * readListedFiles, which takes those sizes from the image. Both hand a failure back with its
 * message instead of printing it. editedPictures stands apart, comparing pictures on disk with the
 * hashes in the work record.
 */
#include "inputs.h"

#include <algorithm>
#include <fstream>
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
    // Opening for both reading and writing neither creates nor empties the file; the temporary
    // stream closes at once.
    if (rewritten && !std::fstream(romPath, std::ios::in | std::ios::out | std::ios::binary).is_open())
        return Failure(kRomReadOnly, name);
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

std::vector<EditedPicture> editedPictures(const ExtractionLog& log, const FolderRecord& record)
{
    std::vector<EditedPicture> edited;
    // Without a readable record there are no hashes to compare, so no picture is reported.
    if (record.state != FolderRecord::State::read) return edited;
    for (const LogEntry& entry : log.entries) {
        const fs::path file = graphicsFilePath(entry.name);
        fs::path picture = file;
        // Replaces the extension or adds one: "grafico_18000" gives "grafico_18000.png".
        picture.replace_extension(".png");
        const auto written = record.record.pictures.find(recordKey(picture));
        if (written == record.record.pictures.end()) continue;
        const std::optional<ContentHash> now = fileHashOf(picture);
        // A picture that yields no hash is passed over, not counted as edited.
        if (now && *now != written->second.pictureHash)
            edited.push_back({utf8FromPath(picture.filename()), utf8FromPath(file.filename())});
    }
    return edited;
}
