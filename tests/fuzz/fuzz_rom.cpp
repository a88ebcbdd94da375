// Rom loading, header detection and the cursor on arbitrary images, in memory.
#include <vector>

#include "rom.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LoadedRom loaded = romFromImage(std::vector<uint8_t>(data, data + size));
    Rom& rom = loaded.rom;
    if (rom.image.size() != size || rom.title[kTitleLength] != '\0') __builtin_trap();
    if (loaded.headerFound != findInternalHeader(rom.image, rom.hasCopierHeader).has_value()) __builtin_trap();
    // Seeks and reads anywhere stay inside the image.
    for (size_t i = 0; i + 4 <= size && i < 64; i += 4) {
        const uint32_t address = data[i] | data[i + 1] << 8 | data[i + 2] << 16 | uint32_t{data[i + 3]} << 24;
        rom.seek(address, 1u << (data[i] % 4));
        rom.readLong();
        rom.tell(data[i + 1] % 8);
    }
    return 0;
}
