// Arranged pictures (objects, parts, background maps) through the program, against a plain model
// of each layout written here pixel by pixel, and back through real edits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "convert.h"
#include "palette.h"
#include "png_io.h"
#include "work_record.h"

#include "support/workspace.h"

namespace fs = std::filesystem;

namespace {

class Arranged : public Workspace {};

Outcome convert(const std::vector<std::string>& arguments)
{
    return runProgram("conversor", arguments, runConversor);
}

Bytes randomBytes(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
    return bytes;
}

PngImage readImage(const fs::path& path)
{
    Result<PngImage> image = readPng(path);
    EXPECT_TRUE(image.ok()) << image.failure().text();
    return image.ok() ? *image : PngImage{};
}

// The model: pixel (x, y) of tile `tile`, read bit by bit from the planes as the console does;
// 0 for a tile past the file.
unsigned tilePixel(const Bytes& bytes, unsigned depth, size_t tile, size_t x, size_t y)
{
    unsigned index = 0;
    for (unsigned plane = 0; plane < depth; ++plane) {
        const size_t at = tile * 8 * depth + plane / 2 * 16 + 2 * y + plane % 2;
        if (at < bytes.size() && (bytes[at] >> (7 - x) & 1)) index |= 1u << plane;
    }
    return index;
}

// Objects of w x h pixels from a table 16 tiles wide, `perRow` to a row of the picture, from
// object `first` on, `count` of them: the tile and its pixel under picture pixel (x, y).
unsigned objectPixel(const Bytes& bytes, unsigned depth, unsigned w, unsigned h, size_t perRow, size_t first, size_t count,
                     size_t x, size_t y)
{
    const size_t object = y / h * perRow + x / w;
    if (object >= count) return 0;
    const size_t number = first + object;
    const size_t across = 128 / w;  // objects across the table's 128 pixels
    const size_t tableX = number % across * w + x % w;
    const size_t tableY = number / across * h + y % h;
    const size_t tile = tableY / 8 * 16 + tableX / 8;
    if (tile >= (bytes.size() + 8 * depth - 1) / (8 * depth)) return 0;
    return tilePixel(bytes, depth, tile, tableX % 8, tableY % 8);
}

std::string objectName(unsigned w, unsigned h)
{
    return std::to_string(w) + "x" + std::to_string(h);
}

}  // namespace

// Every object size, at the table's width and at another, for a file that does not fill its
// last row: the picture is the model's, and it comes back as the file.
TEST_F(Arranged, ObjectsOfEverySizeAreTheModelsAndComeBack)
{
    const Bytes graphics = randomBytes(40 * 32 + 20, 1);  // 40 tiles and part of one, at 4 bpp
    writeBytes("g.bin", graphics);
    const std::pair<unsigned, unsigned> sizes[] = {{8, 8}, {16, 16}, {32, 32}, {64, 64}, {8, 16}, {16, 32}, {32, 64}};
    for (const auto& [w, h] : sizes) {
        for (const size_t perRow : {size_t{0}, size_t{3}}) {
            SCOPED_TRACE(objectName(w, h) + " -l " + std::to_string(perRow));
            std::vector<std::string> args = {"-f", "-o", objectName(w, h), "g.bin"};
            if (perRow) args.insert(args.begin(), {"-l", std::to_string(perRow)});
            const Outcome run = convert(args);
            const std::string picture = "g." + objectName(w, h) + ".png";
            ASSERT_EQ(run.status, 0) << run.output;
            const PngImage image = readImage(picture);
            const size_t across = perRow ? perRow : 128 / w;
            const size_t tableRows = (41 + 15) / 16;
            const size_t objects = (tableRows + h / 8 - 1) / (h / 8) * (128 / w);
            ASSERT_EQ(image.width, across * w);
            ASSERT_EQ(image.height, (objects + across - 1) / across * h);
            for (size_t y = 0; y < image.height; ++y)
                for (size_t x = 0; x < image.width; ++x)
                    ASSERT_EQ(image.pixels[y * image.width + x], objectPixel(graphics, 4, w, h, across, 0, objects, x, y))
                        << x << "," << y;
            writeBytes("g.bin", Bytes(graphics.size(), 0));
            const Outcome back = convert({picture});
            ASSERT_EQ(back.status, 0) << back.output;
            EXPECT_EQ(readBytes("g.bin"), graphics);
        }
    }
    // By default the objects sit as the tiles do at 16 to a row: the same pixels as the plain
    // picture, which pads less (to a row of tiles, not of objects).
    ASSERT_EQ(convert({"g.bin"}).status, 0);
    ASSERT_EQ(convert({"-f", "-o", "16x16", "g.bin"}).status, 0);
    const PngImage plain = readImage("g.png"), objects = readImage("g.16x16.png");
    ASSERT_EQ(plain.width, objects.width);
    ASSERT_EQ(plain.height, 24u);
    ASSERT_EQ(objects.height, 32u);
    EXPECT_TRUE(std::equal(plain.pixels.begin(), plain.pixels.end(), objects.pixels.begin()));
    EXPECT_TRUE(std::all_of(objects.pixels.begin() + static_cast<std::ptrdiff_t>(plain.pixels.size()), objects.pixels.end(),
                            [](uint8_t p) { return p == 0; }));
}

