#include "palette.h"

#include "file_io.h"

std::vector<Rgb> greyRamp(unsigned colours)
{
    std::vector<Rgb> ramp(colours);
    for (unsigned i = 0; i < colours; ++i) {
        const auto level = static_cast<uint8_t>(colours > 1 ? i * 255 / (colours - 1) : 0);
        ramp[i] = {level, level, level};
    }
    return ramp;
}

std::optional<std::vector<Rgb>> loadSnesPalette(const std::filesystem::path& path, unsigned colours)
{
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path, bytes) || bytes.size() < size_t{colours} * 2) return std::nullopt;
    // Five bits widen to eight by repeating their top bits, so 31 becomes 255.
    auto widen = [](unsigned five) { return static_cast<uint8_t>(five << 3 | five >> 2); };
    std::vector<Rgb> palette(colours);
    for (unsigned i = 0; i < colours; ++i) {
        const unsigned word = bytes[2 * i] | bytes[2 * i + 1] << 8;
        palette[i] = {widen(word & 0x1F), widen(word >> 5 & 0x1F), widen(word >> 10 & 0x1F)};
    }
    return palette;
}
