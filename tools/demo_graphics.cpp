#include "demo_graphics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr size_t kSide = 8;
using Tile = std::array<uint8_t, kSide * kSide>;  // one palette index a pixel, row by row

// The console's planar layout: byte 2r of each plane pair the lower plane of row r.
void appendTile(std::vector<uint8_t>& bytes, const Tile& tile, unsigned depth)
{
    const size_t at = bytes.size();
    bytes.resize(at + 8 * depth, 0);
    for (size_t row = 0; row < kSide; ++row)
        for (unsigned plane = 0; plane < depth; ++plane)
            for (size_t column = 0; column < kSide; ++column)
                if (tile[row * kSide + column] >> plane & 1)
                    bytes[at + plane / 2 * 16 + 2 * row + plane % 2] |= static_cast<uint8_t>(0x80 >> column);
}

// The glyphs, 5 pixels wide and 7 high, in kDemoFontCharacters' order.
constexpr std::array<std::array<std::string_view, 7>, 44> kGlyphs = {{
    {".....", ".....", ".....", ".....", ".....", ".....", "....."},  // space
    {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"},
    {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."},
    {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."},
    {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."},
    {"#####", "#....", "#....", "####.", "#....", "#....", "#####"},
    {"#####", "#....", "#....", "####.", "#....", "#....", "#...."},
    {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"},
    {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"},
    {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."},
    {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."},
    {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"},
    {"#....", "#....", "#....", "#....", "#....", "#....", "#####"},
    {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"},
    {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"},
    {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."},
    {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."},
    {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"},
    {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"},
    {".####", "#....", "#....", ".###.", "....#", "....#", "####."},
    {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."},
    {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."},
    {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."},
    {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."},
    {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"},
    {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."},
    {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"},
    {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."},
    {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."},
    {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"},
    {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."},
    {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."},
    {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."},
    {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."},
    {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."},
    {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."},
    {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."},
    {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."},
    {".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."},
    {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."},
    {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."},
    {".....", ".....", ".....", "#####", ".....", ".....", "....."},
    {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."},
    {"..#..", "..#..", ".#...", ".....", ".....", ".....", "....."},
}};
static_assert(kGlyphs.size() == std::string_view(kDemoFontCharacters).size());

bool inked(size_t glyph, int x, int y)
{
    // A column's pixels from 1 to 5, rows from 0 to 6.
    if (x < 1 || x > 5 || y < 0 || y > 6) return false;
    return kGlyphs[glyph][static_cast<size_t>(y)][static_cast<size_t>(x - 1)] == '#';
}

// A glyph in `body`, its shadow below and to the right in `shadow`, on a ground of index 0 or,
// when `ground` is not 0, of `ground` and `ground` + 1 in a chequer.
Tile glyphTile(size_t glyph, uint8_t body, uint8_t shadow, uint8_t ground = 0)
{
    Tile tile{};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t& pixel = tile[static_cast<size_t>(y * 8 + x)];
            if (inked(glyph, x, y)) pixel = body;
            else if (inked(glyph, x - 1, y - 1)) pixel = shadow;
            else if (ground != 0) pixel = static_cast<uint8_t>(ground + (x + y) % 2);
        }
    return tile;
}

std::vector<uint8_t> font()
{
    std::vector<uint8_t> bytes;
    for (size_t glyph = 0; glyph < kGlyphs.size(); ++glyph) appendTile(bytes, glyphTile(glyph, 3, 1), 2);
    for (size_t blank = kGlyphs.size(); blank < kDemoFontTiles; ++blank) appendTile(bytes, Tile{}, 2);
    return bytes;
}

// A round creature of 16x16 pixels: an outline, a body shaded from the top left in five of
// `shades`' colours, two eyes looking towards (lookX, lookY) and, for some, a mouth.
std::array<uint8_t, 256> creature(uint8_t firstShade, int lookX, int lookY, bool mouth)
{
    std::array<uint8_t, 256> pixels{};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const double dx = x - 7.5, dy = y - 8.0;
            const double distance = std::sqrt(dx * dx + dy * dy);
            uint8_t index = 0;
            if (distance < 6.6) {
                const double light = std::sqrt((dx + 3) * (dx + 3) + (dy + 3) * (dy + 3));
                index = static_cast<uint8_t>(firstShade + std::min(4, static_cast<int>(light / 2.6)));
            } else if (distance < 7.6) {
                index = 1;
            }
            pixels[static_cast<size_t>(y * 16 + x)] = index;
        }
    for (const int eyeX : {5, 10}) {
        for (int y = 5; y <= 8; ++y)
            for (int x = eyeX - 1; x <= eyeX + 1; ++x) pixels[static_cast<size_t>(y * 16 + x)] = 15;
        pixels[static_cast<size_t>((6 + lookY) * 16 + eyeX + lookX)] = 1;
        pixels[static_cast<size_t>((7 + lookY) * 16 + eyeX + lookX)] = 1;
    }
    if (mouth)
        for (int x = 6; x <= 9; ++x) pixels[static_cast<size_t>(11 * 16 + x)] = 13;
    return pixels;
}

// Sixteen creatures, eight a row of the name table: blue ones looking about, then red ones.
std::vector<uint8_t> sprites()
{
    constexpr int kLooks[8][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {1, -1}};
    std::vector<std::array<uint8_t, 256>> objects;
    for (int kind = 0; kind < 2; ++kind)
        for (const auto& look : kLooks)
            objects.push_back(creature(kind == 0 ? 2 : 7, look[0], look[1], kind == 1 || look[1] > 0));
    // The table: tile (row, column); object n's tile (y, x) is at row 2 (n / 8) + y, column 2 (n % 8) + x.
    std::vector<uint8_t> bytes;
    for (size_t row = 0; row < 4; ++row)
        for (size_t column = 0; column < 16; ++column) {
            const auto& object = objects[row / 2 * 8 + column / 2];
            Tile tile{};
            for (size_t y = 0; y < 8; ++y)
                for (size_t x = 0; x < 8; ++x) tile[y * 8 + x] = object[(row % 2 * 8 + y) * 16 + column % 2 * 8 + x];
            appendTile(bytes, tile, 4);
        }
    return bytes;
}

// The title screen's tiles: blank, a frame's corner and edges (the other corners and sides are
// these flipped), a fill, the title's letters at twice the size (four tiles each) and the text's.
enum ScreenTile : uint16_t { kBlank, kCorner, kTopEdge, kLeftEdge, kFill, kFirstBig };
constexpr std::string_view kTitle = "DEMO";
constexpr std::string_view kText = "PRESS START";

size_t glyphOf(char c)
{
    return std::string_view(kDemoFontCharacters).find(c);
}

std::vector<uint8_t> screenTiles()
{
    std::vector<uint8_t> bytes;
    appendTile(bytes, Tile{}, 4);
    Tile corner{}, top{}, left{}, fill{};
    for (size_t y = 0; y < 8; ++y)
        for (size_t x = 0; x < 8; ++x) {
            const bool rim = x < 2 || y < 2, inner = (x == 2 && y >= 2) || (y == 2 && x >= 2);
            corner[y * 8 + x] = rim ? 5 : inner ? 4 : (x + y) % 2 ? 7 : 8;
            top[y * 8 + x] = y < 2 ? 5 : y == 2 ? 4 : 7 + (x + y) % 2;
            left[y * 8 + x] = x < 2 ? 5 : x == 2 ? 4 : 7 + (x + y) % 2;
            fill[y * 8 + x] = static_cast<uint8_t>(7 + (x + y) % 2);
        }
    for (const Tile& tile : {corner, top, left, fill}) appendTile(bytes, tile, 4);
    // Each title letter: its glyph doubled, in the row's shades from the top down.
    for (const char c : kTitle)
        for (size_t half = 0; half < 4; ++half) {
            Tile tile{};
            for (size_t y = 0; y < 8; ++y)
                for (size_t x = 0; x < 8; ++x) {
                    const int gx = static_cast<int>((half % 2 * 8 + x) / 2), gy = static_cast<int>((half / 2 * 8 + y) / 2);
                    if (inked(glyphOf(c), gx, gy)) tile[y * 8 + x] = static_cast<uint8_t>(2 + (half / 2 * 8 + y) / 2);
                    else if (inked(glyphOf(c), gx - 1, gy - 1)) tile[y * 8 + x] = 1;
                    else tile[y * 8 + x] = static_cast<uint8_t>(10 + (x + y) % 2);  // the fill, in this row
                }
            appendTile(bytes, tile, 4);
        }
    for (const char c : kText) appendTile(bytes, glyphTile(glyphOf(c), 15, 1, 7), 4);
    return bytes;
}

// 32x28 entries: the frame round the edge (palette row 0), the title in the middle (row 2) and
// the text under it (row 3), the rest the fill.
std::vector<uint8_t> screenMap()
{
    constexpr uint16_t kH = 1u << 14, kV = 1u << 15;
    auto row = [](unsigned r) { return static_cast<uint16_t>(r << 10); };
    std::vector<uint16_t> entries(32 * 28, kFill);
    for (size_t x = 0; x < 32; ++x) {
        entries[x] = kTopEdge;
        entries[27 * 32 + x] = static_cast<uint16_t>(kTopEdge | kV);
    }
    for (size_t y = 0; y < 28; ++y) {
        entries[y * 32] = kLeftEdge;
        entries[y * 32 + 31] = static_cast<uint16_t>(kLeftEdge | kH);
    }
    entries[0] = kCorner;
    entries[31] = static_cast<uint16_t>(kCorner | kH);
    entries[27 * 32] = static_cast<uint16_t>(kCorner | kV);
    entries[27 * 32 + 31] = static_cast<uint16_t>(kCorner | kH | kV);
    const size_t titleLeft = 16 - kTitle.size();
    for (size_t letter = 0; letter < kTitle.size(); ++letter)
        for (size_t half = 0; half < 4; ++half)
            entries[(10 + half / 2) * 32 + titleLeft + 2 * letter + half % 2] =
                static_cast<uint16_t>((kFirstBig + 4 * letter + half) | row(2));
    const uint16_t firstText = static_cast<uint16_t>(kFirstBig + 4 * kTitle.size());
    const size_t textLeft = 16 - (kText.size() + 1) / 2;
    for (size_t i = 0; i < kText.size(); ++i)
        entries[16 * 32 + textLeft + i] = kText[i] == ' ' ? uint16_t{kFill} : static_cast<uint16_t>((firstText + i) | row(3));
    std::vector<uint8_t> bytes;
    for (const uint16_t entry : entries) {
        bytes.push_back(static_cast<uint8_t>(entry));
        bytes.push_back(static_cast<uint8_t>(entry >> 8));
    }
    return bytes;
}

constexpr uint8_t kLineBreak = 0xFE;
constexpr uint8_t kEnd = 0xFF;
constexpr std::array<std::string_view, kDemoTextPointers> kDemoStrings = {
    "PRESS START", "STAGE SELECT", "GAME OVER", "CONTINUE?", "YES", "NO", "WEAPON GET!", "READY",
    "X HUNTERS ARE\nATTACKING THE CITY!", "", "PASSWORD:", "THANK YOU FOR\nPLAYING!",
};
// The pointer that leads to the string of another (the game shows one text in two places).
constexpr size_t kSharedPointer = 9, kSharedWith = 2;

uint16_t bgr(unsigned red, unsigned green, unsigned blue)
{
    return static_cast<uint16_t>(red | green << 5 | blue << 10);
}

}  // namespace

std::map<uint32_t, std::vector<uint8_t>> demoGraphics()
{
    return {{kDemoFontEntry, font()}, {kDemoSpritesEntry, sprites()}, {kDemoScreenEntry, screenTiles()}, {kDemoMapEntry, screenMap()}};
}

void placeDemoText(std::vector<uint8_t>& image)
{
    const size_t data = image.size() % 1024 == 512 ? 512 : 0;
    size_t at = kDemoTextOffset + 2 * kDemoTextPointers;
    std::array<uint16_t, kDemoTextPointers> pointers{};
    for (size_t i = 0; i < kDemoStrings.size(); ++i) {
        if (i == kSharedPointer) continue;
        pointers[i] = static_cast<uint16_t>((kDemoTextTable & 0xFFFF) + (at - kDemoTextOffset));
        for (const char c : kDemoStrings[i]) image[data + at++] = c == '\n' ? kLineBreak : static_cast<uint8_t>(glyphOf(c));
        image[data + at++] = kEnd;
    }
    pointers[kSharedPointer] = pointers[kSharedWith];
    for (size_t i = 0; i < pointers.size(); ++i) {
        image[data + kDemoTextOffset + 2 * i] = static_cast<uint8_t>(pointers[i]);
        image[data + kDemoTextOffset + 2 * i + 1] = static_cast<uint8_t>(pointers[i] >> 8);
    }
}

std::string demoTable()
{
    std::string table = "# A tabela da fonte da ROM de demonstração: o código de cada letra é o número do tile dela.\n";
    const std::string_view characters = kDemoFontCharacters;
    for (size_t i = 0; i < characters.size(); ++i) {
        char line[16];
        std::snprintf(line, sizeof line, "%02X=%c\n", static_cast<unsigned>(i), characters[i]);
        table += line;
    }
    return table + "*FE\n/FF\n";
}

std::vector<uint8_t> demoPalette()
{
    std::array<uint16_t, 256> colours{};
    for (size_t i = 0; i < colours.size(); ++i) colours[i] = bgr(static_cast<unsigned>(i % 16 * 2), static_cast<unsigned>(i % 16 * 2), static_cast<unsigned>(i % 16 * 2));
    // Row 0: the font (entries 0-3 at 2bpp: backdrop, shadow, unused, letter) and the frame.
    const uint16_t row0[16] = {bgr(2, 2, 6),   bgr(5, 5, 12),  bgr(16, 16, 22), bgr(31, 31, 31), bgr(22, 14, 2),  bgr(30, 24, 8),
                               bgr(31, 29, 16), bgr(3, 5, 12),  bgr(4, 7, 15),   bgr(6, 9, 18),   bgr(8, 11, 21), bgr(10, 13, 24),
                               bgr(12, 15, 26), bgr(14, 17, 28), bgr(16, 19, 30), bgr(31, 31, 31)};
    // Row 1: the creatures: an outline, blue and red bodies from light to dark, a mouth, eyes.
    const uint16_t row1[16] = {bgr(0, 0, 0),    bgr(3, 3, 7),   bgr(18, 24, 31), bgr(12, 18, 30), bgr(8, 13, 27), bgr(5, 9, 22),
                               bgr(3, 6, 16),   bgr(31, 20, 18), bgr(29, 12, 10), bgr(24, 7, 6),   bgr(18, 4, 4),  bgr(12, 2, 2),
                               bgr(28, 28, 31), bgr(31, 14, 20), bgr(31, 28, 6),  bgr(31, 31, 31)};
    std::copy(std::begin(row0), std::end(row0), colours.begin());
    std::copy(std::begin(row1), std::end(row1), colours.begin() + 16);
    // Row 2: the title, gold at the top to orange at the foot; row 3: the text, white on a shadow.
    for (unsigned i = 2; i < 10; ++i) colours[32 + i] = bgr(31, 30 - 2 * (i - 2), 12 - (i - 2));
    colours[33] = bgr(8, 3, 1);
    colours[49] = bgr(4, 4, 10);
    colours[63] = bgr(31, 31, 31);
    // The screen's fill, the same in each row that draws over it.
    colours[32 + 10] = colours[48 + 7] = row0[7];
    colours[32 + 11] = colours[48 + 8] = row0[8];
    std::vector<uint8_t> bytes;
    for (const uint16_t colour : colours) {
        bytes.push_back(static_cast<uint8_t>(colour));
        bytes.push_back(static_cast<uint8_t>(colour >> 8));
    }
    return bytes;
}
