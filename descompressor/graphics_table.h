// The game's graphics pointer table: fixed place, fixed count, 5-byte entries of a 24-bit
// LoROM pointer and a 16-bit declared (decompressed) size, both little-endian.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "romlib/console.h"

inline constexpr uint32_t kTableAddress = 0x86FA01;  // LoROM address of entry 0
inline constexpr uint32_t kTableEntries = 165;
inline constexpr uint32_t kTableEntrySize = 5;
inline constexpr uint32_t kPointerSize = 3;

inline constexpr uint32_t tableEntryAddress(uint32_t index)
{
    return kTableAddress + kTableEntrySize * index;
}

inline constexpr const char* kExpectedTitle = "MEGAMAN X2           ";
inline constexpr const char* kGraphicsDirectory = "arquivos";
inline constexpr const char* kLogFileName = "log.txt";

// "grafico_%06x.bin": the graphics file of a table entry, named after the entry's address.
inline std::string graphicsFileName(uint32_t entryAddress)
{
    char name[32];
    std::snprintf(name, sizeof name, "grafico_%06x.bin", static_cast<unsigned>(entryAddress));
    return name;
}

// A graphics file inside the graphics directory, with this platform's separator.
inline std::string graphicsFilePath(std::string_view fileName)
{
    return std::string(kGraphicsDirectory) + kPathSeparator + std::string(fileName);
}
