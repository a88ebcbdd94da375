// Draws the programs' icon: one 8x8 tile in four colours, as the game's graphics are, scaled up
// to 32x32 and written as a Windows icon (one 32-bit image with its mask). The icon in cmake/ is
// what this writes; a test draws it again and compares.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

namespace {

constexpr int kTileSide = 8;
constexpr int kScale = 4;
constexpr int kSide = kTileSide * kScale;

// '.' transparent, 'B' the outline, 'C' the body, 'W' the shine.
constexpr std::array<std::string_view, kTileSide> kTile = {
    "..BBBB..",
    ".BCCCCB.",
    "BCWCCWCB",
    "BCCCCCCB",
    "BCWWWWCB",
    "BCCWWCCB",
    ".BCCCCB.",
    "..BBBB..",
};

struct Bgra {
    uint8_t b, g, r, a;
};

Bgra colourOf(char c)
{
    switch (c) {
    case 'B': return {0x90, 0x30, 0x10, 0xFF};
    case 'C': return {0xF0, 0xA0, 0x30, 0xFF};
    case 'W': return {0xFF, 0xFF, 0xFF, 0xFF};
    default: return {0, 0, 0, 0};
    }
}

void put16(std::vector<uint8_t>& out, unsigned value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

std::vector<uint8_t> icon()
{
    // The image: a BITMAPINFOHEADER of twice the height (colour and mask), the pixels bottom-up
    // as BGRA, then the 1-bit mask (set where transparent), rows padded to 4 bytes.
    std::vector<uint8_t> image;
    put32(image, 40);
    put32(image, kSide);
    put32(image, 2 * kSide);
    put16(image, 1);
    put16(image, 32);
    for (int i = 0; i < 6; ++i) put32(image, 0);
    for (int y = kSide - 1; y >= 0; --y)
        for (int x = 0; x < kSide; ++x) {
            const Bgra pixel = colourOf(kTile[y / kScale][x / kScale]);
            image.insert(image.end(), {pixel.b, pixel.g, pixel.r, pixel.a});
        }
    for (int y = kSide - 1; y >= 0; --y)
        for (int byte = 0; byte < kSide / 8; ++byte) {
            uint8_t bits = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (kTile[y / kScale][(byte * 8 + bit) / kScale] == '.') bits |= static_cast<uint8_t>(0x80 >> bit);
            image.push_back(bits);
        }
    std::vector<uint8_t> file;
    put16(file, 0);  // ICONDIR: reserved, type 1 (icon), one image
    put16(file, 1);
    put16(file, 1);
    file.insert(file.end(), {static_cast<uint8_t>(kSide), static_cast<uint8_t>(kSide), 0, 0});
    put16(file, 1);   // planes
    put16(file, 32);  // bits per pixel
    put32(file, static_cast<uint32_t>(image.size()));
    put32(file, 6 + 16);
    file.insert(file.end(), image.begin(), image.end());
    return file;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("uso: make_icon <arquivo.ico>\n", stderr);
        return 1;
    }
    const std::vector<uint8_t> bytes = icon();
    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr) return 1;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written ? 0 : 1;
}
