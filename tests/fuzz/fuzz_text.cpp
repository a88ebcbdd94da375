// The character-table and dictionary readers on arbitrary texts, and what they feed, in memory.
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "rom.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The text doubles as an image for the text printer.
    Rom rom = romFromImage(std::vector<uint8_t>(data, data + size)).rom;
    rom.readTable(text);
    rom.readDictionary(text);
    if (rom.tableCount < 0 || rom.tableCount > 256) __builtin_trap();
    std::string encoded;
    for (size_t i = 0; i < size && i < 16; ++i) {
        rom.lookupChar(data[i]);
        rom.encodeValue(static_cast<int32_t>(data[i]) * 0x10101, encoded);
    }
    std::ostringstream out;
    rom.printLoadedText(size >= 3 ? (0xC00000u | data[0] | data[1] << 8 | data[2] << 16) : 0xC00000u, out);
    return 0;
}
