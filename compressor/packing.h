// What an update writes, worked out before anything is written: each listed entry's new block
// and where it goes, from the files and the image's ROM data alone (no copier header).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "message.h"
#include "placement.h"
#include "region.h"

// A table entry's block as the image holds it now.
struct CurrentBlock {
    uint32_t offset = 0;  // the ROM-data offset its pointer names
    Extent extent;        // the bytes decoding it reads, inside the image
    bool whole = false;   // it decodes to its declared size without running off the image
};

// Entry `index`'s block, decoded into `decoded` (resized to what decoding produced). An entry
// that lies outside the data gives an empty block that is not whole.
CurrentBlock currentBlock(std::span<const uint8_t> data, uint32_t index, std::vector<uint8_t>& decoded);
struct ListedFile {
    std::string path;                 // for messages
    uint32_t tableIndex = 0;
    std::span<const uint8_t> bytes;   // of its entry's declared size, at least one
    bool edited = false;              // it differs from what its entry's block decodes to now
};

// Every table entry's, in table order, each decoded once; each of `files` is marked edited
// unless its entry's block decodes whole to it.
std::vector<CurrentBlock> currentBlocks(std::span<const uint8_t> data, std::span<ListedFile> files = {});

struct Write {
    uint32_t offset = 0;  // ROM-data offset
    std::vector<uint8_t> bytes;
};

struct Plan {
    struct Change {  // a listed entry whose block moves or whose bytes change
        size_t file = 0;
        uint32_t currentLength = 0;
        uint32_t newLength = 0;
        uint32_t offset = 0;
    };
    std::vector<std::optional<uint32_t>> newPointers;  // per listed file; none keeps the pointer
    std::vector<Write> writes;
    std::vector<Change> changes;     // in list order
    std::vector<uint32_t> progress;  // without -e: posBuff after each block placed
    uint64_t regionNeeded = 0;  // what the blocks bound for the region take in all
    uint64_t regionUsed = 0;    // the region's bytes in use once they are placed
    // Set when the region ran out: the file whose block found no room and what the region
    // offered the blocks bound for it.
    struct Shortfall {
        size_t file = 0;
        uint64_t available = 0;
        uint64_t blockLength = 0;   // with -e: the block that found no room
        uint64_t largestPiece = 0;  // and the longest free stretch then, shorter than it
    };
    std::optional<Shortfall> shortfall;
};

// Without `onlyEdited` every file is compressed and the blocks are laid one after the other from
// the region's base, in list order. With it only the edited files are compressed, each block
// placed as placeBlocks says: over its entry's old block when that is whole, shared with no
// other entry's block and clear of the internal header and the table, else into the region less
// every other block (of the kept and the unlisted entries). The last of several files of one
// entry is the one used. kBlockMismatch when a block does not decode back to its file;
// kRegionOverBlock when, without onlyEdited, the blocks would cover a byte of an unlisted
// entry's block.
Result<Plan> planUpdate(std::span<const uint8_t> data, std::span<const CurrentBlock> table,
                        std::span<const ListedFile> files, const Region& region, bool onlyEdited, bool optimal);

// How many of the bytes the writes cover lie in no current block and hold neither 00 nor FF
// (bytes past the data's end hold nothing), and the first of them.
struct Overwritten {
    size_t count = 0;
    uint32_t first = 0;
};
Overwritten unusedBytesOverwritten(std::span<const uint8_t> data, std::span<const CurrentBlock> table,
                                   std::span<const Write> writes);
