/*
 * Checks that a region may receive blocks, and enlarges an image to hold data up to a given end.
 * Both work in ROM-data offsets, so growToHold adds the length of any header in front of the data
 * when it resizes.
 */
#include "region.h"

#include <optional>

#include "graphics_table.h"
#include "layout.h"
#include "compressor_messages.h"
#include "rom.h"

using namespace compressor_messages;

Status checkRegion(const Region& region)
{
    // ROM-data offsets of the table, from entry 0 to the end of the last entry.
    const uint32_t tableStart = loRomToPc(kTableAddress);
    const uint32_t tableEnd = tableStart + kTableEntries * kTableEntrySize;
    const uint64_t end = uint64_t{region.base} + region.size;
    if (region.size == 0 || end > kLoRomBlockReach)
        return Failure(kRegionOutOfReach, region.base, region.size, static_cast<unsigned>(kLoRomBlockReach));
    // The check above has ruled out an empty region, so end - 1 cannot fall before the base. The
    // messages name this last byte inclusively.
    const auto last = static_cast<uint32_t>(end - 1);
    if (region.base < kHeaderAreaEnd && end > kHeaderAreaStart) return Failure(kRegionOverHeader, region.base, last);
    if (region.base < tableEnd && end > tableStart) {
        // The first byte shared with the table picks the entry to report: entry 0 when the region
        // starts before the table, else the one holding region.base.
        const uint32_t first = region.base > tableStart ? region.base : tableStart;
        return Failure(kRegionOverTable, region.base, last, tableEntryAddress((first - tableStart) / kTableEntrySize));
    }
    return {};
}

void growToHold(std::vector<uint8_t>& image, uint64_t romDataEnd)
{
    const uint32_t header = romDataStart(image.size());
    const uint64_t dataLength = image.size() - header;
    if (romDataEnd <= dataLength) return;
    const uint64_t grown = (romDataEnd + kRomSizeUnit - 1) / kRomSizeUnit * kRomSizeUnit;
    image.resize(header + grown, 0);
    const std::optional<size_t> internal = findInternalHeader(image, header != 0);
    if (!internal) return;
    // Taken after the resize, which may move the bytes and leave an earlier reference dangling.
    uint8_t& sizeByte = image[*internal + kRomSizeField];
    // 1 KiB << 23 is 8 GiB, past any image: a larger byte covers everything already.
    auto declared = [](unsigned value) { return uint64_t{1024} << value; };
    // The size byte is only ever raised: 9 declares 512 KiB, so growing to 768 KiB makes it 10, 1
    // MiB.
    if (sizeByte >= 23 || declared(sizeByte) >= grown) return;
    unsigned value = sizeByte;
    while (declared(value) < grown) ++value;
    sizeByte = static_cast<uint8_t>(value);
}