// A part of the tiles and a part of the objects: just those, side by side with the whole
// picture; a pixel ImageMagick draws comes back to exactly its tile's bits, and the rest of the
// file is as it was.
TEST_F(Arranged, APartShowsJustItsTilesAndLeavesTheRest)
{
    const Bytes graphics = randomBytes(64 * 16, 2);  // 64 tiles at 2 bpp
    writeBytes("g.bin", graphics);
    ASSERT_EQ(convert({"-b", "2", "g.bin"}).status, 0);
    ASSERT_EQ(convert({"-b", "2", "-t", "5+7", "-l", "4", "g.bin"}).status, 0);
    ASSERT_EQ(convert({"-b", "2", "-o", "16x16", "-t", "9+2", "g.bin"}).status, 0);
    for (const char* name : {"g.png", "g.5+7.png", "g.16x16.9+2.png"}) EXPECT_TRUE(fs::exists(name)) << name;
    const PngImage tiles = readImage("g.5+7.png");
    ASSERT_EQ(tiles.width, 32u);
    ASSERT_EQ(tiles.height, 16u);
    for (size_t y = 0; y < tiles.height; ++y)
        for (size_t x = 0; x < tiles.width; ++x) {
            const size_t cell = y / 8 * 4 + x / 8;
            ASSERT_EQ(tiles.pixels[y * 32 + x], cell < 7 ? tilePixel(graphics, 2, 5 + cell, x % 8, y % 8) : 0u) << x << "," << y;
        }
    const PngImage objects = readImage("g.16x16.9+2.png");
    ASSERT_EQ(objects.width, 32u) << "a part is no wider than its objects";
    for (size_t y = 0; y < objects.height; ++y)
        for (size_t x = 0; x < objects.width; ++x)
            ASSERT_EQ(objects.pixels[y * objects.width + x], objectPixel(graphics, 2, 16, 16, 2, 9, 2, x, y)) << x << "," << y;

    // Pixel (9, 3) of the part is pixel (1, 3) of tile 6, drawn in grey 3.
    PngImage part = readImage("g.5+7.png");
    part.pixels[3 * part.width + 9] = 3;
    ASSERT_TRUE(writeIndexedPng("g.5+7.png", part, 2));
    const Outcome back = convert({"g.5+7.png"});
    ASSERT_EQ(back.status, 0) << back.output;
    Bytes expected = graphics;
    expected[6 * 16 + 2 * 3] |= 0x40;
    expected[6 * 16 + 2 * 3 + 1] |= 0x40;
    EXPECT_EQ(readBytes("g.bin"), expected);

    // The objects' picture, drawn over one pixel of its second object (object 10: table row 1,
    // column 2, so its top left tile is 16 * 2 + 4 = 36), at (17, 0): pixel (1, 0) of tile 36.
    PngImage drawn = readImage("g.16x16.9+2.png");
    drawn.pixels[17] = 3;
    ASSERT_TRUE(writeIndexedPng("g.16x16.9+2.png", drawn, 2));
    ASSERT_EQ(convert({"g.16x16.9+2.png"}).status, 0);
    expected[36 * 16] |= 0x40;
    expected[36 * 16 + 1] |= 0x40;
    EXPECT_EQ(readBytes("g.bin"), expected);

    // A part needs its file: without it, or with another length, it is refused and nothing written.
    writeBytes("g.bin", Bytes(100, 0));
    const Outcome shorter = convert({"g.5+7.png"});
    EXPECT_EQ(shorter.status, 1);
    EXPECT_NE(shorter.output.find("1024 bytes"), std::string::npos) << shorter.output;
    EXPECT_EQ(readBytes("g.bin"), Bytes(100, 0));
    // A part past the file's end is refused when the picture would be written.
    writeBytes("g.bin", graphics);
    const Outcome outside = convert({"-b", "2", "-t", "60+5", "g.bin"});
    EXPECT_EQ(outside.status, 1);
    EXPECT_NE(outside.output.find("64 tiles"), std::string::npos) << outside.output;
    EXPECT_FALSE(fs::exists("g.60+5.png"));
}

