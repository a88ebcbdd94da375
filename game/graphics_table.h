// The game's graphics pointer table: fixed place, fixed count, 5-byte entries of a 24-bit
// LoROM pointer and a 16-bit declared (decompressed) size, both little-endian. And what both
// programs check before they trust an image to be the game's.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "layout.h"
#include "message.h"
#include "shared_messages.h"

class Rom;

inline constexpr uint32_t kTableAddress = 0x86FA01;  // LoROM address of entry 0
inline constexpr uint32_t kTableEntries = 165;
inline constexpr uint32_t kTableEntrySize = 5;
inline constexpr uint32_t kPointerSize = 3;
inline constexpr uint32_t kDeclaredSizeField = 3;  // from the entry's first byte

inline constexpr uint32_t tableEntryAddress(uint32_t index)
{
    return kTableAddress + kTableEntrySize * index;
}

// The ROM-data offset of a table entry (its pointer's first byte).
uint32_t tableEntryOffset(uint32_t entryAddress);

// The pointer compressor stores for a block at this ROM-data offset: its LoROM address with bank
// bit 23 clear (banks 0x00-0x7F). The game's own pointers may have the bit set; both forms name
// the same bytes.
uint32_t tablePointerFor(uint32_t offset);

// The index of the entry at this LoROM address, if one is there.
inline constexpr std::optional<uint32_t> tableEntryIndex(uint32_t entryAddress)
{
    if (entryAddress < kTableAddress || (entryAddress - kTableAddress) % kTableEntrySize != 0) return std::nullopt;
    const uint32_t index = (entryAddress - kTableAddress) / kTableEntrySize;
    if (index >= kTableEntries) return std::nullopt;
    return index;
}

// The 21 title characters of the internal header of the one game the programs edit.
// Where compressor puts the blocks unless -p says otherwise: the free region of the game's image.
inline constexpr uint32_t kDefaultRegionBase = 0xD0000;
inline constexpr uint32_t kDefaultRegionSize = 0x6D800;

inline constexpr const char* kExpectedTitle = "MEGAMAN X2           ";

// The largest image either program reads: 8 MiB of ROM data, and a copier header.
inline constexpr uintmax_t kMaxRomFileSize = uintmax_t{kMaxRomDataSize} + kCopierHeaderSize;


// kWrongGame, with the title found, unless the loaded image's title is the game's.
Status checkGame(const Rom& rom);
// Whether an image in memory has an internal header with the game's title: what checkGame
// asks of a loaded image, for images that are only looked at (a copy kept of the clean ROM).
bool isTheGamesImage(std::span<const uint8_t> image);
// kZippedRom for an image that is a zip archive (a ROM as downloaded), named by `path`.
Status checkNotArchive(const Rom& rom, const std::string& path);
