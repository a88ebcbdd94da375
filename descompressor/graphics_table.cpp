/*
 * Converts between LoROM addresses and file offsets, and recognizes the game by its header title.
 */
#include "graphics_table.h"

#include <cstring>

#include "layout.h"
#include "rom.h"

uint32_t tableEntryOffset(uint32_t entryAddress)
{
    return loRomToPc(entryAddress);
}

uint32_t tablePointerFor(uint32_t offset)
{
    return pcToLoRom(offset) & ~kBankBit;
}

Status checkGame(const Rom& rom)
{
    // The extra byte compares the terminating NUL too.
    if (std::memcmp(rom.title, kExpectedTitle, kTitleLength + 1) != 0) return Failure(kWrongGame, std::string(rom.title));
    return {};
}