namespace {

// A palette of four rows of 16 colours, each colour its own.
std::vector<Rgb> fourRows()
{
    std::vector<Rgb> colours;
    for (unsigned i = 0; i < 64; ++i) colours.push_back({static_cast<uint8_t>(i * 4), static_cast<uint8_t>(255 - i * 4), static_cast<uint8_t>(i % 16 * 16)});
    return colours;
}

void writeJasc(const fs::path& path, const std::vector<Rgb>& colours)
{
    std::string text = "JASC-PAL\r\n0100\r\n" + std::to_string(colours.size()) + "\r\n";
    for (const Rgb& c : colours) text += std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) + "\r\n";
    writeText(path, text);
}

Bytes mapBytes(const std::vector<uint16_t>& entries)
{
    Bytes bytes;
    for (const uint16_t entry : entries) {
        bytes.push_back(static_cast<uint8_t>(entry));
        bytes.push_back(static_cast<uint8_t>(entry >> 8));
    }
    return bytes;
}

}  // namespace

// A screen laid out by a map: each entry's tile, flipped as it says, in its palette row; back,
// the flips undone, the tiles the map does not show kept; a tile drawn two ways, or a pixel in
// another row's colours, refused naming where.
TEST_F(Arranged, AMapComposesTheScreenAndComesBack)
{
    const Bytes graphics = randomBytes(20 * 32, 3);  // 20 tiles at 4 bpp
    writeBytes("g.bin", graphics);
    writeJasc("game.pal", fourRows());
    // 3 entries a row: tile 2 plain in row 1, tile 2 flipped both ways in row 3, tile 7 flipped
    // across in row 0, tile 19 flipped down in row 2, tile 30 (past the file) and tile 7 again.
    const std::vector<uint16_t> entries = {0x0402, 0xcc02, 0x4007, 0x8813, 0x001e, 0x0007, 0x0002};
    writeBytes("tela.bin", mapBytes(entries));
    const Outcome run = convert({"-p", "game.pal", "-a", "tela.bin", "-l", "3", "g.bin"});
    ASSERT_EQ(run.status, 0) << run.output;
    const PngImage image = readImage("g.mapa-tela.png");
    ASSERT_EQ(image.width, 24u);
    ASSERT_EQ(image.height, 24u);
    ASSERT_EQ(image.palette.size(), 64u) << "rows 0 to 3, the last a cell shows";
    for (size_t y = 0; y < 24; ++y)
        for (size_t x = 0; x < 24; ++x) {
            const size_t cell = y / 8 * 3 + x / 8;
            unsigned expected = 0;
            if (cell < entries.size() && (entries[cell] & 0x3ff) < 20) {
                const unsigned entry = entries[cell];
                const size_t tx = entry & 0x4000 ? 7 - x % 8 : x % 8;
                const size_t ty = entry & 0x8000 ? 7 - y % 8 : y % 8;
                expected = (entry >> 10 & 7) * 16 + tilePixel(graphics, 4, entry & 0x3ff, tx, ty);
            }
            ASSERT_EQ(image.pixels[y * 24 + x], expected) << x << "," << y;
        }
    // Back with no option, over a file whose unshown tiles must stay: only 2, 7 and 19 are taken.
    Bytes other = randomBytes(graphics.size(), 4);
    for (const size_t tile : {2, 7, 19}) std::copy_n(graphics.begin() + tile * 32, 32, other.begin() + tile * 32);
    writeBytes("g.bin", other);
    const Outcome back = convert({"g.mapa-tela.png"});
    ASSERT_EQ(back.status, 0) << back.output;
    EXPECT_EQ(readBytes("g.bin"), other) << "a picture as written gives its file back";

    // Tile 2 drawn otherwise at its second place (cell 1, flipped both ways): refused, naming
    // both places, the file as it was.
    PngImage edited = readImage("g.mapa-tela.png");
    const size_t x = 8 + 7, y = 0;  // cell 1's pixel (7, 0) is tile 2's pixel (0, 7)
    edited.pixels[y * 24 + x] = static_cast<uint8_t>(3 * 16 + (edited.pixels[y * 24 + x] % 16 + 1) % 16);
    ASSERT_TRUE(writeIndexedPng("g.mapa-tela.png", edited, 8));
    const Outcome twice = convert({"g.mapa-tela.png"});
    EXPECT_EQ(twice.status, 1);
    EXPECT_NE(twice.output.find("o tile 2 aparece em (0,7) e em (15,0)"), std::string::npos) << twice.output;
    EXPECT_EQ(readBytes("g.bin"), other);
    // The same pixel in row 0's colours, where its entry says row 3: refused naming the pixel.
    edited.pixels[y * 24 + x] = 1;
    ASSERT_TRUE(writeIndexedPng("g.mapa-tela.png", edited, 8));
    const Outcome otherRow = convert({"g.mapa-tela.png"});
    EXPECT_EQ(otherRow.status, 1);
    EXPECT_NE(otherRow.output.find("o pixel (15,0) tem uma cor da linha 0 da paleta, e a entrada do mapa dele usa a linha 3"),
              std::string::npos)
        << otherRow.output;
    // Both places drawn alike: the tile changes, once.
    edited = readImage("g.mapa-tela.png");
    ASSERT_EQ(convert({"-f", "-p", "game.pal", "-a", "tela.bin", "-l", "3", "g.bin"}).status, 0);
    edited = readImage("g.mapa-tela.png");
    edited.pixels[0 * 24 + 0] = static_cast<uint8_t>(16 + 9);        // tile 2's (0, 0), cell 0 in row 1
    edited.pixels[7 * 24 + 8 + 7] = static_cast<uint8_t>(3 * 16 + 9);  // its (0, 0), cell 1 flipped both ways
    edited.pixels[6 * 24 + 2] = static_cast<uint8_t>(16 + 9);        // tile 2's (2, 6), cell 0
    edited.pixels[1 * 24 + 8 + 5] = static_cast<uint8_t>(3 * 16 + 9);  // its (2, 6), cell 1
    edited.pixels[16 * 24 + 0] = 9;                                    // and in cell 6, row 0, unflipped
    edited.pixels[22 * 24 + 2] = 9;
    ASSERT_TRUE(writeIndexedPng("g.mapa-tela.png", edited, 8));
    const Outcome alike = convert({"g.mapa-tela.png"});
    ASSERT_EQ(alike.status, 0) << alike.output;
    Bytes expected = other;
    for (const auto& [px, py] : {std::pair{0, 0}, std::pair{2, 6}})
        for (unsigned plane = 0; plane < 4; ++plane) {
            uint8_t& byte = expected[2 * 32 + plane / 2 * 16 + 2 * py + plane % 2];
            const auto bit = static_cast<uint8_t>(0x80 >> px);
            byte = static_cast<uint8_t>(9 >> plane & 1 ? byte | bit : byte & ~bit);
        }
    EXPECT_EQ(readBytes("g.bin"), expected);
    // A map changed since the picture was written is refused: the cells would be others.
    writeBytes("tela.bin", mapBytes({0x0403, 0xcc02, 0x4007, 0x8813, 0x001e, 0x0007, 0x0002}));
    const Outcome changed = convert({"g.mapa-tela.png"});
    EXPECT_EQ(changed.status, 1);
    EXPECT_NE(changed.output.find("o mapa [tela.bin] mudou"), std::string::npos) << changed.output;
    EXPECT_EQ(readBytes("g.bin"), expected);
    // A picture that names a map with no hash of it is none conversor wrote: the file it names is
    // not read as a map.
    PngImage unhashed = readImage("g.mapa-tela.png");
    unhashed.texts.erase("snes-map-hash");
    unhashed.texts["snes-map"] = "outro.bin";
    writeBytes("outro.bin", mapBytes(entries));
    ASSERT_TRUE(writeIndexedPng("g.mapa-tela.png", unhashed, 8));
    const Outcome named = convert({"g.mapa-tela.png"});
    EXPECT_EQ(named.status, 1);
    EXPECT_NE(named.output.find("[snes-map-hash] inv"), std::string::npos) << named.output;
    EXPECT_EQ(readBytes("g.bin"), expected);
}

