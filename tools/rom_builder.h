// Synthetic ROM images of the expected game, for the demo and the tests: an internal
// header, the 165-entry graphics pointer table and blocks of generated tile graphics.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string_view>
#include <vector>

#include "layout.h"

inline constexpr size_t kDemoRomSize = 0x180000;       // 1.5 MiB
inline constexpr uint32_t kDemoBlocksOffset = 0x40000;  // original blocks, below the free region

// The 32-byte internal header at a ROM-data offset: title (padded with blanks to 21),
// map mode, version, checksum complement and checksum.
void writeInternalHeader(std::vector<uint8_t>& rom, std::string_view title, uint8_t mapMode,
                         uint32_t headerOffset = kLoRomHeaderOffset, uint16_t checksum = 0x1234);

// Table entry `index`: 24-bit pointer and 16-bit declared size.
void writeTableEntry(std::vector<uint8_t>& rom, uint32_t index, uint32_t pointer, uint16_t declaredSize);

// The image with a 512-byte copier header in front.
std::vector<uint8_t> withCopierHeader(std::span<const uint8_t> rom);

// Tile-like 4bpp graphics: blank tiles, repeated rows, outlines and noise, from a seed.
std::vector<uint8_t> tileGraphics(uint32_t seed, size_t size);

struct GameRom {
    std::vector<uint8_t> image;                  // without copier header
    std::vector<std::vector<uint8_t>> graphics;  // the decoded content of each table entry
    std::vector<uint32_t> pointers;              // each entry's pointer (LoROM, bank bit set)
    std::vector<uint32_t> blockLengths;          // each entry's compressed length
};

// A whole image: header with the expected title, every entry's block compressed and packed
// from kDemoBlocksOffset on, graphics of 512 to 4096 bytes, or, for the entries `given` holds,
// those graphics.
GameRom buildGameRom(uint32_t seed, size_t romSize = kDemoRomSize,
                     const std::map<uint32_t, std::vector<uint8_t>>& given = {});
