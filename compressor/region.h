// Where compressor may pack its blocks, and how an image grows to hold them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "graphics_table.h"
#include "layout.h"
#include "message.h"


struct Region {
    uint32_t base = kDefaultRegionBase;  // ROM-data offset
    uint32_t size = kDefaultRegionSize;
};

// The internal header with the vectors after it, ROM data 0x7FB0 to 0x7FFF.
inline constexpr uint32_t kHeaderAreaStart = 0x7FB0;
inline constexpr uint32_t kHeaderAreaEnd = 0x8000;

// The region is not empty, lies inside what LoROM pointers reach and covers neither the
// internal header and vectors nor any byte of the graphics pointer table's 165 entries.
Status checkRegion(const Region& region);

// Grows the image (a copier header, if any, kept in front) so that its ROM data reaches
// `romDataEnd`, with zeros, to the next multiple of 32 KiB, so that the copier-header rule still
// reads it right. Where the new size passes what the internal header's size byte declares, that
// byte is raised to the smallest value that covers it. Nothing changes when the data reach as far.
void growToHold(std::vector<uint8_t>& image, uint64_t romDataEnd);
