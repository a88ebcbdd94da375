// Draws the programs' icon: one 8x8 tile in four colours, as the game's graphics are, scaled up
// to each size Windows shows (16 and 32 px as 32-bit images with their masks, 48 and 256 px as
// PNGs) and written as one Windows icon. The icon in cmake/
// is what this writes; a test draws it again and compares.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include <zlib.h>

namespace {

constexpr int kTileSide = 8;
constexpr std::array<int, 4> kSides = {16, 32, 48, 256};
// From this size on an image is stored as a PNG, which Windows takes at any size since Vista and
// which keeps each program 10 KB smaller than a 48 px bitmap would; the small ones stay bitmaps.
constexpr int kPngFrom = 48;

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

void putBig32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

char tileAt(int side, int x, int y)
{
    const int scale = side / kTileSide;
    return kTile[static_cast<size_t>(y / scale)][static_cast<size_t>(x / scale)];
}

// A BITMAPINFOHEADER of twice the height (colour and mask), the pixels bottom-up as BGRA, then
// the 1-bit mask (set where transparent), its rows padded to 4 bytes.
std::vector<uint8_t> bitmapOf(int side)
{
    std::vector<uint8_t> image;
    put32(image, 40);
    put32(image, static_cast<uint32_t>(side));
    put32(image, static_cast<uint32_t>(2 * side));
    put16(image, 1);
    put16(image, 32);
    for (int i = 0; i < 6; ++i) put32(image, 0);
    for (int y = side - 1; y >= 0; --y)
        for (int x = 0; x < side; ++x) {
            const Bgra pixel = colourOf(tileAt(side, x, y));
            image.insert(image.end(), {pixel.b, pixel.g, pixel.r, pixel.a});
        }
    const int rowBytes = (side + 31) / 32 * 4;
    for (int y = side - 1; y >= 0; --y)
        for (int byte = 0; byte < rowBytes; ++byte) {
            uint8_t bits = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int x = byte * 8 + bit;
                if (x < side && tileAt(side, x, y) == '.') bits |= static_cast<uint8_t>(0x80 >> bit);
            }
            image.push_back(bits);
        }
    return image;
}

void putChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data)
{
    putBig32(png, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    png.insert(png.end(), typed.begin(), typed.end());
    putBig32(png, static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

// An 8-bit RGBA PNG, each row unfiltered, deflated at the highest level; empty when zlib fails.
std::vector<uint8_t> pngOf(int side)
{
    std::vector<uint8_t> rows;
    for (int y = 0; y < side; ++y) {
        rows.push_back(0);
        for (int x = 0; x < side; ++x) {
            const Bgra pixel = colourOf(tileAt(side, x, y));
            rows.insert(rows.end(), {pixel.r, pixel.g, pixel.b, pixel.a});
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), 9) != Z_OK) return {};
    packed.resize(packedSize);
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    putBig32(header, static_cast<uint32_t>(side));
    putBig32(header, static_cast<uint32_t>(side));
    header.insert(header.end(), {8, 6, 0, 0, 0});
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", packed);
    putChunk(png, "IEND", {});
    return png;
}

std::vector<uint8_t> icon()
{
    std::vector<std::vector<uint8_t>> images;
    for (const int side : kSides) images.push_back(side >= kPngFrom ? pngOf(side) : bitmapOf(side));
    std::vector<uint8_t> file;
    put16(file, 0);  // ICONDIR: reserved, type 1 (icon), the count
    put16(file, 1);
    put16(file, static_cast<unsigned>(kSides.size()));
    size_t offset = 6 + 16 * kSides.size();
    for (size_t i = 0; i < kSides.size(); ++i) {
        const auto side = static_cast<uint8_t>(kSides[i] % 256);  // 0 stands for 256
        file.insert(file.end(), {side, side, 0, 0});
        put16(file, 1);   // planes
        put16(file, 32);  // bits per pixel
        put32(file, static_cast<uint32_t>(images[i].size()));
        put32(file, static_cast<uint32_t>(offset));
        offset += images[i].size();
    }
    for (const std::vector<uint8_t>& image : images) file.insert(file.end(), image.begin(), image.end());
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
    if (bytes.empty()) return 1;
    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr) return 1;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written ? 0 : 1;
}
