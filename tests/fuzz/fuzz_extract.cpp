// The extraction's decoding of the whole table, in memory, on an arbitrary image that carries
// the expected title: the fuzz bytes become the graphics pointer table and whatever follows it.
#include <cstring>
#include <vector>

#include "table_decoder.h"
#include "graphics_table.h"
#include "rom.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t table = tableEntryOffset(kTableAddress);
    const bool copierHeader = size > 0 && (data[0] & 1);
    std::vector<uint8_t> image(table + size, 0);
    std::memcpy(image.data() + table, data, size);
    std::memcpy(image.data() + kLoRomHeaderOffset, kExpectedTitle, kTitleLength);
    image[kLoRomHeaderOffset + kMapModeField] = 0x20;
    if (copierHeader) image.insert(image.begin(), kCopierHeaderSize, 0);
    // A size that is no multiple of 32 KiB reads as one with a copier header: then no header is
    // where the title went, and the image is refused as descompressor refuses it.
    LoadedRom loaded = romFromImage(std::move(image));
    if (!checkGame(loaded.rom).ok()) return 0;
    const Result<std::vector<Graphic>> graphics = decodeTable(loaded.rom);
    if (graphics.ok() && graphics->size() != kTableEntries) __builtin_trap();
    if (!graphics.ok() && graphics.failure().text().empty()) __builtin_trap();
    return 0;
}
