// What an update reads: log.txt, the ROM image it names and the graphics files it lists.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "extraction_log.h"
#include "image_update.h"
#include "message.h"
#include "packing.h"
#include "rom.h"
#include "work_record.h"

// An update as log.txt and the command line give it: the image read is the ROM the log names,
// the record arquivos/registro.txt.
struct Update : ImageUpdate {
    ExtractionLog log;
};

// The ROM path of log.txt. One written on Windows may hold backslashes, which name no folder
// here: such a path is read with slashes when it names no file as it stands.
std::filesystem::path romPathOf(const ExtractionLog& log);

// The image at romPath, read whole once it is known to be a regular file of at most
// kMaxRomFileSize bytes (that this user may rewrite, when `rewritten`); kRomNotFound or
// kRomTooLarge. Whether it is the game's is for checkGame() to say.
Result<LoadedRom> loadImage(const std::filesystem::path& romPath, bool rewritten);

// Every listed file, read whole and checked against its entry's declared size.
struct ListedFiles {
    std::vector<std::vector<uint8_t>> bytes;
    std::vector<ListedFile> files;     // those read before any failure; their bytes are in `bytes`
    std::optional<Failure> failure;    // what stopped the reading

    ListedFiles&& failed(Failure why)
    {
        failure = std::move(why);
        return std::move(*this);
    }
};

// The files of log's entries, in list order, up to the first that cannot be used.
ListedFiles readListedFiles(const ExtractionLog& log, const Rom& rom);

// A picture beside a listed graphics file that does not give that file back: read as conversor
// reads it (its notes, else the record's view of it), its pixels hold what the file lacks; the run
// would pack the file without it. `outdated` when the picture is as conversor wrote it and the
// file changed since (as a re-extraction replaces one); else it was edited. Where pictures cannot
// be read (a build without libpng), or this one cannot be read back, a picture is named when it
// is no longer the one the record says conversor wrote.
struct EditedPicture {
    std::string picture;
    std::string file;
    bool outdated = false;
};
std::vector<EditedPicture> editedPictures(const ExtractionLog& log, const FolderRecord& record, const ListedFiles& listed);
