/*
 * Turns a folder's work record into text and back. formatWorkRecord writes a heading and then
 * lines whose first word gives their kind; parseWorkRecord hands the lines to parseLine, which
 * leaves pictures to parsePicture. Reading is strict: one malformed line refuses the whole record,
 * and readWorkRecord then reports it damaged. What the writer puts out must therefore pass the
 * reader's checks, and a change to one side needs the other changed too.
 */
#include "work_record.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <vector>

#include "checksum.h"
#include "extraction_log.h"
#include "file_io.h"
#include "hex.h"
#include "text_lines.h"

namespace fs = std::filesystem;

namespace {

// Compared whole with the first line: with another text here, records already on disk would read
// as damaged.
constexpr std::string_view kHeading = "mmx2gfx registro 1";
constexpr std::string_view kCleanRom = "limpa";
// Stands alone on its line and marks the clean ROM of an earlier line.
constexpr std::string_view kUnconfirmed = "incerta";
constexpr std::string_view kWrittenImage = "gravada";
constexpr std::string_view kCleanCopy = "copia";
constexpr std::string_view kExtracted = "extraido";
constexpr std::string_view kPicture = "imagem";
constexpr std::string_view kTexts = "texto";
// Far past the stretches of any game's script.
constexpr size_t kMostTextStretches = 4096;
// The named fields of an "imagem" line; the colours, which hold blanks, last.
constexpr std::string_view kDepthField = "bpp";
constexpr std::string_view kPerRowField = "linha";
constexpr std::string_view kPictureHashField = "png";
constexpr std::string_view kFileHashField = "bin";
constexpr std::string_view kObjectField = "objeto";
constexpr std::string_view kPartField = "parte";
constexpr std::string_view kMapField = "mapa";
constexpr std::string_view kMapHashField = "mapahash";
// The same word as kWrittenImage, without a clash: that one opens a line, this one is a key inside
// a picture's line.
constexpr std::string_view kAsWrittenField = "gravada";
constexpr std::string_view kPictureStampField = "pngmarca";
constexpr std::string_view kColoursField = "cores";
// Far past the record of 165 graphics files and their pictures in 256 colours.
constexpr uintmax_t kMaxRecordSize = 4 << 20;
// No file the record hashes is larger: far past the largest picture or image the programs read.
constexpr uint64_t kMostHashedSize = uint64_t{1} << 32;
constexpr size_t kMostColours = 256;

}  // namespace

namespace {

void appendContentHash(std::string& text, const ContentHash& hash)
{
    // A 64-bit number has at most 20 decimal digits, so to_chars has room enough and its error
    // needs no test.
    char digits[24];
    const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), hash.size);
    text.append(digits, end);
    text += ':';
    appendHex(text, hash.crc, 8);
}

}  // namespace

std::string contentHashText(const ContentHash& hash)
{
    std::string text;
    appendContentHash(text, hash);
    return text;
}

// Reads "<size>:<crc>", such as "1024:0a1b2c3d": a decimal size and exactly eight hexadecimal
// digits. A CRC without its leading zeros is refused.
std::optional<ContentHash> parseContentHash(std::string_view text)
{
    const size_t colon = text.find(':');
    ContentHash hash;
    // The missing colon is tested first, since the length sum after it would wrap around with
    // npos.
    if (colon == std::string_view::npos || text.size() - colon - 1 != 8 || !parseWholeNumber(text.substr(0, colon), hash.size) ||
        !parseWholeNumber(text.substr(colon + 1), hash.crc, 16) || hash.size > kMostHashedSize)
        return std::nullopt;
    return hash;
}

namespace {

// "<size>:<time>", both decimal, the time signed; and back.
std::string fileStampText(const FileStamp& stamp)
{
    return std::to_string(stamp.size) + ":" + std::to_string(stamp.modified);
}

std::optional<FileStamp> parseFileStamp(std::string_view text)
{
    // "10:-5" gives size 10 and time -5.
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    FileStamp stamp;
    const std::string_view size = text.substr(0, colon), time = text.substr(colon + 1);
    // Each number as fileStampText writes it: no sign but a minus, no leading zero, no "-0".
    const auto whole = [](std::string_view digits, auto& value) { return parseWholeNumber(digits, value) && std::to_string(value) == digits; };
    if (!whole(size, stamp.size) || !whole(time, stamp.modified) || stamp.size > kMostHashedSize) return std::nullopt;
    return stamp;
}

}  // namespace

