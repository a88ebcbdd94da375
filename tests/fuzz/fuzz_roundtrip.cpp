// Whatever graphics file conversor turns into a picture, it turns that picture back into the
// same file: the first byte picks the depth (and an object size and a part's first tile), the
// second the tiles per row and, in its top two bits, the arrangement: tiles in rows, objects,
// a part of objects, or a map made of the file's last bytes. The rest is the file.
#include <sstream>
#include <string>
#include <vector>

#include "arrangement.h"
#include "convert.h"
#include "file_io.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t kMaxFile = 0x10000;
    constexpr size_t kMostMapBytes = 128;
    if (size < 3 || size - 2 > kMaxFile) return 0;
    enterScratchDirectory();
    static const char* const kDepths[] = {"2", "4", "8"};
    const std::string depth = kDepths[data[0] % 3];
    const unsigned perRowNumber = 1 + data[1] % 64;
    const std::string perRow = std::to_string(perRowNumber);
    const unsigned kind = data[1] >> 6;
    const std::span<const uint8_t> file(data + 2, size - 2);
    std::error_code error;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(".", error))
        if (entry.path().extension() == ".png") std::filesystem::remove(entry.path(), error);
    writeFuzzFile("g.bin", file);
    std::vector<std::string> args = {"conversor", "-b", depth, "-l", perRow};
    const std::string object(kObjectSizeNames[data[0] / 3 % kObjectSizeNames.size()]);
    if (kind == 1 || kind == 2) args.insert(args.end(), {"-o", object});
    if (kind == 2) args.insert(args.end(), {"-t", std::to_string(data[0] / 21 % 8) + "+" + std::to_string(1 + perRowNumber % 8)});
    if (kind == 3) {
        const size_t mapBytes = std::min(kMostMapBytes, file.size()) / 2 * 2;
        if (mapBytes == 0) return 0;
        writeFuzzFile("m.bin", file.subspan(file.size() - mapBytes));
        args.insert(args.end(), {"-a", "m.bin"});
    }
    args.push_back("g.bin");
    std::ostringstream out;
    const int written = runConversor(args, out);
    // Tiles in rows and whole objects are always a picture; a part may lie outside the file.
    if (written != 0 && kind != 2) __builtin_trap();
    if (written != 0) return 0;
    std::vector<std::filesystem::path> pictures;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(".", error))
        if (entry.path().extension() == ".png") pictures.push_back(entry.path().filename());
    if (pictures.size() != 1) __builtin_trap();
    // A picture of every tile gives the file with none beside it; a part or a map gives it back
    // over the file it was written from.
    if (kind < 2) std::filesystem::remove("g.bin", error);
    if (runConversor(std::vector<std::string>{"conversor", pictures.front().string()}, out) != 0) __builtin_trap();
    std::vector<uint8_t> back;
    if (!readWholeFile("g.bin", back) || !std::equal(back.begin(), back.end(), file.begin(), file.end())) __builtin_trap();
    return 0;
}
