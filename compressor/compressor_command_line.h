// compressor's command line: its options, each bound to what it sets.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>

#include "image_update.h"
#include "region.h"

struct InsertOptions {
    Region region;
    bool optimal = false;                            // -o: the shortest blocks the format allows
    bool fixChecksum = false;                        // -c: rewrite the internal header's checksum and complement
    std::optional<std::filesystem::path> saveAs;     // -s: the image written there, the ROM only read
    std::optional<std::filesystem::path> patchPath;  // -b: a patch from the image as read to the image as written
    PatchFormat patchFormat = PatchFormat::bps;
    std::optional<std::filesystem::path> patchSource;  // -a: the image the patch applies to, instead of the clean ROM
    bool onlyEdited = false;                         // -e: entries whose files are unedited keep their blocks
    bool simulate = false;                           // -n: everything but the writing
};

// Reads args (args[0] the program's name) into `options`. Returns the status to end with at
// once, its messages printed (--version, -h, a refusal and the usage), or none: the run goes on.
std::optional<int> readCommandLine(std::span<const std::string> args, std::ostream& out, InsertOptions& options);
