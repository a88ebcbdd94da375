// What an update writes: the new image in memory, the patch, and both put in place together,
// never over one of the run's inputs and one run at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "compressor_command_line.h"
#include "file_io.h"
#include "inputs.h"
#include "message.h"
#include "packing.h"
#include "patch.h"

// What the temporary files of an update are named after: "<rom>.compressor-tmp-...".
inline constexpr std::string_view kTemporaryTag = "compressor-tmp";

// No output of the run lands on one of its inputs (the ROM, log.txt, the graphics files) or on
// the other output, and each goes to a place for a file. An -s name that is another link of
// the ROM's file is refused: writing either name would change both.
Status checkOutputs(const InsertOptions& options, const Update& update);

struct OutputLocks {
    std::unique_ptr<UpdateLock> image;
    std::unique_ptr<UpdateLock> patch;
    CommitRecovery recovery;  // of a run killed between its two renames
};

// Locks the image written (the ROM itself in place) and the patch, there yet or not, finishes
// the commit of a run killed between putting the image and the patch in place (kCommitUnfinished
// when it cannot), and removes what killed runs left of them.
Status lockOutputs(const InsertOptions& options, const Update& update, OutputLocks& locks);

// Patches the plan's pointers and blocks into the image in memory, growing it where a block
// reaches past its end.
void applyPlan(std::vector<uint8_t>& image, const ExtractionLog& log, const Plan& plan);

// Sets the internal header's checksum and complement for the image as it now stands, and
// returns the checksum. The image is the game's, so it has an internal header.
uint32_t fixChecksum(std::vector<uint8_t>& image);

// The patch from `before` (the image it applies to) to `after`: BPS over the ROM data (each one's
// copier header left out, as patchers expect), made with what `known` says of `before`'s ROM data
// (its blocks, its CRC-32); IPS over the files as they are (kIpsOutOfReach past its reach).
Result<std::vector<uint8_t>> makePatch(std::span<const uint8_t> before, const KnownSource& known, std::span<const uint8_t> after,
                                       PatchFormat format);

// The new image and the patch (with -b), each written whole beside its file and then put in
// place together: the image first, put back should the patch then fail. Without `writeImage`
// (an image in place that comes out as it was read) only the patch is written.
Status writeOutputs(const InsertOptions& options, const Update& update, std::span<const uint8_t> patch,
                    std::span<const uint8_t> image, bool writeImage, InterruptScope& interrupts);
