/*
 * Lays out new blocks in two passes over one list of occupied extents. The first settles the
 * blocks that fit over their own old block and queues the rest. The occupied list is then turned
 * into the region's free extents, which the second pass uses up from their low ends. In-place
 * blocks must all be settled before the free extents are worked out, or a queued block could land
 * on one.
 */
#include "placement.h"

#include <algorithm>
#include <cassert>
#include <numeric>

namespace {

// The region's bytes that none of `taken` covers, as sorted disjoint extents.
std::vector<Extent> freeExtents(const Region& region, std::vector<Extent> taken)
{
    const uint64_t regionEnd = uint64_t{region.base} + region.size;
    std::sort(taken.begin(), taken.end(), [](const Extent& a, const Extent& b) { return a.start < b.start; });
    std::vector<Extent> free;
    uint64_t at = region.base;
    for (const Extent& extent : taken) {
        // Skips empty extents and those ending at or before `at`, which also covers extents below
        // the region or inside an earlier one.
        if (extent.end <= at || extent.start >= extent.end) continue;
        if (extent.start >= regionEnd) break;
        if (extent.start > at) free.push_back({at, extent.start});
        // With region [100, 200) and taken [80, 120) and [140, 160), `at` goes 100, 120, 160,
        // leaving [120, 140) and [160, 200) free.
        at = std::max(at, extent.end);
    }
    if (at < regionEnd) free.push_back({at, regionEnd});
    return free;
}

uint64_t totalLength(std::span<const Extent> extents)
{
    return std::accumulate(extents.begin(), extents.end(), uint64_t{0},
                           [](uint64_t sum, const Extent& extent) { return sum + (extent.end - extent.start); });
}

}  // namespace

Layout placeBlocks(const Region& region, std::span<const Extent> taken, std::span<const BlockToPlace> blocks)
{
    Layout layout;
    layout.offsets.assign(blocks.size(), 0);
    std::vector<Extent> occupied(taken.begin(), taken.end());
    std::vector<size_t> toRegion;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const std::optional<Extent>& own = blocks[i].ownBlock;
        if (own && blocks[i].length <= own->end - own->start) {
            layout.offsets[i] = static_cast<uint32_t>(own->start);
            // Only the new length is occupied, so the old block's tail can become free space if it
            // lies in the region and nothing in `taken` covers it.
            occupied.push_back({own->start, own->start + blocks[i].length});
        } else {
            toRegion.push_back(i);
            layout.regionNeeded += blocks[i].length;
        }
    }
    std::vector<Extent> free = freeExtents(region, std::move(occupied));
    layout.regionFree = totalLength(free);

    std::stable_sort(toRegion.begin(), toRegion.end(), [&](size_t a, size_t b) {
        if (blocks[a].length != blocks[b].length) return blocks[a].length > blocks[b].length;
        return blocks[a].tableIndex < blocks[b].tableIndex;
    });
    for (const size_t i : toRegion) {
        const auto fits = std::find_if(free.begin(), free.end(),
                                       [&](const Extent& extent) { return extent.end - extent.start >= blocks[i].length; });
        if (fits == free.end()) {
            layout.unplaced = i;
            for (const Extent& extent : free) layout.largestPiece = std::max<uint64_t>(layout.largestPiece, extent.end - extent.start);
            break;
        }
        layout.offsets[i] = static_cast<uint32_t>(fits->start);
        // Shrinking from the front keeps the extents sorted and disjoint, so the first fit stays
        // the lowest offset.
        fits->start += blocks[i].length;
        if (fits->start == fits->end) free.erase(fits);
    }
    layout.regionUsed = region.size - totalLength(free);
    return layout;
}
