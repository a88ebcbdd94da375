// The PNG reader, and the reading back of what it reads as a graphics file, in memory.
#include <optional>

#include "picture.h"
#include "png_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Result<PngImage> image = readPngBytes({data, size});
    if (!image.ok()) {
        if (image.failure().text().empty()) __builtin_trap();
        return 0;
    }
    const size_t perPixel = image->indexed ? 1 : 3;
    if (image->pixels.size() != image->width * image->height * perPixel) __builtin_trap();
    if (!image->transparent.empty() && image->transparent.size() != image->width * image->height) __builtin_trap();
    // As named alone, and with -m, which takes every pixel the first refuses as off the palette.
    for (const bool approximate : {false, true}) {
        ReadBack how;
        how.approximate = approximate;
        const Result<PictureBack> back = pictureBytes(*image, std::nullopt, how);
        if (!back.ok() && back.failure().text().empty()) __builtin_trap();
    }
    return 0;
}