namespace {

// A path as given: text with no control character (a NUL or a line end would name another file).
bool isPathText(std::string_view text)
{
    // Without the cast, the bytes of accented UTF-8 letters would be negative where char is
    // signed, and pass for control characters.
    return !text.empty() && std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// A name of a file of the folder, as the record keys them: in lower case, with the extension, and
// nothing that would reach another folder.
bool isFileName(std::string_view name, std::string_view extension)
{
    // The size must exceed the extension's, so ".bin" alone is no name.
    return name.size() > extension.size() && name.ends_with(extension) && name.find_first_of("/\\:") == std::string_view::npos &&
           isPathText(name) && std::all_of(name.begin(), name.end(), [](char c) {
               return std::tolower(static_cast<unsigned char>(c)) == static_cast<unsigned char>(c);  // as lowerCase leaves it
           });
}

// "rrggbb rrggbb ...": at most 256 colours, each six lower-case hexadecimal digits.
bool isColourList(std::string_view text)
{
    // A picture may have no colours recorded; its list is then empty.
    if (text.empty()) return true;
    size_t count = 0;
    // A colour and its blank take 7 characters. "ff0000 00ff00" has 13: the first turn checks 0 to
    // 5 and finds the blank at 6, the second starts at 7 and ends exactly at 13. A blank at the
    // end or a double one fails, as six digits must follow each blank.
    for (size_t at = 0;; at += 7) {
        if (text.size() < at + 6 || ++count > kMostColours) return false;
        for (size_t i = at; i < at + 6; ++i)
            if (!((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'f'))) return false;
        if (text.size() == at + 6) return true;
        if (text[at + 6] != ' ') return false;
    }
}

// The line's first `count` fields, each ended by one blank, and what follows them.
bool splitFields(std::string_view line, size_t count, std::vector<std::string_view>& fields, std::string_view& rest)
{
    // `line` is a copy of the view, so callers may pass the same variable as `line` and `rest`.
    // The fields point into the caller's text, and those of an earlier call are gone after this.
    fields.clear();
    for (size_t i = 0; i < count; ++i) {
        const size_t blank = line.find(' ');
        // A blank at 0 means an empty field, from two blanks in a row; no blank means the field is
        // not closed, even if it ends the line.
        if (blank == 0 || blank == std::string_view::npos) return false;
        fields.push_back(line.substr(0, blank));
        line.remove_prefix(blank + 1);
    }
    rest = line;
    return true;
}

// A field's value: printable ASCII with no blank, as the notes keep a path and a size.
bool isFieldText(std::string_view text)
{
    // Bytes from 0x80 up fail whether char is signed or not: as negative numbers they miss the
    // first test, as positive ones the second.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

// The checks shared by both forms of a picture line, made once its fields are filled in and before
// it enters the record.
bool validPicture(const RecordedPicture& picture)
{
    return (picture.depth == 2 || picture.depth == 4 || picture.depth == 8) && picture.tilesPerRow > 0 &&
           picture.tilesPerRow <= kMaxTilesPerRow && isFileName(picture.file, ".bin") && isColourList(picture.colours);
}

// "imagem <png> <bin> " and then the first version's fields, or named ones.
bool parsePicture(std::string_view line, WorkRecord& record)
{
    std::vector<std::string_view> fields;
    std::string_view rest;
    if (!splitFields(line, 2, fields, rest) || !isFileName(fields[0], ".png")) return false;
    // Copied now, because the first version's branch reuses `fields`.
    const std::string name(fields[0]);
    RecordedPicture picture;
    picture.file = fields[1];
    // The first word decides the form: "bpp=4 linha=16 ..." has its '=' before the first blank,
    // while "4 16 ..." has a bare number there.
    if (rest.find('=') == std::string_view::npos || rest.find('=') > rest.find(' ')) {
        // The first version: bpp, tiles per row, the two hashes, the colours.
        if (!splitFields(rest, 4, fields, rest)) return false;
        const std::optional<ContentHash> pictureHash = parseContentHash(fields[2]);
        const std::optional<ContentHash> fileHash = parseContentHash(fields[3]);
        if (!parseWholeNumber(fields[0], picture.depth) || !parseWholeNumber(fields[1], picture.tilesPerRow) || !pictureHash || !fileHash)
            return false;
        picture.pictureHash = *pictureHash;
        picture.fileHash = *fileHash;
        // What is left after the fourth blank, possibly nothing.
        picture.colours = rest;
        // emplace does not replace: a second line for the same picture makes the record unreadable
        // instead of silently winning.
        return validPicture(picture) && record.pictures.emplace(name, std::move(picture)).second;
    }
    std::vector<std::string> seen;
    // Index 0 is for the picture's hash, 1 for the graphics file's.
    bool hashes[2] = {false, false};
    bool depth = false, perRow = false;
    // Each turn takes one "key=value " off the front of `rest`. The way out with success is the
    // colours field, so a line without "cores=" fails: its last field has no blank after it.
    while (true) {
        const size_t equals = rest.find('=');
        if (equals == std::string_view::npos || equals == 0) return false;
        const std::string key(rest.substr(0, equals));
        // A repeated key is refused, an unknown one too, so that no value depends on which came
        // last.
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) return false;
        seen.push_back(key);
        // Its value holds blanks, so it runs to the end of the line; validPicture checks it below.
        if (key == kColoursField) {
            picture.colours = rest.substr(equals + 1);
            break;
        }
        const size_t blank = rest.find(' ');
        // A blank before the '=' means a word without a value: in "abc bpp=4" the blank is at 3
        // and the '=' at 7.
        if (blank == std::string_view::npos || blank < equals) return false;
        const std::string_view value = rest.substr(equals + 1, blank - equals - 1);
        rest.remove_prefix(blank + 1);
        if (!isFieldText(value)) return false;
        if (key == kDepthField) {
            if (!parseWholeNumber(value, picture.depth)) return false;
            depth = true;
        } else if (key == kPerRowField) {
            if (!parseWholeNumber(value, picture.tilesPerRow)) return false;
            perRow = true;
        } else if (key == kPictureHashField || key == kFileHashField) {
            const std::optional<ContentHash> hash = parseContentHash(value);
            if (!hash) return false;
            (key == kPictureHashField ? picture.pictureHash : picture.fileHash) = *hash;
            // The comparison serves as the index: false is 0, true is 1.
            hashes[key == kFileHashField] = true;
        } else if (key == kObjectField) {
            picture.object = value;
        } else if (key == kPartField) {
            picture.part = value;
        } else if (key == kMapField) {
            picture.map = value;
        } else if (key == kAsWrittenField) {
            // The mark is either absent or "1"; there is no written form for false.
            if (value != "1") return false;
            picture.asWritten = true;
        } else if (key == kMapHashField) {
            picture.mapHash = parseContentHash(value);
            if (!picture.mapHash) return false;
        } else if (key == kPictureStampField) {
            picture.pictureStamp = parseFileStamp(value);
            if (!picture.pictureStamp) return false;
        } else {
            // Kept as it stood, and written back by formatWorkRecord, so that rewriting a record
            // does not lose fields this code does not know.
            picture.unknownFields.push_back(key + "=" + std::string(value));
        }
    }
    // Depth, tiles per row and both hashes are required, as zeros left by default would look like
    // real values; the other fields may be absent.
    return depth && perRow && hashes[0] && hashes[1] && validPicture(picture) &&
           record.pictures.emplace(name, std::move(picture)).second;
}

// One line after the heading read into the record; false for a line that is not one.
bool parseLine(std::string_view line, WorkRecord& record)
{
    std::vector<std::string_view> fields;
    std::string_view rest;
    // Tested before the split, which would refuse a line of one word with no blank. It needs a
    // clean ROM already read and not yet marked.
    if (line == kUnconfirmed) {
        if (!record.cleanRom || record.cleanRom->unconfirmed) return false;
        record.cleanRom->unconfirmed = true;
        return true;
    }
    if (!splitFields(line, 1, fields, rest)) return false;
    const std::string_view kind = fields[0];
    if (kind == kCleanCopy) {
        // The path comes last on its line and may thus hold blanks.
        if (!isPathText(rest) || record.cleanCopy) return false;
        record.cleanCopy = std::string(rest);
        return true;
    }
    if (kind == kCleanRom) {
        if (!splitFields(rest, 1, fields, rest) || !isPathText(rest) || record.cleanRom) return false;
        const std::optional<ContentHash> hash = parseContentHash(fields[0]);
        if (!hash) return false;
        record.cleanRom = RecordedRom{*hash, std::string(rest)};
        return true;
    }
    if (kind == kWrittenImage) {
        const std::optional<ContentHash> hash = parseContentHash(rest);
        // Too many is an error here, while formatWorkRecord keeps within the same limit by leaving
        // out the oldest.
        if (!hash || record.written.size() >= kMostWrittenImages) return false;
        record.written.push_back(*hash);
        return true;
    }
    if (kind == kExtracted) {
        if (!splitFields(rest, 1, fields, rest) || !isFileName(fields[0], ".bin")) return false;
        std::vector<ContentHash> hashes;
        // One hash a turn; the last has no blank after it, and substr with npos then takes all
        // that remains.
        while (!rest.empty()) {
            const size_t blank = rest.find(' ');
            const std::optional<ContentHash> hash = parseContentHash(rest.substr(0, blank));
            if (!hash) return false;
            hashes.push_back(*hash);
            rest = blank == std::string_view::npos ? std::string_view{} : rest.substr(blank + 1);
        }
        // A file needs at least one hash, and may be listed once.
        return !hashes.empty() && record.extracted.emplace(std::string(fields[0]), std::move(hashes)).second;
    }
    if (kind == kPicture) return parsePicture(rest, record);
    if (kind == kTexts) {
        uint64_t offset = 0, size = 0;
        // Both numbers are hexadecimal, and a stretch of no bytes is refused.
        if (!splitFields(rest, 1, fields, rest) || !parseWholeNumber(fields[0], offset, 16) || !parseWholeNumber(rest, size, 16) || size == 0 ||
            offset + size > kMostHashedSize || record.texts.size() >= kMostTextStretches)
            return false;
        record.texts.emplace_back(offset, size);
        return true;
    }
    // An unknown kind of line refuses the record, unlike an unknown field of a picture, which is
    // kept.
    return false;
}

}  // namespace

ContentHash contentHashOf(std::span<const uint8_t> bytes)
{
    return {bytes.size(), crc32Of(bytes)};
}

// Reads the whole file into memory; nullopt means it could not be read, which is not the same as
// an empty file.
std::optional<ContentHash> fileHashOf(const fs::path& filePath)
{
    std::vector<uint8_t> bytes;
    if (!readWholeFile(filePath, bytes)) return std::nullopt;
    return contentHashOf(bytes);
}

std::string formatWorkRecord(const WorkRecord& record)
{
    const std::string end(kLogLineEnd);
    std::string text = std::string(kHeading) + end;
    if (record.cleanRom)
        text += std::string(kCleanRom) + " " + contentHashText(record.cleanRom->hash) + " " + record.cleanRom->path + end;
    // Must come after the clean ROM's line, or parseLine refuses it.
    if (record.cleanRom && record.cleanRom->unconfirmed) text += std::string(kUnconfirmed) + end;
    if (record.cleanCopy) text += std::string(kCleanCopy) + " " + *record.cleanCopy + end;
    // The newest stand at the end, so the cut is made at the front: with three over the limit,
    // firstKept is 3 and entries 0 to 2 are left out. The comparison keeps the unsigned
    // subtraction from wrapping.
    const size_t firstKept = record.written.size() > kMostWrittenImages ? record.written.size() - kMostWrittenImages : 0;
    for (size_t i = firstKept; i < record.written.size(); ++i) text += std::string(kWrittenImage) + " " + contentHashText(record.written[i]) + end;
    // Appended piece by piece, into the text itself: a line a graphics file.
    for (const auto& [name, hashes] : record.extracted) {
        // The entry needs at least one hash, since parseLine refuses a line without.
        text += kExtracted;
        text += ' ';
        text += name;
        for (const ContentHash& hash : hashes) {
            text += ' ';
            appendContentHash(text, hash);
        }
        text += end;
    }
    for (const auto& [offset, size] : record.texts) {
        // Two blanks, two numbers of up to 16 digits and the NUL make 35 characters at most.
        char stretch[40];
        std::snprintf(stretch, sizeof stretch, " %llx %llx", static_cast<unsigned long long>(offset), static_cast<unsigned long long>(size));
        text += kTexts;
        text += stretch;
        text += end;
    }
    for (const auto& [name, picture] : record.pictures) {
        // Appended piece by piece: GCC 12 warns falsely of chains of + on temporaries.
        std::string line(kPicture);
        for (const std::string_view piece : {std::string_view(" "), std::string_view(name), std::string_view(" "), std::string_view(picture.file)})
            line += piece;
        auto field = [&](std::string_view key, const std::string& value) {
            // An empty value is left out, because isFieldText would refuse it on reading.
            if (value.empty()) return;
            line += ' ';
            line += key;
            line += '=';
            line += value;
        };
        field(kDepthField, std::to_string(picture.depth));
        field(kPerRowField, std::to_string(picture.tilesPerRow));
        field(kPictureHashField, contentHashText(picture.pictureHash));
        field(kFileHashField, contentHashText(picture.fileHash));
        field(kObjectField, picture.object);
        field(kPartField, picture.part);
        field(kMapField, picture.map);
        if (picture.mapHash) field(kMapHashField, contentHashText(*picture.mapHash));
        if (picture.asWritten) field(kAsWrittenField, "1");
        if (picture.pictureStamp) field(kPictureStampField, fileStampText(*picture.pictureStamp));
        // Before the colours, which take the rest of the line as their own.
        for (const std::string& other : picture.unknownFields) {
            line += ' ';
            line += other;
        }
        field(kColoursField, picture.colours.empty() ? std::string() : picture.colours);
        // `field` skips an empty list, but parsePicture ends on "cores=", so the bare key is
        // written here.
        if (picture.colours.empty()) {
            line += ' ';
            line += kColoursField;
            line += '=';
        }
        text += line;
        text += end;
    }
    return text;
}

std::optional<WorkRecord> parseWorkRecord(std::string_view text)
{
    TextLines lines(text);
    std::string_view line;
    // Nothing is read from a text with another heading.
    if (!lines.next(line) || line != kHeading) return std::nullopt;
    WorkRecord record;
    while (lines.next(line))
        if (!line.empty() && !parseLine(line, record)) return std::nullopt;
    return record;
}

fs::path recordPathIn(const fs::path& folder)
{
    return folder / kRecordFileName;
}

// Tells three cases apart: no record gives a default FolderRecord, one that is unreadable, too
// large or malformed gives `damaged`, and a good one gives `read` with its content.
FolderRecord readWorkRecord(const fs::path& folder)
{
    const fs::path filePath = recordPathIn(folder);
    std::error_code error;
    // symlink_status looks at the link itself, so a link that leads nowhere does not pass for a
    // folder without a record.
    if (!fs::exists(fs::symlink_status(filePath, error))) return {};
    std::vector<uint8_t> bytes;
    if (!readWholeFile(filePath, bytes, kMaxRecordSize)) return {FolderRecord::State::damaged, {}};
    std::optional<WorkRecord> record =
        parseWorkRecord(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!record) return {FolderRecord::State::damaged, {}};
    return {FolderRecord::State::read, std::move(*record)};
}

bool writeWorkRecord(const fs::path& folder, const WorkRecord& record, std::string_view tag, bool folderSwept)
{
    const std::string text = formatWorkRecord(record);
    // Only a view: `text` must live until the write is done.
    const std::span<const uint8_t> bytes{reinterpret_cast<const uint8_t*>(text.data()), text.size()};
    if (!folderSwept) return writeFileAtomically(recordPathIn(folder), bytes, tag);
    PendingFile pending(recordPathIn(folder), bytes, tag);
    return pending.commit();
}

// Drops the folder and the case, so that different ways of giving a path meet in one key.
// isFileName accepts lower case alone: a name stored without this step could make the whole record
// unreadable.
std::string recordKey(const fs::path& filePath)
{
    return lowerCase(filePath.filename().string());
}
