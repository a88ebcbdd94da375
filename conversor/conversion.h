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

// The file a source is converted to: the .bin beside a .png, whatever its arrangement; the .png
// beside a .bin, named after the arrangement the options ask for, so that several pictures of one
// file stand side by side: "grafico_05.png" for tiles in rows, "grafico_05.16x16.png" for
// objects, "grafico_05.16+32.png" for a part (and "grafico_05.16x16.0+4.png"),
// "grafico_05.mapa-tela.png" for the map tela.bin. None for another name.
std::optional<std::filesystem::path> targetOf(const std::filesystem::path& source, const ConvertOptions& options);
inline constexpr std::string_view kMapSuffix = "mapa-";

// The map a picture is laid out by: its entries' bytes and its path as the notes keep it.
struct MapOfPicture {
    std::vector<uint8_t> bytes;
    std::string noted;
};

// The picture of a graphics file at a view: its tiles arranged (`arrangement.perRow` set) in
// those colours (a map's rows one after another), with the notes that bring it back (depth,
// length, what -l gave, colours, arrangement).
PngImage pictureOf(std::span<const uint8_t> bytes, unsigned depth, const SheetLayout& layout, const Arrangement& arrangement,
                   std::span<const Rgb> colours, const MapOfPicture* map = nullptr);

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
// `seen`: what the run found of the target's name before it wrote anything.
struct TargetSeen {
    bool missing = false;             // no file by the name, which is then not looked for
    std::optional<FileStamp> stamp;   // the file's, when it is a regular file
};
Result<Converted> convertOne(const std::filesystem::path& source, const ConvertOptions& options,
                             const std::optional<PaletteChoice>& choice, const WorkRecord* record,
                             std::vector<GalleryItem>& written, std::vector<RecordedConversion>& recorded,
                             const TargetSeen& seen = {});
