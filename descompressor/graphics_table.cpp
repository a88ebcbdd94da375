#include "graphics_table.h"

#include <cstring>

#include "rom.h"

namespace {

constexpr uint32_t kBankBit = 0x800000;

}  // namespace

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
    if (std::memcmp(rom.title, kExpectedTitle, kTitleLength + 1) != 0) return Failure(kWrongGame, std::string(rom.title));
    return {};
}
