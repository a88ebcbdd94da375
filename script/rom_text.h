// The game's strings where the ROM keeps them: a table of pointers at a bus address, each to a
// string in the pointers' own bank (16 bits) or anywhere (24 bits), mapped as the image is
// (LoROM or HiROM), with or without a copier header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "message.h"
#include "script_file.h"
#include "text_table.h"

// How bus addresses reach the ROM data.
struct BusMapping {
    bool hiRom = false;
    size_t romSize = 0;  // the ROM data's size, copier header left out
    // The ROM-data offset of a bus address; none when it reaches no ROM (RAM, registers, or past
    // the data's end).
    std::optional<size_t> offsetOf(uint32_t address) const;
    // The bus address of an offset, in the banks `like` is in (the fast ones or not; for HiROM,
    // banks 0xC0-0xFF or 0x40-0x7D).
    uint32_t addressOf(size_t offset, uint32_t like) const;
};

// The mapping the image's internal header gives (HiROM when its map mode says so).
BusMapping mappingOf(std::span<const uint8_t> data, bool hasCopierHeader, std::span<const uint8_t> image);

// Most bytes a string may take before its end code: a whole bank.
inline constexpr size_t kMaxStringBytes = 0x10000;

// One pointer of the table and the string it leads to.
struct PointedString {
    uint32_t pointer = 0;     // the pointer's own bus address
    size_t pointerAt = 0;     // and its ROM-data offset
    uint32_t target = 0;      // the bus address it leads to
    size_t at = 0;            // the string's ROM-data offset
};

// The pointers of a table: kPointerOutside for a pointer, or the string it leads to, that lies in
// no ROM data.
Result<std::vector<PointedString>> readPointers(std::span<const uint8_t> data, const BusMapping& mapping,
                                                 const ScriptHeader& header);