namespace {

// The cases below: each arrangement's options, its picture, and the tile of its first cell.
struct ArrangedCase {
    std::vector<std::string> args;
    std::string picture;
    size_t firstTile;  // by the model
};

std::vector<ArrangedCase> arrangedCases()
{
    writeBytes("tela.bin", mapBytes({0x0001, 0x4002, 0x8005, 0x0010}));
    return {
        {{"-o", "32x32", "g.bin"}, "g.32x32.png", 0},
        {{"-o", "8x16", "-t", "3+4", "-l", "2", "g.bin"}, "g.8x16.3+4.png", 3},
        {{"-t", "10+20", "g.bin"}, "g.10+20.png", 10},
        {{"-a", "tela.bin", "-l", "2", "g.bin"}, "g.mapa-tela.png", 1},
    };
}

// The graphics with pixel (0, 0) of a tile set to 3, at 4 bpp.
Bytes withCornerThree(Bytes bytes, size_t tile)
{
    for (unsigned plane = 0; plane < 4; ++plane) {
        uint8_t& byte = bytes[tile * 32 + plane / 2 * 16 + plane % 2];
        byte = static_cast<uint8_t>(plane < 2 ? byte | 0x80 : byte & 0x7f);
    }
    return bytes;
}

}  // namespace

// Every arrangement comes back with no option when an editor drops the notes: the record has it.
// The record of the first version still reads.
TEST_F(Arranged, TheRecordBringsEachArrangementBack)
{
    const Bytes graphics = randomBytes(48 * 32, 5);
    for (const ArrangedCase& c : arrangedCases()) {
        SCOPED_TRACE(c.picture);
        writeBytes("g.bin", graphics);
        ASSERT_EQ(convert(c.args).status, 0);
        // Its notes dropped, pixel (0, 0) drawn in grey 3, as a true-colour copy.
        PngImage image = readImage(c.picture);
        image.texts.clear();
        image.pixels[0] = 3;
        ASSERT_TRUE(writeIndexedPng(c.picture, image, 8));
        const Outcome back = convert({c.picture});
        ASSERT_EQ(back.status, 0) << back.output;
        EXPECT_EQ(readBytes("g.bin"), withCornerThree(graphics, c.firstTile));
    }
    // A record of the first version: its picture line read, and so a picture in the game's
    // colours without notes comes back with no option (without the record, it could not).
    writeBytes("g.bin", graphics);
    std::vector<Rgb> game = fourRows();
    game.resize(16);
    writeJasc("game.pal", game);
    fs::remove("registro.txt");
    ASSERT_EQ(convert({"-p", "game.pal", "-l", "8", "g.bin"}).status, 0);
    PngImage image = readImage("g.png");
    const std::string colours = image.texts.at("snes-palette");
    image.texts.clear();
    ASSERT_TRUE(writeIndexedPng("g.png", image, 4));
    fs::remove("registro.txt");
    writeBytes("g.bin", Bytes(graphics.size(), 0));
    EXPECT_EQ(convert({"g.png"}).status, 1) << "nothing says the colours";
    writeText("registro.txt", "mmx2gfx registro 1\nimagem g.png g.bin 4 8 " + contentHashText(contentHashOf(readBytes("g.png"))) +
                                  " " + contentHashText(contentHashOf(graphics)) + " " + colours + "\n");
    const Outcome old = convert({"g.png"});
    ASSERT_EQ(old.status, 0) << old.output;
    EXPECT_EQ(readBytes("g.bin"), graphics);
}

