// The extracting program in-process on an arbitrary image that carries the expected title:
// the fuzz bytes become the graphics pointer table and whatever follows it.
#include <cstring>
#include <sstream>
#include <vector>

#include "extract.h"
#include "graphics_table.h"
#include "fuzz_support.h"
#include "rom.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    enterScratchDirectory();
    const size_t table = loRomToPc(kTableAddress);
    const bool copierHeader = size > 0 && (data[0] & 1);
    std::vector<uint8_t> image(table + size, 0);
    std::memcpy(image.data() + table, data, size);
    std::memcpy(image.data() + kLoRomHeaderOffset, kExpectedTitle, kTitleLength);
    image[kLoRomHeaderOffset + kMapModeField] = 0x20;
    if (copierHeader) image.insert(image.begin(), kCopierHeaderSize, 0);
    writeFuzzFile("rom.smc", image);

    std::istringstream in("s");
    std::ostringstream out;
    const std::vector<std::string> args{"descompressor", "-i", "rom.smc"};
    const int status = runDescompressor(args, in, out);
    if (status != 0 && status != 1) __builtin_trap();
    if (status == 0 && out.str().find("checksum: ") == std::string::npos) __builtin_trap();
    return 0;
}
