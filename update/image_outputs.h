// What an update of the game's image writes, shared by the programs that write one: the locks
// on the image and the patch, the patch itself, the checksum, and the image and the patch put in
// place together, never over one of the run's inputs and one run at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <memory>
#include <span>
#include <vector>

#include "file_io.h"
#include "image_update.h"
#include "message.h"
#include "patch.h"

struct OutputLocks {
    std::unique_ptr<UpdateLock> image;
    std::unique_ptr<UpdateLock> patch;
    CommitRecovery recovery;  // of a run killed between its two renames
};

// Locks the image written (the source itself in place) and the patch, there yet or not,
// finishes the commit of a run killed between putting the image and the patch in place
// (kCommitUnfinished when it cannot), and removes what killed runs left of them.
Status lockOutputs(const ImageUpdate& update, OutputLocks& locks);

// What the locking found of killed runs: journals left as they were, a commit finished, or one
// found done; each said in one line.
void reportRecovery(const ImageUpdate& update, const CommitRecovery& recovery, std::ostream& out);

// Sets the internal header's checksum and complement for the image as it now stands, and
// returns the checksum. The image is the game's, so it has an internal header.
uint32_t fixChecksum(std::vector<uint8_t>& image);

// The patch from `before` (the image it applies to) to `after`: BPS over the ROM data (each one's
// copier header left out, as patchers expect), made with what `known` says of `before`'s ROM data
// (its blocks, its CRC-32); IPS over the files as they are (kIpsOutOfReach past its reach).
Result<std::vector<uint8_t>> makePatch(std::span<const uint8_t> before, const KnownSource& known, std::span<const uint8_t> after,
                                       PatchFormat format);

// The new image and the patch (with a patch path), each written whole beside its file and then
// put in place together: the image first, put back should the patch then fail. Without
// `writeImage` (an image in place that comes out as it was read) only the patch is written.
Status writeOutputs(const ImageUpdate& update, std::span<const uint8_t> patch, std::span<const uint8_t> image, bool writeImage,
                    InterruptScope& interrupts);

// The image written as an update writes it, its patch made from the clean ROM and both put in
// place, the user told each step: a copy of the clean ROM kept before the first write over it
// (recorded in the record folder's record, when the update has one), the patch's source and
// any doubt of it, the patch, the image. `searchedIn` gives, for the patch's source, the stretches
// where it may hold bytes the image has elsewhere. In place, an image that comes out as it was
// read is not written again: only the patch, if any.
Status commitUpdate(const ImageUpdate& update, std::span<const uint8_t> asRead, std::span<const uint8_t> image,
                    const std::function<std::vector<SourceStretch>(std::span<const uint8_t>)>& searchedIn,
                    InterruptScope& interrupts, std::ostream& out);
