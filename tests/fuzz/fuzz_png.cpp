// The PNG reader, and the reading back of what it reads as a graphics file, in memory: as named
// alone, with -m, and through a palette row that the input's last bytes give (-p and -r).
#include <optional>

#include "palette.h"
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
    // The last 32 bytes as a CGRAM dump of 16 colours, rows of 4 (-r 1 at 2bpp) and of 16.
    std::optional<PaletteChoice> choice;
    if (size >= 32) {
        if (std::optional<std::vector<Rgb>> colours = paletteFromBytes({data + size - 32, 32}))
            choice = PaletteChoice{"p", std::move(*colours), static_cast<unsigned>(data[0] % 2)};
    }
    for (const bool approximate : {false, true}) {
        for (const bool withPalette : {false, true}) {
            if (withPalette && !choice) continue;
            ReadBack how;
            how.approximate = approximate;
            how.choice = withPalette ? &*choice : nullptr;
            const Result<PictureBack> back = pictureBytes(*image, std::nullopt, how);
            if (!back.ok() && back.failure().text().empty()) __builtin_trap();
        }
    }
    return 0;
}
