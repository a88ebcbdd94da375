// The PNG reader, and the conversion of what it reads back to a graphics file.
#include <sstream>
#include <string>
#include <vector>

#include "conversor/convert.h"
#include "conversor/png_io.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    enterScratchDirectory("png");
    writeFuzzFile("image.png", {data, size});
    PngImage image;
    std::string error;
    if (readPng("image.png", image, error)) {
        const size_t perPixel = image.indexed ? 1 : 3;
        if (image.pixels.size() != image.width * image.height * perPixel) __builtin_trap();
    } else if (error.empty()) {
        __builtin_trap();
    }
    std::ostringstream out;
    const std::vector<std::string> args{"conversor", "image.png"};
    const int status = runConversor(args, out);
    if (status != 0 && status != 1) __builtin_trap();
    return 0;
}
