// The clean ROM of the work record: kept in a copy before a run first writes over it, and the
// image a patch applies to, so that what players get applies to the ROM they have.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "compressor_command_line.h"
#include "inputs.h"
#include "message.h"

// The log's ROM as the run read it, and its hash (taken only when the record names a clean ROM,
// the one thing it is compared with).
struct ImageAsRead {
    std::span<const uint8_t> bytes;
    ContentHash hash;
};

// When the file the run writes still holds the recorded clean ROM's bytes (the image as read, for
// an update in place) and no copy of them is known, writes one beside it, "<name>.original<ext>" (or
// "<name>.original-2<ext>" and on, a name that holds other bytes never being overwritten), and
// records it in `record`. Returns the copy's name when this run made or found it; none when no copy
// was needed. kCleanCopyFailed when it could not be written.
Result<std::optional<std::string>> keepCleanCopy(const Update& update, const ImageAsRead& read, WorkRecord& record);

// The image a patch is made from.
struct PatchSource {
    std::vector<uint8_t> owned;        // the bytes, when read from another file than the log's ROM
    std::span<const uint8_t> bytes;    // the bytes the patch applies to
    std::optional<std::string> name;   // the file they are, to tell the user; none without a record
    bool cleanRomLost = false;         // the record names a clean ROM that is gone or changed
};

// -a's image; else the recorded clean ROM (the log's ROM as read when it still is that, else its
// file or its copy, checked by their hash); else the log's ROM as read.
// kPatchSourceUnreadable when -a names no image that can be read.
Result<PatchSource> choosePatchSource(const InsertOptions& options, const Update& update, const WorkRecord& record,
                                      const ImageAsRead& read);
