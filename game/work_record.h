// The record of the work in a folder of graphics files, registro.txt beside them: which image
// is the clean ROM, what each graphics file held as extracted, and how each picture conversor
// wrote was made. It is never required: a program that finds it missing or damaged goes on as
// without it. A text file, one fact a line, its fields separated by single blanks:
//   mmx2gfx registro 1
//   limpa <hash> <path>            the clean ROM: the image the folder was first extracted from
//   incerta                        after it: taken when no record said which image is clean (the
//                                  folder had lost its record), so it may be a hack
//   copia <path>                   a copy of the clean ROM's bytes kept by compressor
//   gravada <hash>                 while the clean ROM is unconfirmed: an image compressor wrote
//                                  (so no clean ROM), one a line, the latest kMostWrittenImages
//   extraido <file.bin> <hash>...  a graphics file as extracted; while an extraction replaces
//                                  the files, its old hash and its new, either being no edit
//   texto <offset> <size>          a stretch of ROM data that texto's moved strings hold (hex),
//                                  which compressor's region must not cover
//   imagem <file.png> <file.bin> <name>=<value>... cores=<colours>
//                                  a picture and its graphics file as conversor last wrote
//                                  either from the other, in named fields: bpp, linha (what -l
//                                  gave), png and bin (their hashes), and for an arrangement
//                                  objeto, parte, mapa (its path, as the picture's notes keep
//                                  it) and mapahash, gravada=1 for a picture as conversor wrote
//                                  it, pngmarca (the picture file's size and last write time,
//                                  "<size>:<time>" in decimal, as conversor last saw it hold
//                                  the png hash); the colours last, as "rrggbb rrggbb ...".
//                                  A field this version does not know is kept, and the entry
//                                  then describes no picture. The line of the first version,
//   imagem <file.png> <file.bin> <bpp> <tiles per row> <hash of the png> <hash of the bin> <colours>,
//                                  still reads.
// A hash is "<size>:<crc32>", the size in decimal and the CRC-32 in 8 hexadecimal digits. Names
// of graphics files and pictures are in lower case; paths as they were given, the rest of the line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "file_io.h"

inline constexpr const char* kRecordFileName = "registro.txt";

// The widest picture, in tiles, that conversor writes and a record may describe: far wider than
// any graphic is laid out.
inline constexpr size_t kMaxTilesPerRow = 1024;

// What identifies a content: its size and CRC-32.
struct ContentHash {
    uint64_t size = 0;
    uint32_t crc = 0;
    bool operator==(const ContentHash&) const = default;
};
ContentHash contentHashOf(std::span<const uint8_t> bytes);
// "<size>:<crc32>", and back (none for another text).
std::string contentHashText(const ContentHash& hash);
std::optional<ContentHash> parseContentHash(std::string_view text);
// The hash of the file's bytes; none when it cannot be read.
std::optional<ContentHash> fileHashOf(const std::filesystem::path& filePath);

struct RecordedRom {
    ContentHash hash;
    std::string path;          // UTF-8, as given
    bool unconfirmed = false;  // taken without a record to say so: it may be a hack
};

struct RecordedPicture {
    std::string file;  // the graphics file, in lower case
    unsigned depth = 0;
    size_t tilesPerRow = 0;
    ContentHash pictureHash;  // the picture as written, or as converted back
    ContentHash fileHash;     // the graphics file then
    std::string colours;
    // The arrangement, as the picture's notes write it; empty for tiles in rows.
    std::string object;
    std::string part;
    std::string map;
    std::optional<ContentHash> mapHash;
    // The picture is the one conversor wrote from the file (not one converted back into it).
    bool asWritten = false;
    // The picture file as conversor last saw it hold pictureHash: while it is so, it still does.
    std::optional<FileStamp> pictureStamp;
    // "name=value" fields of a later version, as read: then the entry is no description.
    std::vector<std::string> unknownFields;
};

// How many images written a record keeps: those of far more runs than a clean ROM waits through.
inline constexpr size_t kMostWrittenImages = 64;

struct WorkRecord {
    std::optional<RecordedRom> cleanRom;
    std::optional<std::string> cleanCopy;
    std::vector<ContentHash> written;  // images compressor wrote, oldest first
    std::map<std::string, std::vector<ContentHash>> extracted;  // by graphics file name
    std::map<std::string, RecordedPicture> pictures;     // by picture name
    std::vector<std::pair<uint64_t, uint64_t>> texts;    // offset and size of each stretch texto's strings hold
};

// The record's text, and back; none for a text that is not a whole record.
std::string formatWorkRecord(const WorkRecord& record);
std::optional<WorkRecord> parseWorkRecord(std::string_view text);

// The record of a folder: none there, read, or there but not readable as one.
struct FolderRecord {
    enum class State { missing, read, damaged };
    State state = State::missing;
    WorkRecord record;
};
std::filesystem::path recordPathIn(const std::filesystem::path& folder);
FolderRecord readWorkRecord(const std::filesystem::path& folder);
// Written whole through a temporary file and synced, as the files it describes; false when it
// could not be. `folderSwept`: the run rid the folder of dead runs' temporaries of this tag
// already, so it is not listed again for the record's (a listing of every graphics file).
bool writeWorkRecord(const std::filesystem::path& folder, const WorkRecord& record, std::string_view tag,
                     bool folderSwept = false);

// A record's key for a file name: the name without its folder, in lower case.
std::string recordKey(const std::filesystem::path& filePath);
