// An update of the game's image, as every program that writes one makes it: the image read and
// the image written (the same file in place, or another), the patch beside it, the folder's
// record, and what the run reads, which none of its outputs may be.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "work_record.h"

enum class PatchFormat { bps, ips };

// The patch format its name's ending gives, in either case; none for another ending.
std::optional<PatchFormat> patchFormatOf(const std::filesystem::path& path);

struct ImageUpdate {
    std::filesystem::path source;   // the image read
    std::filesystem::path written;  // the image written: the source itself, or another file
    bool inPlace = true;            // the source itself is rewritten
    FolderRecord record;            // the folder's work record, when there is one
    std::optional<std::filesystem::path> patchPath;    // -b
    PatchFormat patchFormat = PatchFormat::bps;
    std::optional<std::filesystem::path> patchSource;  // -a: the image the patch applies to
    std::vector<std::filesystem::path> inputs;          // what the run reads
    std::string_view tag;  // what its temporary files are named after: "<file>.<tag>-..."
    std::filesystem::path recordFolder;  // the folder whose record the run keeps; none (empty) for no record
};
