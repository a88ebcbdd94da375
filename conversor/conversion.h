// One graphics file to its picture or one picture back to its graphics file, each written
// only when it is whole and can be read back, and only when it would change.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "conversor_command_line.h"
#include "gallery.h"
#include "message.h"
#include "picture.h"
#include "work_record.h"

// The file a source is converted to: the .png beside a .bin, the .bin beside a .png; none for
// another name.
std::optional<std::filesystem::path> targetOf(const std::filesystem::path& source);

// The picture of a graphics file at a view: its tiles laid out tilesPerRow to a row in those
// colours, with the notes that bring it back (depth, length, tiles per row, colours).
PngImage pictureOf(std::span<const uint8_t> bytes, unsigned depth, size_t tilesPerRow, std::span<const Rgb> colours);

// The folder a file's record lives in: the file's own.
std::filesystem::path folderOf(const std::filesystem::path& file);

// What a conversion tells the work record of the graphics file's folder: a picture written from
// its .bin (the whole entry), or a .bin written from its picture (the hashes of an entry there).
struct RecordedConversion {
    std::filesystem::path folder;
    std::string picture;  // the record's key of the picture
    RecordedPicture entry;
    bool hashesOnly = false;
};

// What became of the target.
struct Converted {
    std::filesystem::path target;
    bool unchanged = false;    // it held the bytes already, and was left alone
    size_t approximated = 0;   // pixels -m moved to their nearest entry
};

// One file by its extension: a .bin to the .png beside it, a .png to the .bin, read through
// `record` (the folder's, when it has one) where the picture lacks its notes; what the record is
// told goes to `recorded`. A .png with edits not yet converted back is not overwritten without
// -f. With -g, each .bin read is shown in `written`, whether its picture is written or refused.
Result<Converted> convertOne(const std::filesystem::path& source, const ConvertOptions& options,
                             const std::optional<PaletteChoice>& choice, const WorkRecord* record,
                             std::vector<GalleryItem>& written, std::vector<RecordedConversion>& recorded);
