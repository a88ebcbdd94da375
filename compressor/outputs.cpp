#include "outputs.h"

#include "image_outputs.h"

#include <algorithm>
#include <cassert>
#include <map>
#include <optional>
#include <system_error>

#include "checksum.h"
#include "graphics_table.h"
#include "kept_copy.h"
#include "layout.h"
#include "compressor_messages.h"
#include "patch.h"

namespace fs = std::filesystem;

using namespace compressor_messages;

// What the run reads: the ROM, log.txt, the image of -a and every listed graphics file.
std::vector<fs::path> runInputs(const InsertOptions& options, const Update& update)
{
    std::vector<fs::path> inputs = {update.source, kLogFileName};
    if (options.patchSource) inputs.push_back(*options.patchSource);
    for (const LogEntry& entry : update.log.entries) inputs.push_back(graphicsFilePath(entry.name));
    return inputs;
}

Status checkOutputs(const InsertOptions& options, const Update& update)
{
    const fs::path& source = update.source;
    const bool inPlace = update.inPlace;
    // Each name looked at once: the inputs' identities, then each output's against them and the
    // outputs before it.
    const std::vector<fs::path> inputs = runInputs(options, update);
    FileCensus census;  // the graphics files' folder listed once, not each file opened
    const std::string sourceIdentity = census.of(source).identity;
    // The image -a names must outlive the run: a patch of bytes the run writes over applies to nothing.
    if (options.patchSource && reachSameFile(*options.patchSource, update.written))
        return Failure(kPatchSourceIsWritten, utf8FromPath(*options.patchSource));
    std::vector<fs::path> outputs;
    if (options.saveAs && !inPlace) {
        if (!isPlaceForAFile(*options.saveAs)) return Failure(kNoPlaceForAFile, "-s", utf8FromPath(*options.saveAs));
        if (census.of(*options.saveAs).identity == sourceIdentity)
            return Failure(kAnotherNameOfTheRom, utf8FromPath(*options.saveAs), utf8FromPath(source));
        // The image of an earlier run still open in an emulator, which would refuse the rename
        // over it at the very end.
        if (!census.of(*options.saveAs).missing && writeAccessOf(*options.saveAs) == WriteAccess::heldByAnother)
            return Failure(kRomHeldOpen, utf8FromPath(*options.saveAs));
        outputs.push_back(*options.saveAs);
    }
    if (options.patchPath) {
        if (!isPlaceForAFile(*options.patchPath)) return Failure(kNoPlaceForAFile, "-b", utf8FromPath(*options.patchPath));
        // Nor may a patch go over the clean ROM or a copy of it: the image it applies to.
        std::vector<fs::path> kept = keptCopiesBeside(update.written);
        if (!inPlace) {
            const std::vector<fs::path> more = keptCopiesBeside(source);
            kept.insert(kept.end(), more.begin(), more.end());
        }
        if (update.record.state == FolderRecord::State::read) {
            const WorkRecord& record = update.record.record;
            if (record.cleanRom) kept.push_back(pathFromUtf8(record.cleanRom->path));
            if (record.cleanCopy) kept.push_back(pathFromUtf8(*record.cleanCopy));
        }
        for (const fs::path& copy : kept)
            if (reachSameFile(*options.patchPath, copy))
                return Failure(kOutputIsAnotherFile, utf8FromPath(*options.patchPath), utf8FromPath(copy));
        outputs.push_back(*options.patchPath);
    }
    // The record too, which the run may write (a copy kept, the images written): never through a
    // link onto one of the files above.
    outputs.push_back(recordPathIn(kGraphicsDirectory));
    return checkOutputsApart(census, inputs, outputs);
}

void applyPlan(std::vector<uint8_t>& image, const ExtractionLog& log, const Plan& plan)
{
    // Taken once, before any growth: it follows from the image's size, and both loops count from
    // the same start.
    const uint32_t header = romDataStart(image.size());
    // newPointers must hold an element for each log entry, in the same order; a plan with a
    // shortfall can hold fewer and must not come here. Where two entries share a table address,
    // the later pointer stays.
    for (size_t i = 0; i < log.entries.size(); ++i)
        if (plan.newPointers[i]) store24(image, header + tableEntryOffset(log.entries[i].entryAddress), *plan.newPointers[i]);
    for (const Write& write : plan.writes) {
        // Growing may move the vector's storage, so image.begin() is asked for after it, at each
        // write.
        growToHold(image, uint64_t{write.offset} + write.bytes.size());
        std::copy(write.bytes.begin(), write.bytes.end(), image.begin() + header + write.offset);
    }
}

