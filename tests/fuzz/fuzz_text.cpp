// The character-table and dictionary readers on arbitrary files, and what they feed.
#include <sstream>

#include "fuzz_support.h"
#include "rom.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    enterScratchDirectory();
    writeFuzzFile("input.txt", {data, size});
    Rom rom;
    std::ostringstream out;
    if (rom.setTablePath("input.txt", out) != 0 || rom.setDictionaryPath("input.txt", out) != 0) __builtin_trap();
    if (rom.tableCount < 0 || rom.tableCount > 256) __builtin_trap();
    std::string text;
    for (size_t i = 0; i < size && i < 16; ++i) {
        rom.lookupChar(data[i]);
        rom.encodeValue(static_cast<int32_t>(data[i]) * 0x10101, text);
    }
    // The file doubles as an image for the text printer.
    rom.setPath("input.txt");
    rom.printText(size >= 3 ? (0xC00000u | data[0] | data[1] << 8 | data[2] << 16) : 0xC00000u, out);
    return 0;
}