// What ImageMagick does to each arrangement's picture: its notes stripped (the palette reordered)
// and a pixel drawn; each comes back to exactly that pixel's bits.
#ifndef _WIN32  // the host's image editors: run by the host's builds, not under Wine
TEST_F(Arranged, ImageMagicksDrawingsComeBackToTheirTiles)
{
    if (!fs::exists("/usr/bin/convert") || std::system("convert -version >/dev/null 2>&1") != 0) MISSING_TOOL("ImageMagick");
    const Bytes graphics = randomBytes(48 * 32, 5);
    for (const ArrangedCase& c : arrangedCases()) {
        SCOPED_TRACE(c.picture);
        writeBytes("g.bin", graphics);
        ASSERT_EQ(convert(c.args).status, 0);
        const Rgb grey = readImage(c.picture).palette[3];
        const std::string ink = "'rgb(" + std::to_string(grey[0]) + "," + std::to_string(grey[1]) + "," + std::to_string(grey[2]) + ")'";
        ASSERT_EQ(std::system(("convert " + c.picture + " -strip -fill " + ink + " -draw 'point 0,0' " + c.picture + " 2>/dev/null").c_str()), 0);
        ASSERT_EQ(readImage(c.picture).texts.count("snes-bpp"), 0u);
        const Outcome back = convert({c.picture});
        ASSERT_EQ(back.status, 0) << back.output;
        EXPECT_EQ(readBytes("g.bin"), withCornerThree(graphics, c.firstTile));
    }
}
#endif
