// The PNG reader, and the conversion of what it reads back to a graphics file.
#include <sstream>
#include <string>
#include <vector>

#include "convert.h"
#include "png_io.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    enterScratchDirectory();
    writeFuzzFile("image.png", {data, size});
    const Result<PngImage> image = readPng("image.png");
    if (image.ok()) {
        const size_t perPixel = image->indexed ? 1 : 3;
        if (image->pixels.size() != image->width * image->height * perPixel) __builtin_trap();
    } else if (image.failure().text().empty()) {
        __builtin_trap();
    }
    std::ostringstream out;
    const std::vector<std::string> args{"conversor", "image.png"};
    const int status = runConversor(args, out);
    if (status != 0 && status != 1) __builtin_trap();
    return 0;
}
