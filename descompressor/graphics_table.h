// The game's graphics pointer table: fixed place, fixed count, 5-byte entries of a 24-bit
// LoROM pointer and a 16-bit declared (decompressed) size, both little-endian.
#pragma once

#include <cstdint>

inline constexpr uint32_t kTableAddress = 0x86FA01;  // LoROM address of entry 0
inline constexpr uint32_t kTableEntries = 165;
inline constexpr uint32_t kTableEntrySize = 5;
inline constexpr uint32_t kPointerSize = 3;
inline constexpr uint32_t kDeclaredSizeField = 3;  // from the entry's first byte

inline constexpr uint32_t tableEntryAddress(uint32_t index)
{
    return kTableAddress + kTableEntrySize * index;
}

// The 21 title characters of the internal header of the one game the programs edit.
inline constexpr const char* kExpectedTitle = "MEGAMAN X2           ";
