// The clean ROM: kept in a copy before a run first writes over it, and the image a patch applies
// to, so that what players get applies to the ROM they have. The work record says which image it
// is; without a record, a copy kept beside the image read stands for it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image_update.h"
#include "kept_copy.h"
#include "message.h"

// The log's ROM as the run read it, and its hash (taken only where the run compares or records it).
struct ImageAsRead {
    std::span<const uint8_t> bytes;
    ContentHash hash;
};

// What the run knows of the clean ROM before it writes anything: the record's word for it, else
// the newest copy kept beside the log's ROM.
struct CleanRomView {
    bool recorded = false;              // the record is read and names a clean ROM
    std::optional<KeptCopy> keptBeside;  // without that, found by its name
};
CleanRomView lookForCleanRom(const ImageUpdate& update);

// A copy kept, or found, and whether `record` now says so.
struct KeptClean {
    std::optional<std::string> made;        // the copy this run wrote or found for the recorded clean ROM
    std::optional<std::string> readKeptIn;  // in place: a file that holds the image as read
    std::optional<std::string> sourceCopy;  // a copy written only because a patch applies to it
    bool recordChanged = false;
};

// Before the file the run writes first loses the clean ROM's bytes, a copy of them beside it,
// "<name>.original<ext>" (or "-2" and on: a name that holds other bytes, or that is the file
// written, is never taken), recorded in `record`. With a record: when the file written still
// holds the recorded clean ROM and no other file is its recorded copy. Without one, in place: the
// image as read, unless a copy is kept beside it already (then that is recorded as the clean ROM).
// With `patchFromRead` (a patch made from the image as read, in place), those bytes are kept too
// when no file holds them, so that the file the patch names exists. kCleanCopyFailed when a copy
// could not be written.
Result<KeptClean> keepCleanCopy(const ImageUpdate& update, const ImageAsRead& read, const CleanRomView& view, WorkRecord& record,
                                bool patchFromRead);

// The image a patch is made from.
struct PatchSource {
    enum class Doubt {
        none,
        cleanRomLost,    // the record names a clean ROM that is gone or changed
        fromKeptCopy,    // no record: the copy kept beside the log's ROM
        maybeNotClean,   // no record and no copy: the log's ROM as read
        unconfirmed,     // the record's clean ROM was taken when no record said which is clean
    };
    std::vector<uint8_t> owned;       // the bytes, when read from another file than the log's ROM
    std::span<const uint8_t> bytes;   // the bytes the patch applies to
    std::string name;                 // the file they are, to tell the user
    bool theImageAsRead = false;      // the log's ROM as read: in place, its kept copy names it
    Doubt doubt = Doubt::none;
};

// -a's image; else the recorded clean ROM (the log's ROM as read when it still is that, else its
// file or its copy, checked by their hash); without a record, the copy kept beside the log's ROM;
// else the log's ROM as read. kPatchSourceUnreadable when -a names no image that can be read.
Result<PatchSource> choosePatchSource(const ImageUpdate& update, const WorkRecord& record,
                                      const ImageAsRead& read, const CleanRomView& view);
