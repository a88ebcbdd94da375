#include "graphics_table.h"

#include <cstring>

#include "rom.h"

Status checkGame(const Rom& rom)
{
    if (std::memcmp(rom.title, kExpectedTitle, kTitleLength + 1) != 0) return Failure(kWrongGame, std::string(rom.title));
    return {};
}
