// Where -e puts the edited entries' new blocks: over their own old blocks where they fit, else
// into what the region has free around the blocks that stay. One input gives one layout.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "region.h"

// Bytes [start, end) of the ROM data.
struct Extent {
    uint64_t start = 0;
    uint64_t end = 0;
};

struct BlockToPlace {
    uint32_t tableIndex = 0;          // breaks ties between blocks of one length
    uint32_t length = 0;              // the new block's
    std::optional<Extent> ownBlock;   // its entry's old block, when no other entry's block shares it
};

struct Layout {
    std::vector<uint32_t> offsets;    // one per block to place, ROM-data offset; 0 for one unplaced
    std::optional<size_t> unplaced;   // the first block, in placing order, for which no room was left
    uint64_t largestPiece = 0;        // then, the longest free stretch left, shorter than that block
    uint64_t regionFree = 0;          // region bytes free of kept and in-place blocks, before filling
    uint64_t regionNeeded = 0;        // what the blocks bound for the region take in all
    uint64_t regionUsed = 0;          // region bytes taken once everything that fits is placed
};

// A block goes over its own old block when it is no longer. The others are laid into the region
// less every `taken` extent and every in-place block: largest first, ties by table index, each at
// the lowest free offset where it fits whole. Once one finds no room, the rest still count in
// regionNeeded but are not placed.
Layout placeBlocks(const Region& region, std::span<const Extent> taken, std::span<const BlockToPlace> blocks);
