// Every block of the game's pointer table, decoded from the image in memory: what an extraction
// writes, known whole before anything is written.
#pragma once

#include <cstdint>
#include <vector>

#include "message.h"

class Rom;

// The decoded content of one table entry.
struct Graphic {
    uint32_t entryAddress;
    uint32_t pointer;
    uint32_t blockLength;
    std::vector<uint8_t> bytes;
};

// Every entry of the game's table decoded from the image in memory, in table order; the first
// entry or block that lies outside the image stops it (kEntryOutsideRom, kBlockOutsideRom).
Result<std::vector<Graphic>> decodeTable(Rom& rom);
