// Whatever graphics file conversor turns into a picture, it turns that picture back into the
// same file: the first byte picks the depth, the second the tiles per row, the rest is the file.
#include <sstream>
#include <string>
#include <vector>

#include "convert.h"
#include "file_io.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t kMaxFile = 0x10000;
    if (size < 3 || size - 2 > kMaxFile) return 0;
    enterScratchDirectory();
    static const char* const kDepths[] = {"2", "4", "8"};
    const std::string depth = kDepths[data[0] % 3];
    const std::string perRow = std::to_string(1 + data[1] % 64);
    const std::span<const uint8_t> file(data + 2, size - 2);
    std::error_code error;
    std::filesystem::remove("g.png", error);
    writeFuzzFile("g.bin", file);
    std::ostringstream out;
    if (runConversor(std::vector<std::string>{"conversor", "-b", depth, "-l", perRow, "g.bin"}, out) != 0) __builtin_trap();
    std::filesystem::remove("g.bin", error);
    if (runConversor(std::vector<std::string>{"conversor", "g.png"}, out) != 0) __builtin_trap();
    std::vector<uint8_t> back;
    if (!readWholeFile("g.bin", back) || !std::equal(back.begin(), back.end(), file.begin(), file.end())) __builtin_trap();
    return 0;
}
