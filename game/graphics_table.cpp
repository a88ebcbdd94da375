/*
 * Maps table and block places between LoROM addresses and ROM-data offsets, and tells by title or
 * first bytes what an image is.
 */
#include "graphics_table.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "layout.h"
#include "rom.h"

uint32_t tableEntryOffset(uint32_t entryAddress)
{
    return loRomToPc(entryAddress);
}

uint32_t tablePointerFor(uint32_t offset)
{
    // Offset 0xD0000 lies in bank 0xD0000 / 0x8000 = 0x1A, so the pointer is 0x1A8000.
    return pcToLoRom(offset) & ~kBankBit;
}

Status checkGame(const Rom& rom)
{
    // The + 1 compares the closing NUL too, so a longer title with this beginning does not match.
    if (std::memcmp(rom.title, kExpectedTitle, kTitleLength + 1) != 0) return Failure(kWrongGame, std::string(rom.title), kExpectedTitle);
    return {};
}

bool isTheGamesImage(std::span<const uint8_t> image)
{
    const std::optional<InternalHeader> header = readInternalHeader(image, hasCopierHeaderForSize(image.size()));
    return header && std::memcmp(header->title, kExpectedTitle, kTitleLength + 1) == 0;
}

Status checkNotArchive(const Rom& rom, const std::string& path)
{
    static constexpr uint8_t kZipSignature[] = {'P', 'K', 3, 4};
    // The size is tested first: a shorter image would be read past its end.
    if (rom.image.size() >= sizeof kZipSignature && std::equal(std::begin(kZipSignature), std::end(kZipSignature), rom.image.begin()))
        return Failure(kZippedRom, path);
    return {};
}
