#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <array>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "convert.h"
#include "depth_guess.h"
#include "file_io.h"
#include "conversor_messages.h"
#include "shared_messages.h"
#include "operands.h"
#include "palette.h"
#include "picture.h"
#include "png_io.h"
#include "text_encoding.h"
#include "tiles.h"
#include "work_record.h"
#include "support/workspace.h"

namespace fs = std::filesystem;
namespace msg = conversor_messages;

namespace {

// One tile per depth, made by hand from the layout: index(x, y) is given, and so are the
// bytes, row r of a plane pair being bytes 2r and 2r + 1 of that pair.
struct TileFixture {
    unsigned depth;
    unsigned (*index)(unsigned x, unsigned y);
    Bytes bytes;
};

Bytes rows(std::initializer_list<std::pair<uint8_t, uint8_t>> perRow)
{
    Bytes bytes;
    for (const auto& [low, high] : perRow) {
        bytes.push_back(low);
        bytes.push_back(high);
    }
    return bytes;
}

Bytes repeatRows(uint8_t low, uint8_t high)
{
    return rows({{low, high}, {low, high}, {low, high}, {low, high}, {low, high}, {low, high}, {low, high}, {low, high}});
}

std::vector<TileFixture> tileFixtures()
{
    // x % 4: plane 0 = 01010101, plane 1 = 00110011.
    TileFixture two{2, [](unsigned x, unsigned) { return x % 4; }, repeatRows(0x55, 0x33)};
    // x | (y odd) << 3: planes 0-1 as above, plane 2 = 00001111, plane 3 all set on odd rows.
    TileFixture four{4, [](unsigned x, unsigned y) { return x | (y & 1) << 3; }, repeatRows(0x55, 0x33)};
    for (unsigned y = 0; y < 8; ++y) {
        four.bytes.push_back(0x0F);
        four.bytes.push_back(y & 1 ? 0xFF : 0x00);
    }
    // x | y << 3 | 0x80: planes 3-5 follow the row's bits, plane 6 clear, plane 7 set.
    TileFixture eight{8, [](unsigned x, unsigned y) { return x | y << 3 | 0x80; }, repeatRows(0x55, 0x33)};
    for (unsigned y = 0; y < 8; ++y) {
        eight.bytes.push_back(0x0F);
        eight.bytes.push_back(y & 1 ? 0xFF : 0x00);
    }
    for (unsigned y = 0; y < 8; ++y) {
        eight.bytes.push_back(y & 2 ? 0xFF : 0x00);
        eight.bytes.push_back(y & 4 ? 0xFF : 0x00);
    }
    const Bytes top = repeatRows(0x00, 0xFF);
    eight.bytes.insert(eight.bytes.end(), top.begin(), top.end());
    return {two, four, eight};
}

Outcome convert(const std::vector<std::string>& arguments)
{
    return runProgram("conversor", arguments, runConversor);
}

// An RGB or RGBA copy, as an image editor would save one.
void writeTrueColour(const fs::path& path, size_t width, size_t height, const std::vector<Rgb>& pixels, bool alpha)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    Bytes buffer;
    for (const Rgb& p : pixels) {
        buffer.insert(buffer.end(), p.begin(), p.end());
        if (alpha) buffer.push_back(0xFF);
    }
    ASSERT_NE(png_image_write_to_file(&image, path.string().c_str(), 0, buffer.data(), 0, nullptr), 0);
}

PngImage readImage(const fs::path& path)
{
    Result<PngImage> image = readPng(path);
    EXPECT_TRUE(image.ok()) << image.failure().text();
    return image.ok() ? *image : PngImage{};
}

// The picture with its palette reversed and the indices with it, as some editors save.
PngImage withPaletteReversed(PngImage image)
{
    std::reverse(image.palette.begin(), image.palette.end());
    const auto last = static_cast<unsigned>(image.palette.size() - 1);
    for (uint8_t& index : image.pixels) index = static_cast<uint8_t>(last - index);
    return image;
}

// The picture with its palette trimmed to the colours used, in order of first use, as
// ImageMagick's -strip leaves it.
PngImage withPaletteTrimmed(PngImage image)
{
    std::vector<Rgb> used;
    for (uint8_t& index : image.pixels) {
        const Rgb colour = image.palette[index];
        auto found = std::find(used.begin(), used.end(), colour);
        if (found == used.end()) found = used.insert(used.end(), colour);
        index = static_cast<uint8_t>(found - used.begin());
    }
    image.palette = used;
    return image;
}

const std::string kBanner = msg::kBanner.format() + "\n";

// A message's text as the program prints it, in the encoding the tests pin.
std::string shown(const std::string& utf8)
{
    return localText(utf8) + "\n";
}

// The last line of a run of several files.
std::string summary(size_t written, size_t unchanged, size_t refused)
{
    return shown(msg::kBatchSummary.format(written, unchanged, refused));
}

class Conversion : public Workspace {};

}  // namespace

TEST(Tiles, HandMadeTilesAtEveryDepth)
{
    for (const TileFixture& fixture : tileFixtures()) {
        SCOPED_TRACE(fixture.depth);
        ASSERT_EQ(fixture.bytes.size(), tileBytes(fixture.depth));
        const PixelSheet sheet = tilesToSheet(fixture.bytes, fixture.depth, 1);
        ASSERT_EQ(sheet.width, 8u);
        ASSERT_EQ(sheet.height, 8u);
        for (unsigned y = 0; y < 8; ++y)
            for (unsigned x = 0; x < 8; ++x) EXPECT_EQ(sheet.indices[y * 8 + x], fixture.index(x, y)) << x << "," << y;
        EXPECT_EQ(sheetToTiles(sheet, fixture.depth, fixture.bytes.size()), fixture.bytes);
    }
}

TEST(Tiles, RowsFillLeftToRightAndPartsArePaddedWithZero)
{
    // Three 2bpp tiles, two to a row, the last one cut after 3 bytes.
    Bytes bytes(35, 0xFF);
    const PixelSheet sheet = tilesToSheet(bytes, 2, 2);
    ASSERT_EQ(sheet.width, 16u);
    ASSERT_EQ(sheet.height, 16u);
    EXPECT_EQ(sheet.indices[0], 3);
    EXPECT_EQ(sheet.indices[8 * 16 + 0], 3) << "third tile, first row: both planes present";
    EXPECT_EQ(sheet.indices[9 * 16 + 0], 1) << "third tile, second row: only plane 0 present";
    EXPECT_EQ(sheet.indices[10 * 16 + 0], 0);
    EXPECT_EQ(sheet.indices[8 * 16 + 8], 0) << "the rest of the last row";
    EXPECT_EQ(sheetToTiles(sheet, 2, 35), bytes);
}

// The corpus's files with the depth its manifest gives each.
std::vector<std::pair<std::string, unsigned>> labelledCorpus()
{
    std::vector<std::pair<std::string, unsigned>> files;
    std::istringstream manifest(readText(fs::path(CORPUS_DIR).parent_path() / "tiles-manifest.tsv"));
    std::string line;
    std::getline(manifest, line);  // the header: file, bytes, bpp, ...
    while (std::getline(manifest, line)) {
        const size_t name = line.find('\t');
        const size_t bytes = line.find('\t', name + 1);
        files.emplace_back(line.substr(0, name), static_cast<unsigned>(std::stoul(line.substr(bytes + 1))));
    }
    return files;
}

TEST(DepthGuess, TellsTwoBitsFromFourOnTheLabelledCorpus)
{
    std::map<unsigned, std::pair<size_t, size_t>> byDepth;  // depth -> right, files
    size_t right = 0;
    const auto files = labelledCorpus();
    ASSERT_GT(files.size(), 100u);
    for (const auto& [name, depth] : files) {
        const unsigned guessed = guessDepth(readBytes(fs::path(CORPUS_DIR) / name));
        auto& [depthRight, depthFiles] = byDepth[depth];
        ++depthFiles;
        if (guessed == depth) {
            ++depthRight;
            ++right;
        }
    }
    std::string figures = std::to_string(right) + " of " + std::to_string(files.size());
    for (const auto& [depth, counts] : byDepth)
        figures += "; " + std::to_string(depth) + " bpp " + std::to_string(counts.first) + " of " + std::to_string(counts.second);
    RecordProperty("guessed", figures);
    std::cout << "depth guessed right: " << figures << "\n";
    EXPECT_GE(right * 100, files.size() * 92) << figures;
    ASSERT_EQ(byDepth.size(), 2u) << "the corpus has 2bpp and 4bpp files";
    for (const auto& [depth, counts] : byDepth) EXPECT_GE(counts.first * 100, counts.second * 80) << depth << " bpp: " << figures;
}

// Font sheets of 2bpp and 4bpp glyphs in the styles games use (one colour, a body and a shadow,
// an outline; 8x8, 8x16 and 16x16 cells): the hardest case, where a 2bpp font's tiles in pairs
// pass for one 4bpp tile's planes.
TEST(DepthGuess, TellsTwoBitsFromFourOnFontSheets)
{
    const fs::path folder = fs::path(SOURCE_DIR) / "tests" / "data" / "fonts";
    std::istringstream manifest(readText(folder / "manifest.tsv"));
    std::string line;
    std::getline(manifest, line);  // file, bpp, font, style, cell
    std::map<std::string, std::pair<size_t, size_t>> byKind;  // "<bpp> bpp <style> <cell>" -> right, files
    std::map<unsigned, std::pair<size_t, size_t>> byDepth;
    size_t right = 0, files = 0;
    while (std::getline(manifest, line)) {
        std::istringstream fields(line);
        std::string name, font, style, cell;
        unsigned depth = 0;
        fields >> name >> depth >> font >> style >> cell;
        const bool ok = guessDepth(readBytes(folder / name)) == depth;
        ++files;
        right += ok;
        byDepth[depth].first += ok;
        ++byDepth[depth].second;
        auto& kind = byKind[std::to_string(depth) + " bpp " + style + " " + cell];
        kind.first += ok;
        ++kind.second;
    }
    std::string figures = std::to_string(right) + " of " + std::to_string(files);
    for (const auto& [depth, counts] : byDepth)
        figures += "; " + std::to_string(depth) + " bpp " + std::to_string(counts.first) + " of " + std::to_string(counts.second);
    for (const auto& [kind, counts] : byKind)
        if (counts.first < counts.second) figures += "; " + kind + " " + std::to_string(counts.first) + " of " + std::to_string(counts.second);
    RecordProperty("guessed", figures);
    std::cout << "font sheets guessed right: " << figures << "\n";
    ASSERT_EQ(files, 240u);
    EXPECT_GE(right * 100, files * 90) << figures;
    for (const auto& [depth, counts] : byDepth) EXPECT_GE(counts.first * 100, counts.second * 80) << depth << " bpp: " << figures;
}

TEST(DepthGuess, WhatTheBytesShowAndWhatTheyCannot)
{
    // A real 2bpp font, and the same pixels stored as 4bpp: each tile's planes 2-3 clear.
    Bytes font;
    for (const auto& [name, depth] : labelledCorpus())
        if (depth == 2 && font.size() < 1024) font = readBytes(fs::path(CORPUS_DIR) / name);
    ASSERT_GE(font.size(), 512u);
    Bytes widened;
    for (size_t at = 0; at + kPlanePairBytes <= font.size(); at += kPlanePairBytes) {
        widened.insert(widened.end(), font.begin() + at, font.begin() + at + kPlanePairBytes);
        widened.insert(widened.end(), kPlanePairBytes, 0);
    }
    struct Case {
        const char* what;
        Bytes bytes;
        unsigned depth;
    };
    const Case cases[] = {
        {"nothing", {}, kDefaultDepth},
        {"less than a 4bpp tile", Bytes(31, 0x5A), kDefaultDepth},
        {"all zero", Bytes(4096, 0), kDefaultDepth},
        {"all set", Bytes(4096, 0xFF), kDefaultDepth},
        {"a 2bpp font", font, 2},
        {"the font's pixels as 4bpp", widened, 4},
    };
    for (const Case& c : cases) EXPECT_EQ(guessDepth(c.bytes), c.depth) << c.what;
}

TEST_F(Conversion, RoundTripsAtEveryDepthAndOddLengths)
{
    struct Case {
        unsigned depth;
        size_t length;
    };
    const Case cases[] = {{2, 16}, {2, 1000}, {4, 512}, {4, 100}, {8, 64 * 20}, {8, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << "bpp, " << c.length << " bytes");
        Bytes bytes(c.length);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + i / 7);
        writeBytes("g.bin", bytes);
        fs::remove("g.png");  // the last case's picture, which does not give this file
        const Outcome toPng = convert({"-b", std::to_string(c.depth), "-l", "4", "g.bin"});
        EXPECT_EQ(toPng.status, 0);
        EXPECT_EQ(toPng.output, kBanner + "Gravado: g.png\n");
        const PngImage image = readImage("g.png");
        EXPECT_TRUE(image.indexed);
        EXPECT_EQ(image.width, 32u);
        EXPECT_EQ(image.palette, greyRamp(1u << c.depth));
        EXPECT_EQ(image.texts.at("snes-bpp"), std::to_string(c.depth));
        EXPECT_EQ(image.texts.at("snes-length"), std::to_string(c.length));

        fs::remove("g.bin");
        const Outcome back = convert({"g.png"});
        EXPECT_EQ(back.status, 0);
        EXPECT_EQ(back.output, kBanner + "Gravado: g.bin\n");
        EXPECT_EQ(readBytes("g.bin"), bytes) << "depth and length come from the image";
    }
}

TEST_F(Conversion, TrueColourCopiesComeBackThroughThePalette)
{
    const TileFixture fixture = tileFixtures()[1];
    // A palette file of 16 colours: red i, blue 15 - i, green 31 for the last.
    Bytes paletteFile;
    for (unsigned i = 0; i < 16; ++i) {
        const unsigned word = i | (i == 15 ? 31u << 5 : 0u) | (15 - i) << 10;
        paletteFile.push_back(static_cast<uint8_t>(word));
        paletteFile.push_back(static_cast<uint8_t>(word >> 8));
    }
    writeBytes("pal.bin", paletteFile);
    const Result<std::vector<Rgb>> palette = loadPalette("pal.bin");
    ASSERT_TRUE(palette.ok());
    EXPECT_EQ((*palette)[1], (Rgb{8, 0, 115}));  // 5 bits widen to 8: 1 -> 8, 14 -> 115
    EXPECT_EQ((*palette)[15], (Rgb{123, 255, 0}));  // 15 -> 123, 31 -> 255

    for (const bool alpha : {false, true}) {
        std::vector<Rgb> pixels;
        for (unsigned y = 0; y < 8; ++y)
            for (unsigned x = 0; x < 8; ++x) pixels.push_back((*palette)[fixture.index(x, y)]);
        writeTrueColour("copy.png", 8, 8, pixels, alpha);
        const Outcome run = convert({"-p", "pal.bin", "copy.png"});
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(readBytes("copy.bin"), fixture.bytes) << "alpha " << alpha;
    }
}

TEST_F(Conversion, OneEditedPixelChangesExactlyItsBits)
{
    const Bytes original(64, 0);  // two blank 4bpp tiles
    writeBytes("g.bin", original);
    ASSERT_EQ(convert({"g.bin"}).status, 0);
    PngImage image = readImage("g.png");
    image.pixels[3 * image.width + 10] = 0x9;  // tile 1, row 3, column 2: planes 0 and 3
    ASSERT_TRUE(writeIndexedPng("g.png", image, 4));
    ASSERT_EQ(convert({"g.png"}).status, 0);
    Bytes expected = original;
    expected[32 + 2 * 3] = 0x20;           // plane 0, row 3, bit 5
    expected[32 + 16 + 2 * 3 + 1] = 0x20;  // plane 3
    EXPECT_EQ(readBytes("g.bin"), expected);
}

TEST_F(Conversion, RefusedFilesWriteNothing)
{
    const std::vector<Rgb> grey = greyRamp(16);
    std::vector<Rgb> offColour(64, grey[0]);
    offColour[8 * 2 + 5] = {40, 2, 3};  // no grey, even in the console's five bits a channel
    writeTrueColour("offcolour.png", 8, 8, offColour, false);
    writeTrueColour("ragged.png", 12, 8, std::vector<Rgb>(96, grey[0]), false);
    PngImage wide;
    wide.width = 8;
    wide.height = 8;
    wide.indexed = true;
    wide.pixels.assign(64, 0);
    wide.pixels[7 * 8 + 6] = 20;
    wide.palette = greyRamp(256);
    wide.texts["snes-bpp"] = "4";
    ASSERT_TRUE(writeIndexedPng("wide.png", wide, 8));
    writeText("broken.png", "\x89PNG\r\n\x1a\nnot really");
    // Found by fuzzing: a text chunk that claims two gigabytes in a file of a few hundred bytes
    // was allocated whole before its data ran out.
    ASSERT_TRUE(writeIndexedPng("hostile.png", wide, 8));
    Bytes hostile = readBytes("hostile.png");
    const Bytes claim = hexBytes("7C 63 A5 0E 74 45 58 74 73 6E 65 73");  // length 2086839566, "tEXt"
    hostile.insert(hostile.end() - 12, claim.begin(), claim.end());
    writeBytes("hostile.png", hostile);
    // A header that claims 16000 x 16000 pixels.
    Bytes huge = readBytes("wide.png");
    const Bytes sides = hexBytes("00 00 3E 80 00 00 3E 80");
    std::copy(sides.begin(), sides.end(), huge.begin() + 16);
    const uint32_t crc = static_cast<uint32_t>(::crc32(::crc32(0, nullptr, 0), huge.data() + 12, 17));
    for (int i = 0; i < 4; ++i) huge[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    writeBytes("huge.png", huge);
    writeBytes("empty.bin", {});
    writeText("notes.txt", "x");
    // A length note past any picture's pixels, which would overflow the size it asks for.
    PngImage overflowing = wide;
    overflowing.palette = greyRamp(16);
    overflowing.pixels.assign(64, 0);
    overflowing.texts["snes-length"] = "18446744073709551615";
    ASSERT_TRUE(writeIndexedPng("overflow.png", overflowing, 4));

    struct Case {
        std::string file;
        std::string reason;
        std::string target;
    };
    const Case cases[] = {
        {"offcolour.png", localText(msg::kNeedsPalette.format(kRecordFileName)), "offcolour.bin"},
        {"ragged.png", localText(msg::kNotWholeTiles.format(12, 8)), "ragged.bin"},
        {"wide.png", localText(msg::kNeedsPalette.format(kRecordFileName)), "wide.bin"},
        {"broken.png", localText(msg::kPngDamaged.format()), "broken.bin"},
        {"hostile.png", localText(msg::kPngDamaged.format()), "hostile.bin"},
        {"huge.png", localText(msg::kPngTooLarge.format(16000, 16000)), "huge.bin"},
        {"missing.png", localText(msg::kUnreadable.format()), "missing.bin"},
        {"overflow.png", localText(msg::kBadLength.format("18446744073709551615")), "overflow.bin"},
        {"empty.bin", localText(msg::kEmptyFile.format()), "empty.png"},
        {"notes.txt", localText(msg::kUnknownExtension.format()), "notes.png"},
    };
    for (const Case& c : cases) {
        const Outcome run = convert({c.file});
        EXPECT_EQ(run.status, 1) << c.file;
        EXPECT_EQ(run.output, kBanner + localText(msg::kRefused.format(c.file, "")) + c.reason + "\n");  // the reason ends the text
        EXPECT_FALSE(fs::exists(c.target)) << c.target;
    }

    // Taken by its indices, the picture has one past the depth.
    const Outcome raw = convert({"-i", "wide.png"});
    EXPECT_EQ(raw.output, kBanner + shown(msg::kRefused.format("wide.png", msg::kIndexTooHigh.format(6, 7, 20, 16))));
    EXPECT_FALSE(fs::exists("wide.bin"));

    // A refused file does not stop the others; the status still reports it.
    writeBytes("good.bin", Bytes(32, 1));
    const Outcome mixed = convert({"ragged.png", "good.bin"});
    EXPECT_EQ(mixed.status, 1);
    EXPECT_TRUE(fs::exists("good.png"));
}

TEST_F(Conversion, ArgumentsThatCannotBeUsed)
{
    writeBytes("g.bin", Bytes(32, 1));
    const std::string usage =
        kBanner +
        "Uso:\nconversor [-b 2|4|8] [-l TILES_POR_LINHA] [-o LxA] [-t PRIMEIRO+QUANTOS] [-a MAPA] [-p PALETA] [-r LINHA] "
        "[-f] [-i] [-m] [-g GALERIA.html] [-x PALETA.gpl|.pal] ARQUIVO...\n\n";
    for (const auto& args : std::vector<std::vector<std::string>>{{},
                                                                  {"-b", "3", "g.bin"},
                                                                  {"-l", "0", "g.bin"},
                                                                  {"-b"},
                                                                  {"g.bin", "-p"},
                                                                  {"-r", "x", "g.bin"},
                                                                  {"-o", "24x24", "g.bin"},
                                                                  {"-o", "16X16", "g.bin"},
                                                                  {"-t", "0+0", "g.bin"},
                                                                  {"-t", "4", "g.bin"},
                                                                  {"-t", "+4", "g.bin"},
                                                                  {"-a", "g.bin", "-o", "16x16", "g.bin"},
                                                                  {"-a", "g.bin", "-t", "0+1", "g.bin"},
                                                                  {"-a", "g.bin", "-r", "1", "g.bin"}}) {
        const Outcome run = convert(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, usage);
    }
    writeBytes("short.pal", Bytes(10, 0));
    const Outcome run = convert({"-p", "short.pal", "g.bin"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, kBanner + shown(msg::kPaletteTooShort.format("short.pal", 5, 0, 16)));
    EXPECT_FALSE(fs::exists("g.png")) << "a palette too short is refused before any file";
}

// Every palette format the reader takes is named by -h and by the refusal of an unknown file.
TEST_F(Conversion, TheHelpAndTheRefusalNameEveryPaletteFormat)
{
    const Outcome help = convert({"-h"});
    EXPECT_EQ(help.status, 0);
    writeText("odd.pal", "not a palette");  // text, and of an odd size: no CGRAM dump either
    const Outcome refused = convert({"-p", "odd.pal", "-x", "x.gpl"});
    EXPECT_EQ(refused.status, 1);
    for (const std::string_view format : paletteFormatNames(Language::portuguese)) {
        SCOPED_TRACE(format);
        const std::string name = localText(format);
        EXPECT_NE(help.output.find(name), std::string::npos) << help.output;
        EXPECT_NE(refused.output.find(name), std::string::npos) << refused.output;
    }
    for (const char* option : {"  -m  ", "  -x PALETA.gpl|.pal  "}) EXPECT_NE(help.output.find(option), std::string::npos);
    EXPECT_FALSE(fs::exists("x.gpl"));

    // And both guides, where they say what -p reads: each format by its capitalised name
    // (JASC-PAL, GIMP, RIFF, CGRAM), which the English and the Portuguese text share.
    for (const char* guide : {"README.md", "LEIAME.md"}) {
        SCOPED_TRACE(guide);
        const std::string text = readText(fs::path(SOURCE_DIR) / guide);
        const size_t bullet = text.find("\n- `-p`", text.find("### `conversor") != std::string::npos ? text.find("### `conversor")
                                                                                                       : text.find("## `conversor"));
        ASSERT_NE(bullet, std::string::npos);
        const std::string paragraph = text.substr(bullet, text.find("\n- ", bullet + 1) - bullet);
        for (const std::string_view format : paletteFormatNames(Language::portuguese)) {
            // The first run of capitals (and hyphens) of four or more.
            std::string_view name;
            for (size_t start = 0, end = 0; start < format.size() && name.empty(); start = end + 1) {
                end = start;
                while (end < format.size() && ((format[end] >= 'A' && format[end] <= 'Z') || format[end] == '-')) ++end;
                if (end - start >= 4) name = format.substr(start, end - start);
            }
            ASSERT_FALSE(name.empty()) << format;
            EXPECT_NE(paragraph.find(name), std::string::npos) << name << " in " << paragraph;
        }
    }
}

#ifndef _WIN32  // a file-size limit makes the write fail; Windows has none to set
TEST_F(Conversion, AFailedWriteLeavesTheEarlierFileAndNothingBeside)
{
    // An 8bpp sheet of 16384 bytes converted to a PNG, and that PNG back to a .bin, each under a
    // limit that lets neither be written: the files of those names from before stay whole.
    Bytes graphics(16384);
    for (size_t i = 0; i < graphics.size(); ++i) graphics[i] = static_cast<uint8_t>(i * 131 >> 4);
    writeBytes("sheet.bin", graphics);
    ASSERT_EQ(convert({"-b", "8", "sheet.bin"}).status, 0);
    const Bytes image = readBytes("sheet.png");
    writeText("sheet.bin", "an earlier graphics file");
    writeText("other.bin", std::string(8192, 'x'));
    writeText("other.png", "an earlier picture");
    const std::set<std::string> files = directoryListing();

    const Outcome back = underFileSizeLimit(8192, [] { return convert({"sheet.png"}); });
    EXPECT_EQ(back.status, 1);
    EXPECT_EQ(back.output, kBanner + shown(msg::kRefused.format("sheet.png", msg::kWriteFailed.format("sheet.bin"))));
    EXPECT_EQ(readText("sheet.bin"), "an earlier graphics file");

    const Outcome forth = underFileSizeLimit(100, [] { return convert({"-b", "8", "other.bin"}); });
    EXPECT_EQ(forth.status, 1);
    EXPECT_EQ(readText("other.png"), "an earlier picture");
    EXPECT_EQ(directoryListing(), files) << "nothing partial beside";
    EXPECT_EQ(readBytes("sheet.png"), image);
}
#endif

namespace {

// The RGB colour an emulator shows for a SNES word: five bits widened to eight, 31 to 255.
Rgb snesColour(unsigned word)
{
    auto widen = [](unsigned five) { return static_cast<uint8_t>(five << 3 | five >> 2); };
    return {widen(word & 31), widen(word >> 5 & 31), widen(word >> 10 & 31)};
}

// A CGRAM dump, 256 colours: colour i is red i % 32, green i / 8 % 32, blue 31 - i % 32, so
// every row (of 4, 16 or 256 colours) differs from every other.
Bytes cgramDump()
{
    Bytes dump;
    for (unsigned i = 0; i < 256; ++i) {
        const unsigned word = (i % 32) | (i / 8 % 32) << 5 | (31 - i % 32) << 10;
        dump.push_back(static_cast<uint8_t>(word));
        dump.push_back(static_cast<uint8_t>(word >> 8));
    }
    return dump;
}

std::vector<Rgb> cgramColours(size_t first, size_t count)
{
    std::vector<Rgb> colours;
    for (size_t i = first; i < first + count; ++i) {
        const auto n = static_cast<unsigned>(i);
        colours.push_back(snesColour((n % 32) | (n / 8 % 32) << 5 | (31 - n % 32) << 10));
    }
    return colours;
}

// Adds a tEXt chunk before IEND, as an editor that keeps a picture's notes would.
void addTextChunk(const fs::path& path, const std::string& key, const std::string& value)
{
    Bytes png = readBytes(path);
    const std::string body = "tEXt" + key + '\0' + value;
    const auto crc = static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    // Length (of the data after the type), type and data, CRC: the numbers big-endian.
    Bytes chunk(4 + body.size() + 4);
    auto bigEndian = [&](size_t at, size_t number) {
        for (size_t i = 0; i < 4; ++i) chunk[at + i] = static_cast<uint8_t>(number >> (8 * (3 - i)));
    };
    bigEndian(0, body.size() - 4);
    std::copy(body.begin(), body.end(), chunk.begin() + 4);
    bigEndian(4 + body.size(), crc);
    png.insert(png.end() - 12, chunk.begin(), chunk.end());
    writeBytes(path, png);
}

// Sets pixel (x, y) of the first tile to `index` in the planar bytes, by the layout alone.
void setPixel(Bytes& bytes, unsigned depth, unsigned x, unsigned y, unsigned index)
{
    for (unsigned plane = 0; plane < depth; ++plane) {
        uint8_t& byte = bytes[plane / 2 * 16 + 2 * y + plane % 2];
        const auto bit = static_cast<uint8_t>(0x80 >> x);
        byte = static_cast<uint8_t>(index >> plane & 1 ? byte | bit : byte & ~bit);
    }
}

Bytes randomBytes(size_t size, unsigned seed)
{
    Bytes bytes(size);
    unsigned state = seed * 2654435761u + 1;
    for (uint8_t& b : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        b = static_cast<uint8_t>(state);
    }
    return bytes;
}

}  // namespace

TEST_F(Conversion, PaletteFilesByContentAndTheirRows)
{
    writeBytes("cgram.bin", cgramDump());
    std::string jasc = "JASC-PAL\r\n0100\r\n16\r\n";
    std::string gimp = "GIMP Palette\nName: linha 3\nColumns: 16\n# a comment\n\n";
    for (const Rgb& c : cgramColours(48, 16)) {
        jasc += std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) + "\r\n";
        gimp += std::to_string(c[0]) + "\t" + std::to_string(c[1]) + "  " + std::to_string(c[2]) + "\tcor\n";
    }
    writeText("row3.pal", jasc);
    writeText("row3.gpl", gimp);
    // The same rows with a UTF-8 BOM, the JASC one with LF and the GIMP one with CR LF, and as a
    // RIFF PAL: "RIFF", its length, "PAL ", a chunk the reader skips, the "data" chunk.
    std::string lf = jasc;
    for (size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.replace(at, 2, "\n");
    std::string crlf;
    for (const char c : gimp) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    writeText("bom.pal", "\xef\xbb\xbf" + lf);
    writeText("bom.gpl", "\xef\xbb\xbf" + crlf);
    Bytes riff = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'P', 'A', 'L', ' ', 'i', 'n', 'f', 'o', 3, 0, 0, 0, 'x', 'y', 'z', 0};
    const Bytes data = {'d', 'a', 't', 'a', 4 + 4 * 16, 0, 0, 0, 0x00, 0x03, 16, 0};
    riff.insert(riff.end(), data.begin(), data.end());
    for (const Rgb& c : cgramColours(48, 16)) riff.insert(riff.end(), {c[0], c[1], c[2], 0});
    riff[4] = static_cast<uint8_t>(riff.size() - 8);
    writeBytes("riff.pal", riff);
    writeBytes("g.bin", randomBytes(512, 1));
    writeBytes("two.bin", randomBytes(64, 2));
    struct Case {
        std::vector<std::string> args;
        const char* picture;
        std::vector<Rgb> colours;
    };
    const Case cases[] = {
        {{"-p", "cgram.bin", "g.bin"}, "g.png", cgramColours(0, 16)},
        {{"-p", "cgram.bin", "-r", "3", "g.bin"}, "g.png", cgramColours(48, 16)},
        {{"-p", "cgram.bin", "-r", "5", "-b", "2", "two.bin"}, "two.png", cgramColours(20, 4)},
        {{"-p", "row3.pal", "g.bin"}, "g.png", cgramColours(48, 16)},
        {{"-p", "row3.gpl", "g.bin"}, "g.png", cgramColours(48, 16)},
        {{"-p", "bom.pal", "g.bin"}, "g.png", cgramColours(48, 16)},
        {{"-p", "bom.gpl", "g.bin"}, "g.png", cgramColours(48, 16)},
        {{"-p", "riff.pal", "g.bin"}, "g.png", cgramColours(48, 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        fs::remove(c.picture);
        const Outcome run = convert(c.args);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(readImage(c.picture).palette, c.colours);
    }

    // A row the file does not have, and files that are no palette, are refused before any file.
    writeText("odd.pal", "not a palette");
    writeText("bad.pal", "JASC-PAL\n0100\n16\n1 2 3\n");
    Bytes big = cgramDump();
    big.resize(514, 0);
    writeBytes("big.pal", big);
    ASSERT_EQ(convert({"-f", "two.bin"}).status, 0);
    const std::string usageLess = kBanner;
    auto unknown = [](const char* palette) { return shown(msg::kPaletteUnknown.format(palette, kPaletteFormatList.format())); };
    struct Refusal {
        std::vector<std::string> args;
        std::string output;
    };
    const Refusal refusals[] = {
        {{"-p", "cgram.bin", "-r", "16", "g.bin"}, shown(msg::kPaletteTooShort.format("cgram.bin", 256, 16, 16))},
        {{"-p", "odd.pal", "g.bin"}, unknown("odd.pal")},
        {{"-p", "bad.pal", "g.bin"}, unknown("bad.pal")},
        {{"-p", "missing.pal", "g.bin"}, shown(msg::kPaletteNotFound.format("missing.pal"))},
        {{"-p", "two.png", "g.bin"}, unknown("two.png")},
        {{"-p", "big.pal", "g.bin"}, unknown("big.pal")},
    };
    for (const Refusal& r : refusals) {
        fs::remove("g.png");
        const Outcome run = convert(r.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, kBanner + r.output);
        EXPECT_FALSE(fs::exists("g.png"));
    }
}

TEST_F(Conversion, PicturesComeBackThroughTheColoursTheyRecord)
{
    writeBytes("cgram.bin", cgramDump());
    const Bytes graphics = randomBytes(512, 3);
    writeBytes("g.bin", graphics);
    ASSERT_EQ(convert({"-p", "cgram.bin", "-r", "3", "g.bin"}).status, 0);
    const PngImage written = readImage("g.png");
    std::string recorded;
    for (const Rgb& c : cgramColours(48, 16))
        recorded += formatted("%s%02x%02x%02x", recorded.empty() ? "" : " ", unsigned{c[0]}, unsigned{c[1]}, unsigned{c[2]});
    EXPECT_EQ(written.texts.at("snes-palette"), recorded);

    ASSERT_TRUE(writeIndexedPng("reordered.png", withPaletteReversed(written), 8));
    ASSERT_TRUE(writeIndexedPng("trimmed.png", withPaletteTrimmed(written), 8));
    // An RGB copy that kept the picture's notes.
    std::vector<Rgb> pixels;
    for (const uint8_t index : written.pixels) pixels.push_back(written.palette[index]);
    writeTrueColour("copy.png", written.width, written.height, pixels, true);
    for (const auto& [key, value] : written.texts) addTextChunk("copy.png", key, value);

    for (const char* picture : {"g.png", "reordered.png", "trimmed.png", "copy.png"}) {
        SCOPED_TRACE(picture);
        const Outcome run = convert({picture});  // no -p: the recorded colours serve
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(readBytes(fs::path(picture).replace_extension(".bin")), graphics);
    }
    // -p and -r on the way back override what the picture records.
    const Outcome other = convert({"-p", "cgram.bin", "-r", "2", "copy.png"});
    EXPECT_EQ(other.status, 1);
    EXPECT_NE(other.output.find("fora da paleta"), std::string::npos) << other.output;
}

TEST_F(Conversion, ATwoBitPictureWithoutNotesIsTwoBitGraphics)
{
    // 2bpp tiles written as a 2-bit PNG with no text chunks at all.
    const TileFixture fixture = tileFixtures()[0];
    PngImage image;
    image.width = 8;
    image.height = 8;
    image.indexed = true;
    image.palette = greyRamp(4);
    for (unsigned y = 0; y < 8; ++y)
        for (unsigned x = 0; x < 8; ++x) image.pixels.push_back(static_cast<uint8_t>(fixture.index(x, y)));
    ASSERT_TRUE(writeIndexedPng("plain.png", image, 2));
    ASSERT_EQ(convert({"plain.png"}).status, 0);
    EXPECT_EQ(readBytes("plain.bin"), fixture.bytes);
}

TEST_F(Conversion, APixelPastTheFileIsRefused)
{
    struct Case {
        const char* what;
        size_t length;  // of a 2bpp file, 16 bytes a tile
        unsigned x;
        unsigned y;
        std::string output;  // empty: written
    };
    const Case cases[] = {
        {"in a padding tile of the last row", 48, 40, 3, "o pixel (40,3) est\xe1 fora do arquivo (de 48 bytes) e deve ter o \xedndice 0"},
        {"in the cut last tile, past its bytes", 40, 17, 4, "o pixel (17,4) est\xe1 fora do arquivo (de 40 bytes) e deve ter o \xedndice 0"},
        {"in the cut last tile, inside its bytes", 40, 17, 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes("g.bin", Bytes(c.length, 0));
        fs::remove("g.png");
        ASSERT_EQ(convert({"-b", "2", "g.bin"}).status, 0);
        PngImage image = readImage("g.png");
        image.pixels[c.y * image.width + c.x] = 1;
        ASSERT_TRUE(writeIndexedPng("g.png", image, 2));
        writeText("g.bin", "before");
        const Outcome run = convert({"g.png"});
        if (c.output.empty()) {
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(readBytes("g.bin").size(), c.length);
        } else {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.output, kBanner + "Recusado: g.png: " + c.output + "\n");
            EXPECT_EQ(readText("g.bin"), "before");
        }
    }
}

// A picture is overwritten only when it holds nothing that is not in its .bin, whatever the
// files' times say.
TEST_F(Conversion, APictureWithEditsNotConvertedBackIsNotOverwritten)
{
    writeBytes("cgram.bin", cgramDump());
    writeBytes("a.bin", randomBytes(256, 1));
    writeBytes("b.bin", randomBytes(256, 2));
    ASSERT_EQ(convert({"a.bin", "b.bin"}).status, 0);
    // Unedited pictures, newer than their files: converted again, in other colours too.
    const auto later = fs::last_write_time("a.bin") + std::chrono::seconds(10);
    fs::last_write_time("a.png", later);
    Outcome run = convert({"-p", "cgram.bin", "-r", "2", "a.bin", "b.bin"});
    EXPECT_EQ(run.output, kBanner + "Gravado: a.png\nGravado: b.png\n" + summary(2, 0, 0));
    EXPECT_EQ(readImage("a.png").palette, cgramColours(32, 16));

    // One pixel of a.png edited, then a.bin made newer, as a new extraction would: refused.
    PngImage edited = readImage("a.png");
    edited.pixels[0] = static_cast<uint8_t>((edited.pixels[0] + 1) % 16);
    ASSERT_TRUE(writeIndexedPng("a.png", edited, 4));
    fs::last_write_time("a.bin", fs::last_write_time("a.png") + std::chrono::seconds(10));
    const std::string refusal = "Recusado: a.bin: a.png tem edi\xe7\xf5" "es que n\xe3o est\xe3o em a.bin: converta-o de volta "
                                "primeiro, ou use -f para sobrescrev\xea-lo\n";
    run = convert({"a.bin", "b.bin"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, kBanner + refusal + "Gravado: b.png\n" + summary(1, 0, 1));
    EXPECT_EQ(readImage("a.png").pixels, edited.pixels);
    // So is a picture that cannot be read.
    const std::string halfSaved = std::string("\x89PNG\r\n\x1a\n", 8) + "a picture an editor left half saved";
    writeText("b.png", halfSaved);
    run = convert({"b.bin"});
    EXPECT_EQ(run.output, kBanner + "Recusado: b.bin: b.png tem edi\xe7\xf5" "es que n\xe3o est\xe3o em b.bin: converta-o de "
                                    "volta primeiro, ou use -f para sobrescrev\xea-lo\n");
    EXPECT_EQ(readText("b.png"), halfSaved);
    // A file of that name that is no PNG at all (a link to some other file, say) is never
    // written over, -f or not.
    writeText("b.png", "notes of the translation");
    for (const std::vector<std::string>& args : {std::vector<std::string>{"b.bin"}, std::vector<std::string>{"-f", "b.bin"}}) {
        run = convert(args);
        EXPECT_EQ(run.output, kBanner + shown("Recusado: b.bin: " + msg::kTargetNotAPicture.format("b.png")));
        EXPECT_EQ(readText("b.png"), "notes of the translation");
    }
    // -f overwrites.
    run = convert({"-f", "a.bin"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(readImage("a.png").pixels, edited.pixels);
}

// The record keeps each picture's size and time as conversor last saw it hold the picture it
// wrote: while they stay so the picture is not read again (a run over unchanged pictures opens
// only their .bin files); once they change it is read, and judged by its bytes.
TEST_F(Conversion, APictureAsTheRecordLastSawItIsNotReadAgain)
{
    writeBytes("a.bin", randomBytes(256, 1));
    ASSERT_EQ(convert({"a.bin"}).status, 0);
    const Bytes written = readBytes("a.png");
    auto stampText = [] {
        const std::optional<FileStamp> stamp = fileStampOf("a.png");
        return stamp ? " pngmarca=" + std::to_string(stamp->size) + ":" + std::to_string(stamp->modified) + " " : std::string("none");
    };
    EXPECT_NE(readText("registro.txt").find(stampText()), std::string::npos) << readText("registro.txt");
    // A time in whole seconds, which every platform's library sets exactly (MinGW's to the
    // second only): the picture read at it, found to be the one written, and seen so.
    const auto time = std::chrono::floor<std::chrono::seconds>(fs::last_write_time("a.png")) - std::chrono::seconds(60);
    fs::last_write_time("a.png", time);
    EXPECT_EQ(convert({"a.bin"}).output, kBanner + shown(msg::kUnchanged.format("a.png")));
    EXPECT_NE(readText("registro.txt").find(stampText()), std::string::npos) << readText("registro.txt");

    // Other bytes put there with the size and the time kept, as only a deliberate act does: not
    // read, so taken for the picture written, and left as they are.
    Bytes other = written;
    other[other.size() / 2] ^= 0x01;
    writeBytes("a.png", other);
    fs::last_write_time("a.png", time);
    EXPECT_EQ(convert({"a.bin"}).output, kBanner + shown(msg::kUnchanged.format("a.png")));
    EXPECT_EQ(readBytes("a.png"), other);

    // The picture written, at another time: read, found to be it, and seen so from then on.
    writeBytes("a.png", written);
    fs::last_write_time("a.png", time + std::chrono::seconds(5));
    EXPECT_EQ(convert({"a.bin"}).output, kBanner + shown(msg::kUnchanged.format("a.png")));
    EXPECT_NE(readText("registro.txt").find(stampText()), std::string::npos) << readText("registro.txt");

    // The other bytes at a new time: read, and refused as a picture with edits.
    writeBytes("a.png", other);
    fs::last_write_time("a.png", time + std::chrono::seconds(10));
    const Outcome run = convert({"a.bin"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, kBanner + "Recusado: a.bin: a.png tem edi\xe7\xf5" "es que n\xe3o est\xe3o em a.bin: converta-o de volta "
                                    "primeiro, ou use -f para sobrescrev\xea-lo\n");
    EXPECT_EQ(readBytes("a.png"), other);
}

TEST(Operands, WildcardsMatchAsAWindowsShellWould)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"*.bin", "grafico_86fa01.bin", true},
        {"*.bin", "grafico_86fa01.bin.png", false},
        {"*.bin", ".bin", true},
        {"grafico_86fa0?.bin", "grafico_86fa01.bin", true},
        {"grafico_86fa0?.bin", "grafico_86fa1.bin", false},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"a*b*c", "abcbc", true},
        {"**a", "a", true},
        {"*", "", true},
        {"?", "", false},
        {"x", "xy", false},
    };
    for (const Case& c : cases) EXPECT_EQ(matchesWildcard(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
#ifdef _WIN32
    EXPECT_TRUE(matchesWildcard("*.BIN", "grafico_86fa01.bin")) << "Windows names have no case";
#else
    EXPECT_FALSE(matchesWildcard("*.BIN", "grafico_86fa01.bin"));
#endif
}

TEST_F(Conversion, PatternsAndFoldersAreExpandedByTheProgram)
{
    // cmd.exe and PowerShell pass "*" through: the program expands it, and a folder stands for
    // its graphics files, so that a gallery of every graphic takes one command.
    fs::create_directories("arquivos");
    fs::create_directories("vazia");
    writeBytes("arquivos/grafico_86fa06.bin", Bytes(32, 1));
    writeBytes("arquivos/grafico_86fa01.bin", Bytes(32, 2));
    writeBytes("arquivos/outro.bin", Bytes(32, 3));
    writeBytes("arquivos/notas.txt", Bytes(4, 0));
    const std::string separator(1, static_cast<char>(fs::path::preferred_separator));
    const std::string dir = "arquivos" + separator;
    const std::string written01 = "Gravado: " + dir + "grafico_86fa01.png\n";
    const std::string written06 = "Gravado: " + dir + "grafico_86fa06.png\n";
    // Written again, they would be the same bytes: left alone.
    const std::string same = shown(msg::kUnchanged.format(dir + "grafico_86fa01.png")) +
                             shown(msg::kUnchanged.format(dir + "grafico_86fa06.png"));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string output;  // after the banner
    };
    const Case cases[] = {
        {{"-f", dir + "*.bin"}, 0, written01 + written06 + "Gravado: " + dir + "outro.png\n" + summary(3, 0, 0)},
        {{"-f", dir + "grafico_86fa0?.bin"}, 0, same + summary(0, 2, 0)},
        {{"-f", "arquivos"}, 0, same + summary(0, 2, 0)},
        {{"-f", dir + "nada*.bin", "arquivos"}, 1,
         "Recusado: " + dir + "nada*.bin: nenhum arquivo corresponde ao padr\xe3o\n" + same + summary(0, 2, 1)},
        {{"-f", "vazia"}, 1, "Recusado: vazia: a pasta n\xe3o tem nenhum grafico_*.bin\n"},
        // A folder that is not there is named as a folder; the graphics folder, with how to make it.
        {{"-f", "outra"}, 1, "Recusado: outra: n\xe3o h\xe1 pasta nem arquivo com esse nome\n"},
        {{"-f", "vazia" + separator + "arquivos"}, 1,
         "Recusado: vazia" + separator + "arquivos: a pasta n\xe3o existe: extraia os gr\xe1" "ficos antes, com descompressor -i <rom>\n"},
        {{"-f", "arquivos/*" + separator + "x.bin"}, 1,
         "Recusado: arquivos/*" + separator + "x.bin: nenhum arquivo corresponde ao padr\xe3o\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Outcome run = convert(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.output, kBanner + c.output);
    }
    EXPECT_EQ(readImage("arquivos/grafico_86fa01.png").width, 8u * 16);

    // The gallery of a folder shows every graphic in it.
    const Outcome gallery = convert({"-f", "-g", "galeria.html", "arquivos"});
    ASSERT_EQ(gallery.status, 0) << gallery.output;
    const std::string html = readText("galeria.html");
    EXPECT_NE(html.find("id=\"grafico_86fa01.bin\""), std::string::npos);
    EXPECT_NE(html.find("id=\"grafico_86fa06.bin\""), std::string::npos);
    EXPECT_EQ(html.find("outro.bin"), std::string::npos);
#ifdef _WIN32
    // As cmd.exe passes it, with a backslash and in another case.
    const Outcome typed = convert({"-f", "ARQUIVOS\\GRAFICO_*.BIN"});
    EXPECT_EQ(typed.status, 0);
    EXPECT_EQ(typed.output, kBanner + shown(msg::kUnchanged.format("ARQUIVOS\\grafico_86fa01.png")) +
                                shown(msg::kUnchanged.format("ARQUIVOS\\grafico_86fa06.png")) + summary(0, 2, 0));
#endif
}

// The value of one attribute of the element whose id is `id`, or none.
std::optional<std::string> attributeOf(const std::string& html, const std::string& id, const std::string& name)
{
    const size_t element = html.find("id=\"" + id + "\"");
    if (element == std::string::npos) return std::nullopt;
    const size_t end = html.find('>', element);
    const size_t at = html.find(" " + name + "=\"", element);
    if (at == std::string::npos || at > end) return std::nullopt;
    const size_t value = at + name.size() + 3;
    return html.substr(value, html.find('"', value) - value);
}

Bytes fromBase64(const std::string& text)
{
    static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    Bytes bytes;
    uint32_t group = 0;
    int bits = 0;
    for (const char c : text) {
        if (c == '=') break;
        group = group << 6 | static_cast<uint32_t>(digits.find(c));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<uint8_t>(group >> bits));
        }
    }
    return bytes;
}

TEST_F(Conversion, TheGalleryHoldsEveryGraphicOfTheRun)
{
    writeBytes("cgram.bin", cgramDump());
    fs::create_directory("arquivos");
    const Bytes first = randomBytes(640, 3);
    const Bytes second = randomBytes(100, 4);
    writeBytes("arquivos/grafico_86fa01.bin", first);
    writeBytes("arquivos/grafico_86fa06.bin", second);
    fs::create_directory("out");
    // The extraction's log says where the first graphic lives; the second it does not list.
    writeText("log.txt", "Mega & X2.smc\n1\ngrafico_86fa01.bin 9a8000 0123 0d0123\n");
    const Outcome run = convert({"-p", "cgram.bin", "-r", "3", "-l", "8", "-g", "out/galeria.html",
                                 "arquivos/grafico_86fa01.bin", "arquivos/grafico_86fa06.bin"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Galeria: out/galeria.html\n"), std::string::npos);
    const std::string html = readText("out/galeria.html");
    EXPECT_NE(html.find("<title>Galeria: Mega &amp; X2.smc</title>"), std::string::npos);
    // Self-contained: nothing named to fetch, the bytes inside, and no larger than their text and
    // a fixed part (the script, the style, the colours and the geometry).
    EXPECT_EQ(html.find("src="), std::string::npos);
    EXPECT_EQ(html.find("href="), std::string::npos);
    EXPECT_EQ(html.find("http"), std::string::npos);
    EXPECT_LE(html.size(), (first.size() + second.size()) * 3 / 2 + 40 * 1024);
    struct Card {
        std::string id;
        const Bytes& bytes;
        std::optional<std::string> where;
    };
    for (const Card& card : {Card{"grafico_86fa01.bin", first, "entrada 86fa01, ponteiro 9a8000, bloco 291 bytes"},
                             Card{"grafico_86fa06.bin", second, std::nullopt}}) {
        SCOPED_TRACE(card.id);
        EXPECT_EQ(attributeOf(html, card.id, "data-linha"), "3");
        EXPECT_EQ(attributeOf(html, card.id, "data-tiles"), "8");
        // No -b: the depth the bytes suggest, said to be a guess.
        EXPECT_EQ(attributeOf(html, card.id, "data-bpp"), attributeOf(html, card.id, "data-estimado"));
        EXPECT_EQ(attributeOf(html, card.id, "data-arquivo"), "arquivos/" + card.id);
        EXPECT_EQ(attributeOf(html, card.id, "data-onde"), card.where);
        const std::optional<std::string> bytes = attributeOf(html, card.id, "data-bytes");
        ASSERT_TRUE(bytes);
        EXPECT_EQ(fromBase64(*bytes), card.bytes);
    }
    // Every row of the palette at each depth, in the colours conversor writes.
    const std::vector<Rgb> row3 = readImage("arquivos/grafico_86fa01.png").palette;
    std::string hex;
    for (const Rgb& c : row3) {
        char text[16];
        std::snprintf(text, sizeof text, "\"%02x%02x%02x\",", c[0], c[1], c[2]);
        hex += text;
    }
    EXPECT_NE(html.find(hex.substr(0, hex.size() - 1)), std::string::npos) << "row 3 as the picture holds it";
    EXPECT_NE(html.find("\"paleta\":\"cgram.bin\""), std::string::npos);

    // A graphic whose picture holds edits the file lacks is refused a new picture, and is still
    // on the page, as the file now is.
    const Bytes changed = randomBytes(100, 9);
    writeBytes("arquivos/grafico_86fa06.bin", changed);
    const Outcome refused = convert({"-p", "cgram.bin", "-g", "out/galeria.html", "arquivos/grafico_86fa01.bin",
                                     "arquivos/grafico_86fa06.bin"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.output.find("Recusado: arquivos/grafico_86fa06.bin"), std::string::npos) << refused.output;
    const std::optional<std::string> shown = attributeOf(readText("out/galeria.html"), "grafico_86fa06.bin", "data-bytes");
    ASSERT_TRUE(shown);
    EXPECT_EQ(fromBase64(*shown), changed);

    // With -b the cards open at that depth, no guess; a name outside ASCII and the page's own
    // kind of file are taken as they are, and the page it wrote it writes over.
    const std::string accented = "arquivos/gr\xc3\xa1" "fico \xc3\xbc.bin";
    writeBytes(pathFromUtf8(accented), first);
    for (int pass = 0; pass < 2; ++pass) {
        const Outcome again = convert({"-b", "2", "-g", "out/galeria2.html", accented});
        ASSERT_EQ(again.status, 0) << again.output;
    }
    const std::string page = readText("out/galeria2.html");
    const std::string id = "gr\xc3\xa1" "fico \xc3\xbc.bin";
    EXPECT_EQ(attributeOf(page, id, "data-bpp"), "2");
    EXPECT_EQ(attributeOf(page, id, "data-estimado"), std::nullopt);
    EXPECT_NE(page.find("\"paleta\":null"), std::string::npos);
}

#ifndef _WIN32  // the host's image editors: run by the host's builds, not under Wine
TEST_F(Conversion, AnImageEditorDrawsOnePixel)
{
    if (!fs::exists("/usr/bin/convert") || std::system("convert -version >/dev/null 2>&1") != 0) MISSING_TOOL("ImageMagick");
    writeBytes("cgram.bin", cgramDump());
    const Bytes graphics = randomBytes(512, 5);
    for (const bool withPalette : {false, true}) {
        SCOPED_TRACE(withPalette ? "with -p" : "grey ramp");
        writeBytes("g.bin", graphics);
        fs::remove("g.png");
        const std::vector<std::string> args =
            withPalette ? std::vector<std::string>{"-p", "cgram.bin", "-r", "3", "g.bin"} : std::vector<std::string>{"g.bin"};
        ASSERT_EQ(convert(args).status, 0);
        const std::vector<Rgb> colours = withPalette ? cgramColours(48, 16) : greyRamp(16);
        // Pixel (3,2), in the first tile, drawn in colour 9.
        const Rgb ink = colours[9];
        const std::string draw = "convert g.png -fill 'rgb(" + std::to_string(ink[0]) + "," + std::to_string(ink[1]) + "," +
                                 std::to_string(ink[2]) + ")' -draw 'point 3,2' edited.png";
        ASSERT_EQ(std::system(draw.c_str()), 0);
        const Outcome run = convert({"edited.png"});
        ASSERT_EQ(run.status, 0) << run.output;
        Bytes expected = graphics;
        setPixel(expected, 4, 3, 2, 9);
        EXPECT_EQ(readBytes("edited.bin"), expected);
    }
}
#endif

// No picture, graphics file or gallery lands on a file the same run reads or writes.
TEST_F(Conversion, NoOutputLandsOnAnInput)
{
    // An output that is another file of the run: the one text every program gives.
    auto clash = [](const std::string& output, const std::string& other) { return shown(kOutputIsAnotherFile.format(output, other)); };
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string output;  // after the banner
        std::function<void()> prepare = [] {};
    };
    const Case cases[] = {
        {"a gallery named as a graphics file of the run", {"-g", "b.bin", "a.bin", "b.bin"},
         "Recusado: b.bin: " + clash("b.bin", "b.bin")},
        {"a gallery named as a picture the run writes", {"-g", "a.png", "a.bin"},
         "Recusado: a.png: a.png \xe9 tamb\xe9m o arquivo que a convers\xe3o de a.bin grava: escolha outro nome\n"},
        {"a gallery on the palette", {"-p", "pal.bin", "-g", "pal.bin", "a.bin"},
         "Recusado: pal.bin: " + clash("pal.bin", "pal.bin")},
        {"a gallery that is a folder", {"-g", "folder", "a.bin"},
         "Recusado: folder: n\xe3o \xe9 um arquivo que se possa gravar (uma pasta, um dispositivo ou um nome vazio)\n"},
        {"a picture and its graphics file both given", {"c.bin", "c.png", "a.bin"},
         "Recusado: c.bin: " + clash("c.png", "c.png") + "Recusado: c.png: " + clash("c.bin", "c.bin") +
             "Gravado: a.png\n" + summary(1, 0, 2)},
        {"a gallery over a file that is no gallery", {"-g", "notes.txt", "a.bin"},
         shown("Recusado: notes.txt: " + msg::kNotAGallery.format("notes.txt"))},
        {"a gallery with no picture", {"-g", "g.html", "e.png"}, shown("Recusado: g.html: " + msg::kGalleryEmpty.format())},
        {"a palette to write on the palette read", {"-p", "cores.pal", "-x", "cores.pal", "a.bin"},
         "Recusado: cores.pal: " + clash("cores.pal", "cores.pal")},
        {"a palette to write on the gallery", {"-g", "g.gpl", "-x", "g.gpl", "a.bin"},
         "Recusado: g.gpl: " + clash("g.gpl", "g.gpl")},
        {"a palette to write as a picture", {"-x", "a.png", "a.bin"},
         shown("Recusado: a.png: " + msg::kExportExtension.format(".gpl ou .pal"))},
        {"a gallery on the log's ROM", {"-g", "rom.smc", "a.bin"},
         shown("Recusado: rom.smc: " + msg::kOutputIsTheRom.format("rom.smc", "rom.smc"))},
#ifndef _WIN32  // a link as POSIX makes one
        {"a picture that is a link to the palette", {"-p", "pal.bin", "d.bin"}, "Recusado: d.bin: " + clash("d.png", "pal.bin"),
         [] { fs::create_symlink("pal.bin", "d.png"); }},
        {"a graphics file that is a link to the log's ROM", {"e.png"},
         shown("Recusado: e.png: " + msg::kOutputIsTheRom.format("e.bin", "rom.smc")),
         [] { fs::create_symlink("rom.smc", "e.bin"); }},
        {"a graphics file that is a link to the recorded clean ROM", {"e.png"},
         shown("Recusado: e.png: " + msg::kOutputIsTheRom.format("e.bin", fs::absolute("limpa.smc").string())),
         [] {
             fs::remove("e.bin");
             fs::create_symlink("limpa.smc", "e.bin");
             // Its paths are as descompressor was given them in the folder above the record's.
             writeText("registro.txt", "mmx2gfx registro 1\nlimpa 16:00000000 " + fs::absolute("limpa.smc").string() + "\n");
         }},
        {"a picture that is a link to a device", {"f.bin"}, shown("Recusado: f.bin: " + msg::kTargetNoPlace.format("f.png")),
         [] { fs::create_symlink("/dev/null", "f.png"); }},
        {"a graphics file that is a link to another", {"g.png"}, shown("Recusado: g.png: " + msg::kTargetIsALink.format("g.bin", "b.bin")),
         [] {
             writeText("g.png", "a picture");
             fs::create_symlink("b.bin", "g.bin");
         }},
        {"the folder's record a link to a graphics file of the run", {"a.bin"},
         "Recusado: " + (fs::path(".") / "registro.txt").string() + ": " + clash((fs::path(".") / "registro.txt").string(), "a.bin"),
         [] {
             fs::remove("registro.txt");
             fs::create_symlink("a.bin", "registro.txt");
         }},
#endif
    };
    writeBytes("pal.bin", Bytes(32, 0x11));
    fs::create_directory("folder");
    for (const char* name : {"a.bin", "b.bin", "c.bin", "d.bin", "f.bin", "rom.smc", "limpa.smc"}) writeBytes(name, Bytes(64, 5));
    writeText("log.txt", "rom.smc\n1\ngrafico_86fa01.bin 9a8000 0123 0d0123\n");
    writeBytes("c.png", {});
    writeText("notes.txt", "<html>not written by conversor</html>");
    std::string jasc = "JASC-PAL\n0100\n16\n";
    for (unsigned level = 0; level < 16; ++level) jasc += formatted("%u %u %u\n", level, level, level);
    writeText("cores.pal", jasc);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove("a.png");
        c.prepare();
        std::set<std::string> before = directoryListing();
        before.erase((fs::path(".") / "registro.txt").string());
        const Bytes palette = readBytes("pal.bin");
        const Bytes notes = readBytes("notes.txt");
        const Bytes rom = readBytes("rom.smc");
        const Outcome run = convert(c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, kBanner + c.output);
        EXPECT_EQ(readBytes("pal.bin"), palette);
        EXPECT_EQ(readBytes("notes.txt"), notes);
        EXPECT_EQ(readBytes("rom.smc"), rom);
        EXPECT_EQ(readBytes("limpa.smc"), Bytes(64, 5));
        EXPECT_EQ(readBytes("c.png"), Bytes{});
        std::set<std::string> after = directoryListing();
        // The picture written, and the record of it.
        after.erase((fs::path(".") / "a.png").string());
        after.erase((fs::path(".") / "registro.txt").string());
        EXPECT_EQ(after, before);
    }
    // The same file named twice is converted once.
    fs::remove("a.png");
    fs::remove("registro.txt");
    const Outcome twice = convert({"a.bin", "./a.bin"});
    EXPECT_EQ(twice.status, 0);
    EXPECT_EQ(twice.output, kBanner + "Gravado: a.png\n");
}

namespace {

// A palette row as real CGRAM holds one: colour 0 and the outline both black, the unused
// entries 12 to 15 black too; the other entries distinct.
std::vector<Rgb> rowWithRepeats()
{
    std::vector<Rgb> row = cgramColours(16, 16);
    for (const size_t black : {0, 1, 12, 13, 14, 15}) row[black] = {0, 0, 0};
    return row;
}

void writeJasc(const fs::path& path, const std::vector<Rgb>& colours)
{
    std::string text = "JASC-PAL\r\n0100\r\n" + std::to_string(colours.size()) + "\r\n";
    for (const Rgb& c : colours)
        text += std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) + "\r\n";
    writeText(path, text);
}

// The index of pixel (x, y) of a 4bpp sheet 16 tiles wide.
unsigned indexAt(const Bytes& graphics, size_t x, size_t y)
{
    const PixelSheet sheet = tilesToSheet(graphics, 4, 16);
    return sheet.indices[y * sheet.width + x];
}

// The RGB copy of an indexed picture, as an editor saving true colour writes it; `alpha` gives
// each pixel's, 255 for all when empty, and a pixel of alpha 0 is painted `erased`.
void writeRgbCopy(const fs::path& path, const PngImage& image, const std::vector<uint8_t>& alpha = {},
                  const Rgb& erased = {1, 2, 3})
{
    png_image out{};
    out.version = PNG_IMAGE_VERSION;
    out.width = static_cast<png_uint_32>(image.width);
    out.height = static_cast<png_uint_32>(image.height);
    out.format = PNG_FORMAT_RGBA;
    Bytes buffer;
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const Rgb& colour = !alpha.empty() && alpha[i] == 0 ? erased : image.palette[image.pixels[i]];
        buffer.insert(buffer.end(), colour.begin(), colour.end());
        buffer.push_back(alpha.empty() ? 0xFF : alpha[i]);
    }
    ASSERT_NE(png_image_write_to_file(&out, path.string().c_str(), 0, buffer.data(), 0, nullptr), 0);
}

}  // namespace

// A row that repeats a game colour is written with each entry a distinct colour, the first as
// it is and each repeat apart in the low bits the console ignores; -x writes those colours.
TEST_F(Conversion, RepeatedGameColoursAreDistinctEntries)
{
    const std::vector<Rgb> row = rowWithRepeats();
    writeJasc("game.pal", row);
    writeBytes("g.bin", randomBytes(4064, 9));
    ASSERT_EQ(convert({"-p", "game.pal", "g.bin"}).status, 0);
    const std::vector<Rgb> written = readImage("g.png").palette;
    ASSERT_EQ(written.size(), 16u);
    for (size_t entry = 0; entry < 16; ++entry) {
        SCOPED_TRACE(entry);
        for (size_t channel = 0; channel < 3; ++channel) EXPECT_EQ(written[entry][channel] >> 3, row[entry][channel] >> 3);
        for (size_t earlier = 0; earlier < entry; ++earlier) EXPECT_NE(written[entry], written[earlier]);
        // Only repeats are told apart: the first black, and every colour not repeated, is as given.
        if (entry == 0 || std::find(row.begin(), row.begin() + static_cast<ptrdiff_t>(entry), row[entry]) ==
                              row.begin() + static_cast<ptrdiff_t>(entry)) {
            EXPECT_EQ(written[entry], row[entry]);
        }
    }
    for (const char* exported : {"game.gpl", "jasc.pal"}) {
        SCOPED_TRACE(exported);
        const Outcome run = convert({"-p", "game.pal", "-x", exported});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, kBanner + shown(msg::kPaletteWritten.format(exported)));
        const Result<std::vector<Rgb>> colours = loadPalette(exported);
        ASSERT_TRUE(colours.ok());
        EXPECT_EQ(*colours, written);
    }
    EXPECT_EQ(readText("game.gpl").substr(0, 13), "GIMP Palette\n");
    EXPECT_EQ(readText("jasc.pal").substr(0, 20), "JASC-PAL\r\n0100\r\n16\r\n");
    // Without -p, the grey ramp of the depth; and a row of the palette at another depth.
    ASSERT_EQ(convert({"-b", "2", "-x", "grey.gpl"}).status, 0);
    EXPECT_EQ(*loadPalette("grey.gpl"), greyRamp(4));
    writeBytes("cgram.bin", cgramDump());
    ASSERT_EQ(convert({"-p", "cgram.bin", "-r", "3", "-x", "row.pal"}).status, 0);
    EXPECT_EQ(*loadPalette("row.pal"), cgramColours(48, 16));
}

// A palette of one colour repeated, at every depth up to 256 entries at 8bpp: every entry is a
// colour of its own with that game colour, in the picture and in -x's palette, and the picture
// comes back byte for byte.
TEST_F(Conversion, EveryEntryOfOneColourRepeatedIsToldApart)
{
    for (const unsigned depth : {2u, 4u, 8u}) {
        SCOPED_TRACE(depth);
        const size_t count = size_t{1} << depth;
        const Rgb colour{0x40, 0x80, 0xc0};
        writeJasc("same.pal", std::vector<Rgb>(count, colour));
        const Bytes graphics = randomBytes(64 * depth * 4, depth);
        writeBytes("same.bin", graphics);
        const std::string bpp = std::to_string(depth);
        fs::remove("same.png");
        ASSERT_EQ(convert({"-b", bpp, "-p", "same.pal", "same.bin"}).status, 0);
        ASSERT_EQ(convert({"-b", bpp, "-p", "same.pal", "-x", "same.gpl"}).status, 0);
        for (const std::vector<Rgb>& written : {readImage("same.png").palette, *loadPalette("same.gpl")}) {
            ASSERT_EQ(written.size(), count);
            EXPECT_EQ(std::set<Rgb>(written.begin(), written.end()).size(), count) << "entries told apart";
            for (const Rgb& entry : written)
                for (size_t channel = 0; channel < 3; ++channel) EXPECT_EQ(entry[channel] >> 3, colour[channel] >> 3);
        }
        writeBytes("same.bin", Bytes(graphics.size(), 0));
        const Outcome back = convert({"-b", bpp, "-p", "same.pal", "same.png"});
        ASSERT_EQ(back.status, 0) << back.output;
        EXPECT_EQ(readBytes("same.bin"), graphics);
    }
}

// A pixel takes the entry of exactly its colour, but among twins (entries of one game colour) the
// picture's own graphics file decides: an outline (entry 1) pasted over transparent pixels
// (entry 0, the same black) stays transparent beside that file, however the editor saved, and
// becomes the outline where no file of it is beside. A colour that only the console's bits tie
// to several entries is refused, naming them; one they tie to one entry takes it.
TEST_F(Conversion, APixelTakesTheEntryOfExactlyItsColour)
{
    const std::vector<Rgb> row = rowWithRepeats();
    writeJasc("game.pal", row);
    const Bytes graphics = randomBytes(4064, 9);
    writeBytes("g.bin", graphics);
    ASSERT_EQ(convert({"-p", "game.pal", "g.bin"}).status, 0);
    const Bytes record = readBytes("registro.txt");
    const PngImage picture = readImage("g.png");
    // A block of entry 1 (black outline) pasted over pixels of entry 0 (black, transparent in
    // game), and the expected file.
    PngImage pasted = picture;
    Bytes expected = graphics;
    size_t moved = 0;
    for (size_t y = 0; y < 8; ++y)
        for (size_t x = 0; x < 8; ++x)
            if (indexAt(graphics, x, y) == 0) {
                pasted.pixels[y * 128 + x] = 1;
                setPixel(expected, 4, static_cast<unsigned>(x), static_cast<unsigned>(y), 1);
                ++moved;
            }
    ASSERT_GT(moved, 0u);
    PngImage noNotes = pasted;
    noNotes.texts.clear();
    const PngImage reversed = withPaletteReversed(noNotes);
    struct Case {
        const char* what;
        std::function<void()> save;
    };
    const Case cases[] = {
        {"indexed, notes kept", [&] { ASSERT_TRUE(writeIndexedPng("g.png", pasted, 4)); }},
        {"indexed at 8 bits, no notes", [&] { ASSERT_TRUE(writeIndexedPng("g.png", noNotes, 8)); }},
        {"indexed in another order, no notes", [&] { ASSERT_TRUE(writeIndexedPng("g.png", reversed, 8)); }},
        {"RGBA, no notes", [&] { writeRgbCopy("g.png", pasted); }},
    };
    for (const Case& c : cases) {
        for (const bool fileBeside : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (fileBeside ? ", its graphics file beside" : ", no graphics file beside"));
            fs::remove("g.bin");
            if (fileBeside) writeBytes("g.bin", graphics);
            writeBytes("registro.txt", record);
            c.save();
            const Outcome run = convert({"g.png"});  // the record stands in for what the picture lacks
            EXPECT_EQ(run.status, 0) << run.output;
            EXPECT_EQ(readBytes("g.bin"), fileBeside ? graphics : expected);
        }
    }

    // Game colours: a black that is no entry's exact colour is refused; row 5's colour with its
    // low bits changed is entry 5's.
    writeBytes("g.bin", graphics);
    PngImage drawn = picture;
    drawn.palette.push_back({2, 2, 2});
    drawn.pixels[1] = 16;
    ASSERT_TRUE(writeIndexedPng("g.png", drawn, 8));
    Outcome run = convert({"g.png"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, kBanner + shown("Recusado: g.png: " +
                                          msg::kAmbiguousColour.format(1, 0, 2, 2, 2, "0, 1, 12, 13, 14 e 15")));
    EXPECT_EQ(readBytes("g.bin"), graphics);
    drawn.palette.back() = {static_cast<uint8_t>(row[5][0] ^ 7), row[5][1], static_cast<uint8_t>(row[5][2] ^ 4)};
    ASSERT_TRUE(writeIndexedPng("g.png", drawn, 8));
    run = convert({"g.png"});
    ASSERT_EQ(run.status, 0) << run.output;
    Bytes five = graphics;
    setPixel(five, 4, 1, 0, 5);
    EXPECT_EQ(readBytes("g.bin"), five);

    // A picture of an earlier version, its notes holding the repeated colours as they are,
    // comes back through its own colours whatever -p says, each pixel keeping its index.
    writeBytes("old.bin", graphics);
    PngImage old = picture;
    old.palette = row;
    old.texts["snes-palette"] = paletteText(row);
    old.texts.erase("snes-tiles-per-row");
    writeRgbCopy("old.png", old);
    for (const auto& [key, value] : old.texts) addTextChunk("old.png", key, value);
    run = convert({"-p", "game.pal", "old.png"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(readBytes("old.bin"), graphics);
}

namespace {

// Five bits widened to eight, as a CGRAM dump is shown.
Rgb widened(unsigned red, unsigned green, unsigned blue)
{
    auto widen = [](unsigned five) { return static_cast<uint8_t>(five << 3 | five >> 2); };
    return {widen(red), widen(green), widen(blue)};
}

std::string hexColour(const Rgb& colour)
{
    return formatted("#%02x%02x%02x", unsigned{colour[0]}, unsigned{colour[1]}, unsigned{colour[2]});
}

}  // namespace

// Pixels in colours of no entry are counted, with the entry nearest the first; -m moves each to
// its nearest entry by the console's five bits a channel, a tie to the lower entry.
TEST_F(Conversion, OffPalettePixelsAreCountedAndApproximated)
{
    writeBytes("cgram.bin", cgramDump());
    const Bytes graphics = randomBytes(512, 5);
    writeBytes("g.bin", graphics);
    ASSERT_EQ(convert({"-p", "cgram.bin", "-r", "2", "g.bin"}).status, 0);
    const PngImage picture = readImage("g.png");
    // Row 2, entry k, is red k, green 4 + k / 8, blue 31 - k: entry 4 is (4, 4, 27), entry 5 (5, 4, 26).
    ASSERT_EQ(picture.palette[4], widened(4, 4, 27));
    const Rgb nearFour = widened(4, 6, 27);  // two steps of green from entry 4, farther from any other
    const Rgb tie = widened(4, 4, 26);       // one step from entry 4 and one from entry 5
    PngImage edited = picture;
    edited.palette.push_back(nearFour);
    edited.palette.push_back(tie);
    const size_t at[] = {3 * 128 + 37, 5 * 128 + 2, 7 * 128 + 100};
    edited.pixels[at[0]] = 16;
    edited.pixels[at[1]] = 16;
    edited.pixels[at[2]] = 17;
    edited.texts.clear();  // and the record stands in for the notes
    writeBytes("g.bin", graphics);
    ASSERT_TRUE(writeIndexedPng("g.png", edited, 8));

    Outcome run = convert({"g.png"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, kBanner + shown("Recusado: g.png: 3 pixels em 2 cores fora da paleta; o primeiro, (37,3) " +
                                          hexColour(nearFour) + ", fica mais perto da entrada 4 (" +
                                          hexColour(picture.palette[4]) + ")"));
    EXPECT_EQ(readBytes("g.bin"), graphics);

    run = convert({"-m", "g.png"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, kBanner + "Gravado: g.bin (3 pixels aproximados)\n");
    Bytes expected = graphics;
    for (const size_t pixel : at) {
        PixelSheet sheet = tilesToSheet(expected, 4, 16);
        sheet.indices[pixel] = 4;
        expected = sheetToTiles(sheet, 4, expected.size());
    }
    EXPECT_EQ(readBytes("g.bin"), expected);
    EXPECT_EQ(convert({"-m", "g.png"}).output, kBanner + "Sem mudan\xe7" "a: g.bin\n") << "moved to what it already is";

    // One pixel, one colour.
    edited.pixels[at[1]] = picture.pixels[at[1]];
    edited.pixels[at[2]] = picture.pixels[at[2]];
    ASSERT_TRUE(writeIndexedPng("g.png", edited, 8));
    run = convert({"g.png"});
    EXPECT_NE(run.output.find(": 1 pixel em 1 cor fora da paleta; o primeiro, (37,3)"), std::string::npos) << run.output;
    EXPECT_EQ(convert({"-m", "g.png"}).output, kBanner + "Gravado: g.bin (1 pixel aproximado)\n");
}

// A run of several files says what became of each and then of all; a file that would come back
// as it is is not written again.
TEST_F(Conversion, ABatchTalliesAndLeavesUnchangedFilesAlone)
{
    writeBytes("a.bin", randomBytes(256, 1));
    writeBytes("b.bin", randomBytes(256, 2));
    ASSERT_EQ(convert({"a.bin", "b.bin"}).status, 0);
    writeText("bad.png", "not a picture");
    PngImage edited = readImage("b.png");
    edited.pixels[0] = static_cast<uint8_t>((edited.pixels[0] + 1) % 16);
    ASSERT_TRUE(writeIndexedPng("b.png", edited, 4));
    const Snapshot bin = snapshot("a.bin");
    const Snapshot picture = snapshot("a.png");
    const Snapshot record = snapshot("registro.txt");

    Outcome run = convert({"a.png", "b.png", "bad.png"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, kBanner + shown(msg::kUnchanged.format("a.bin")) + "Gravado: b.bin\nRecusado: bad.png: " +
                              shown(localText(msg::kNotPng.format())).substr(0) + summary(1, 1, 1));
    expectUnchanged("a.bin", bin);
    run = convert({"a.bin"});
    EXPECT_EQ(run.output, kBanner + shown(msg::kUnchanged.format("a.png")));
    expectUnchanged("a.png", picture);
    EXPECT_EQ(convert({"a.png"}).status, 0);
    expectUnchanged("registro.txt", snapshot("registro.txt"));  // nothing new to say
    EXPECT_NE(readBytes("registro.txt"), record.bytes) << "b.bin was written from b.png";
}

// Editors drop a picture's notes: the folder's record says how it was written, so it comes back
// with no option whatever kind of PNG the editor saved, -i included. Without the record, it is
// refused with what to give.
TEST_F(Conversion, TheRecordStandsInForDroppedNotes)
{
    writeBytes("cgram.bin", cgramDump());
    const Bytes graphics = randomBytes(1000, 8);
    writeBytes("g.bin", graphics);
    ASSERT_EQ(convert({"-b", "2", "-l", "8", "-p", "cgram.bin", "-r", "5", "g.bin"}).status, 0);
    const PngImage picture = readImage("g.png");
    ASSERT_EQ(picture.width, 64u);
    PngImage bare = picture;
    bare.texts.clear();
    const PngImage reversed = withPaletteReversed(bare);
    const PngImage trimmed = withPaletteTrimmed(bare);
    PngImage wider = bare;  // one tile column more, the tiles re-flowed
    wider.width = 72;
    wider.height = (63 + 8) / 9 * 8;
    wider.pixels.assign(wider.width * wider.height, 0);
    struct Case {
        const char* what;
        std::function<void()> save;
        std::vector<std::string> options;
        std::string refusal;  // none: comes back exactly
    };
    const Case cases[] = {
        {"RGB", [&] { writeRgbCopy("g.png", bare); }, {}, ""},
        {"RGBA", [&] { writeRgbCopy("g.png", bare, std::vector<uint8_t>(bare.pixels.size(), 0xFF)); }, {}, ""},
        {"indexed at 8 bits", [&] { ASSERT_TRUE(writeIndexedPng("g.png", bare, 8)); }, {}, ""},
        {"indexed, palette reversed", [&] { ASSERT_TRUE(writeIndexedPng("g.png", reversed, 2)); }, {}, ""},
        {"indexed, palette reversed, with -i", [&] { ASSERT_TRUE(writeIndexedPng("g.png", reversed, 2)); }, {"-i"}, ""},
        {"indexed, palette trimmed", [&] { ASSERT_TRUE(writeIndexedPng("g.png", trimmed, 8)); }, {}, ""},
        {"a tile wider", [&] { ASSERT_TRUE(writeIndexedPng("g.png", wider, 8)); }, {},
         "a imagem tem 72x56; o arquivo pede 64x64 (8 tiles por linha)"},
        {"with -l not as recorded", [&] { ASSERT_TRUE(writeIndexedPng("g.png", bare, 8)); }, {"-l", "16"},
         "a imagem foi gravada com 8 tiles por linha, e -l pede 16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes("g.bin", Bytes(1000, 0x5A));  // so that a conversion shows
        c.save();
        std::vector<std::string> args = c.options;
        args.push_back("g.png");
        const Outcome run = convert(args);
        if (c.refusal.empty()) {
            EXPECT_EQ(run.output, kBanner + "Gravado: g.bin\n");
            EXPECT_EQ(readBytes("g.bin"), graphics);
        } else {
            EXPECT_EQ(run.output, kBanner + "Recusado: g.png: " + c.refusal + "\n");
            EXPECT_EQ(readBytes("g.bin"), Bytes(1000, 0x5A));
        }
    }

    // No record: the game's colours in another order are not taken for indices.
    fs::remove("registro.txt");
    for (const auto& save : {std::function<void()>([&] { writeRgbCopy("g.png", bare); }),
                             std::function<void()>([&] { ASSERT_TRUE(writeIndexedPng("g.png", reversed, 2)); })}) {
        writeBytes("g.bin", graphics);
        save();
        const Outcome run = convert({"g.png"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, kBanner + shown("Recusado: g.png: " + msg::kNeedsPalette.format(kRecordFileName)));
        EXPECT_EQ(run.output.find("-i"), std::string::npos);
        EXPECT_EQ(readBytes("g.bin"), graphics);
    }
}

// Erased pixels are colour 0, whatever colour an editor left in them.
TEST_F(Conversion, TransparentPixelsAreIndexZero)
{
    const Bytes graphics = randomBytes(512, 4);
    writeBytes("g.bin", graphics);
    ASSERT_EQ(convert({"g.bin"}).status, 0);
    const PngImage picture = readImage("g.png");
    std::vector<uint8_t> alpha(picture.pixels.size(), 0xFF);
    alpha[0] = 0;
    alpha[128 + 1] = 0;  // pixel (1,1)
    writeRgbCopy("erased.png", picture, alpha);  // erased in a colour of no entry: transparent is what counts
    writeBytes("erased.bin", graphics);
    const Outcome run = convert({"erased.png"});
    ASSERT_EQ(run.status, 0) << run.output;
    Bytes expected = graphics;
    setPixel(expected, 4, 0, 0, 0);
    setPixel(expected, 4, 1, 1, 0);
    EXPECT_EQ(readBytes("erased.bin"), expected);
}

// A picture of the wrong size, or depth, says what happened.
TEST_F(Conversion, WrongSizesSayWhatHappened)
{
    writeBytes("g.bin", randomBytes(4064, 3));
    ASSERT_EQ(convert({"g.bin"}).status, 0);
    const PngImage picture = readImage("g.png");
    auto scaled = [&](size_t factor) {
        PngImage image = picture;
        image.width *= factor;
        image.height *= factor;
        image.pixels.assign(image.width * image.height, 0);
        return image;
    };
    PngImage cropped = picture;
    cropped.height = 56;
    cropped.pixels.resize(128 * 56);
    // Tiles re-flowed to one more or one less a row, as 4064 bytes (127 tiles) fill them.
    auto widened = [&](int tiles) {
        PngImage image = picture;
        image.width = static_cast<size_t>(128 + 8 * tiles);
        image.height = (127 + image.width / 8 - 1) / (image.width / 8) * 8;
        image.pixels.assign(image.width * image.height, 0);
        return image;
    };
    // What an editor that drops the notes saves, of a picture that no record describes (no
    // record has sized.png).
    auto unnoted = [](PngImage image) {
        image.texts.clear();
        image.palette = greyRamp(16);
        return image;
    };
    struct Case {
        const char* what;
        PngImage image;
        std::vector<std::string> args;
        std::string reason;
    };
    const Case cases[] = {
        {"scaled 2x", scaled(2), {}, "a imagem tem 256x128; o arquivo pede 128x64 (16 tiles por linha, ampliada 2x)"},
        {"scaled 3x", scaled(3), {}, "a imagem tem 384x192; o arquivo pede 128x64 (16 tiles por linha, ampliada 3x)"},
        {"scaled 4x, the most named", scaled(4), {}, "a imagem tem 512x256; o arquivo pede 128x64 (16 tiles por linha, ampliada 4x)"},
        {"scaled 5x", scaled(5), {}, "a imagem tem 640x320; o arquivo pede 128x64 (16 tiles por linha)"},
        {"cropped", cropped, {}, "a imagem tem 128x56; o arquivo pede 128x64 (16 tiles por linha)"},
        {"a tile narrower", widened(-1), {}, "a imagem tem 120x72; o arquivo pede 128x64 (16 tiles por linha)"},
        {"a tile wider", widened(1), {}, "a imagem tem 136x64; o arquivo pede 128x64 (16 tiles por linha)"},
        {"a tile wider, and -l says so", widened(1), {"-l", "17"},
         "a imagem foi gravada com 16 tiles por linha, e -l pede 17"},
        {"read at another depth", picture, {"-b", "2"}, "a imagem foi gravada com 4 bits por pixel, e -b pede 2"},
        // Its length is then its whole tiles, 136 of them: 9 rows of 16.
        {"a tile wider, without notes", unnoted(widened(1)), {"-l", "16"},
         "a imagem tem 136x64; o arquivo pede 128x72 (16 tiles por linha)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeIndexedPng("sized.png", c.image, 4));
        std::vector<std::string> args = c.args;
        args.push_back("sized.png");
        const Outcome run = convert(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, kBanner + "Recusado: sized.png: " + c.reason + "\n");
        EXPECT_FALSE(fs::exists("sized.bin"));
    }
}

// A crop saved without notes (as GIMP or Pillow save one), narrower than a tile scaled up, for a
// .bin of another size: refused with the sizes, as any other size; and a record whose values are
// out of range is a damaged record, said once, never trusted.
TEST_F(Conversion, NarrowCropsAndRecordsOutOfRangeAreRefusedNotTrusted)
{
    writeBytes("crop.bin", randomBytes(4064, 3));
    struct Case {
        size_t width;
        std::string reason;
    };
    for (const Case& c : {Case{8, "a imagem tem 8x16; o arquivo pede 8x1016"}, Case{16, "a imagem tem 16x16; o arquivo pede 16x512"},
                          Case{24, "a imagem tem 24x16; o arquivo pede 24x344"}}) {
        SCOPED_TRACE(c.width);
        PngImage image;
        image.width = c.width;
        image.height = 16;
        image.indexed = true;
        image.pixels.assign(image.width * image.height, 0);
        image.palette = greyRamp(16);
        ASSERT_TRUE(writeIndexedPng("crop.png", image, 4));
        const Outcome run = convert({"crop.png"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, kBanner + "Recusado: crop.png: " + c.reason + "\n");
    }
    ASSERT_EQ(convert({"-f", "crop.bin"}).status, 0);
    writeText("registro.txt", "mmx2gfx registro 1\nimagem crop.png crop.bin 4 2305843009213693952 1:00000001 1:00000001 000000\n");
    const Outcome damaged = convert({"crop.png"});
    EXPECT_NE(damaged.output.find("registro.txt est\xe1 danificado; foi ignorado."), std::string::npos) << damaged.output;
    EXPECT_EQ(damaged.status, 0) << damaged.output;
}

// -x writes over a palette only: a file there that is none is refused as the gallery is, so a
// link to the ROM from the folder above the project, where no log.txt or record is read, is safe.
TEST_F(Conversion, APaletteIsWrittenOverOnlyAPalette)
{
    fs::create_directories("projeto");
    writeBytes("projeto/rom.smc", Bytes(4096, 7));
    writeText("notes.gpl", "my notes\n");
    std::vector<std::pair<std::string, std::string>> cases = {{"notes.gpl", "notes.gpl"}};
#ifndef _WIN32  // a link as POSIX makes one
    fs::create_symlink("projeto/rom.smc", "jogo.gpl");
    cases.emplace_back("jogo.gpl", "jogo.gpl");
#endif
    for (const auto& [file, named] : cases) {
        SCOPED_TRACE(file);
        const Outcome run = convert({"-x", file});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, kBanner + shown("Recusado: " + named + ": " + msg::kNotAPalette.format(named)));
    }
    EXPECT_EQ(readBytes("projeto/rom.smc"), Bytes(4096, 7));
    EXPECT_EQ(readText("notes.gpl"), "my notes\n");
    // A palette -x wrote is written again.
    ASSERT_EQ(convert({"-x", "cores.gpl"}).status, 0);
    const Outcome again = convert({"-b", "2", "-x", "cores.gpl"});
    EXPECT_EQ(again.status, 0) << again.output;
}

// Whatever conversor writes, it reads back: a 64 KiB file at 2bpp one tile wide is a picture
// 8 pixels by 32768.
TEST_F(Conversion, EveryPictureWrittenReadsBack)
{
    struct Case {
        const char* depth;
        const char* perRow;
        size_t length;
    };
    for (const Case& c : {Case{"2", "1", 65536}, Case{"8", "1024", 65536}, Case{"4", "1", 65535}}) {
        SCOPED_TRACE(testing::Message() << c.depth << "bpp, " << c.perRow << " a row, " << c.length);
        const Bytes graphics = randomBytes(c.length, 6);
        writeBytes("g.bin", graphics);
        fs::remove("g.png");
        ASSERT_EQ(convert({"-b", c.depth, "-l", c.perRow, "g.bin"}).status, 0);
        fs::remove("g.bin");
        const Outcome back = convert({"g.png"});
        ASSERT_EQ(back.status, 0) << back.output;
        EXPECT_EQ(readBytes("g.bin"), graphics);
    }
    // One it could not read back it does not write: 128 KiB and a tile at 2bpp, one tile wide,
    // is 65544 pixels high.
    writeBytes("big.bin", randomBytes(0x20000 + 16, 6));
    const Outcome tall = convert({"-b", "2", "-l", "1", "big.bin"});
    EXPECT_EQ(tall.status, 1);
    EXPECT_EQ(tall.output, kBanner + "Recusado: big.bin: imagem grande demais (8x65544)\n");
    EXPECT_FALSE(fs::exists("big.png"));
}

// What ImageMagick does to a picture when it opens and saves it, saves it in true colour, strips
// its notes (reordering its palette) or draws a pixel: each comes back as exactly the file
// it stands for, over the .bin it replaces.
#ifndef _WIN32  // the host's image editors: run by the host's builds, not under Wine
TEST_F(Conversion, ImageMagicksSavesComeBackExactly)
{
    if (!fs::exists("/usr/bin/convert") || std::system("convert -version >/dev/null 2>&1") != 0) MISSING_TOOL("ImageMagick");
    const std::vector<Rgb> row = rowWithRepeats();
    writeJasc("game.pal", row);
    const Bytes graphics = randomBytes(4064, 12);
    Bytes drawn = graphics;
    setPixel(drawn, 4, 3, 2, 5);
    const Rgb ink = row[5];
    struct Case {
        const char* what;
        bool gamePalette;
        std::string editor;  // from g.png to edited.png
        const Bytes& expected;
    };
    const std::string fill = "-fill 'rgb(" + std::to_string(ink[0]) + "," + std::to_string(ink[1]) + "," +
                             std::to_string(ink[2]) + ")' -draw 'point 3,2'";
    // Colour 7 of the grey ramp erased (a tRNS entry of 0, or alpha 0): those pixels are colour 0.
    PixelSheet sheet = tilesToSheet(graphics, 4, 16);
    for (uint8_t& index : sheet.indices)
        if (index == 7) index = 0;
    const Bytes erased = sheetToTiles(sheet, 4, graphics.size());
    auto makeTransparent = [](const Rgb& colour) {
        return "-transparent 'rgb(" + std::to_string(colour[0]) + "," + std::to_string(colour[1]) + "," +
               std::to_string(colour[2]) + ")'";
    };
    const std::string transparent = makeTransparent(greyRamp(16)[7]);
    const Case cases[] = {
        {"opened and saved", true, "convert g.png edited.png", graphics},
        {"a colour made transparent", false, "convert g.png " + transparent + " edited.png", erased},
        {"a colour made transparent, in true colour", false, "convert g.png " + transparent + " PNG32:edited.png", erased},
        {"a palette entry made transparent (tRNS)", true, "convert g.png " + makeTransparent(row[7]) + " edited.png", erased},
        {"saved in true colour", true, "convert g.png -type TrueColor PNG24:edited.png", graphics},
        {"stripped of its notes", true, "convert g.png -strip edited.png", graphics},
        {"stripped, in the grey ramp", false, "convert g.png -strip edited.png", graphics},
        {"a pixel drawn", true, "convert g.png " + fill + " edited.png", drawn},
        {"a pixel drawn and saved in true colour", true, "convert g.png " + fill + " -type TrueColor PNG24:edited.png", drawn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes("g.bin", graphics);
        fs::remove("g.png");
        ASSERT_EQ(convert(c.gamePalette ? std::vector<std::string>{"-p", "game.pal", "g.bin"}
                                        : std::vector<std::string>{"g.bin"}).status, 0);
        fs::remove("edited.png");
        ASSERT_EQ(std::system((c.editor + " 2>/dev/null").c_str()), 0);
        writeBytes("edited.bin", graphics);
        const Outcome run = convert(c.gamePalette ? std::vector<std::string>{"-p", "game.pal", "edited.png"}
                                                  : std::vector<std::string>{"edited.png"});
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(readBytes("edited.bin"), c.expected);
    }
}
#endif

namespace {

// Whether a command of the host's runs, its output dropped.
bool hostRuns(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// The image editors of the host's that the tests save pictures with, each there or not.
struct HostEditors {
    bool imageMagick = fs::exists("/usr/bin/convert") && hostRuns("convert -version");
    bool pillow = hostRuns("/usr/bin/python3 -c 'import PIL'");
    bool gimp = hostRuns("gimp --version");

    std::array<std::pair<bool, const char*>, 3> named() const
    {
        return {{{imageMagick, "ImageMagick"}, {pillow, "Pillow"}, {gimp, "GIMP"}}};
    }
};

}  // namespace

// The ways ImageMagick, Pillow and GIMP save a picture (opened and saved, notes stripped, true
// colour with or without alpha, the palette rebuilt) and a pixel each draws in the outline
// entry over a transparent pixel of the same game colour: each comes back with no option, over
// a .bin that holds nothing of it, exactly as the file it stands for.
#ifndef _WIN32  // the host's image editors: run by the host's builds, not under Wine
TEST_F(Conversion, RealEditorsSavesComeBackWithNoOption)
{
    const HostEditors editors;
    const bool imageMagick = editors.imageMagick, pillow = editors.pillow, gimp = editors.gimp;
    for (const auto& [here, editor] : editors.named())
        if (!here && toolsRequired()) MISSING_TOOL(editor);
    if (!imageMagick && !pillow && !gimp) MISSING_TOOL("an image editor (ImageMagick, Pillow or GIMP)");
    const std::vector<Rgb> row = rowWithRepeats();
    writeJasc("game.pal", row);
    const Bytes graphics = randomBytes(4064, 12);
    writeBytes("g.bin", graphics);
    ASSERT_EQ(convert({"-p", "game.pal", "g.bin"}).status, 0);
    fs::copy_file("g.png", "orig.png");
    const Bytes record = readBytes("registro.txt");
    const PngImage picture = readImage("g.png");
    // A transparent pixel (entry 0) of the first tile, drawn in the outline's entry 1.
    unsigned x = 0, y = 0;
    while (indexAt(graphics, x, y) != 0) {
        if (++x == 8) x = 0, ++y;
        ASSERT_LT(y, 8u);
    }
    Bytes drawn = graphics;
    setPixel(drawn, 4, x, y, 1);
    const Rgb& outline = picture.palette[1];
    const std::string at = std::to_string(x) + "," + std::to_string(y);
    const std::string ink = "rgb(" + std::to_string(outline[0]) + "," + std::to_string(outline[1]) + "," +
                            std::to_string(outline[2]) + ")";

    if (pillow) {
        writeText("save.py", "from PIL import Image\n"
                             "adaptive = Image.Palette.ADAPTIVE if hasattr(Image, 'Palette') else Image.ADAPTIVE\n"
                             "im = Image.open('orig.png')\n"
                             "im.save('pil1.png')\n"
                             "im.save('pil2.png', optimize=True)\n"
                             "im.convert('RGB').save('pil3.png')\n"
                             "im.convert('RGBA').save('pil4.png')\n"
                             "im.convert('RGB').convert('P', palette=adaptive, colors=16).save('pil5.png')\n"
                             "d = im.copy()\n"
                             "d.putpixel((" + at + "), 1)\n"
                             "d.save('pil6.png')\n");
        ASSERT_TRUE(hostRuns("/usr/bin/python3 save.py"));
    }
    if (gimp) {
        auto save = [](const char* name) {
            return std::string("(file-png-save2 RUN-NONINTERACTIVE image (car (gimp-image-get-active-layer image)) \"") + name +
                   "\" \"" + name + "\" 0 9 0 0 0 0 0 0 0)";
        };
        const std::string script =
            "(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE \"orig.png\" \"orig.png\")))) " + save("gimp1.png") +
            " (gimp-image-convert-rgb image) " + save("gimp2.png") +
            " (gimp-layer-add-alpha (car (gimp-image-get-active-layer image))) " + save("gimp3.png") +
            " (gimp-drawable-set-pixel (car (gimp-image-get-active-layer image)) " + std::to_string(x) + " " +
            std::to_string(y) + " 4 #(" + std::to_string(outline[0]) + " " + std::to_string(outline[1]) + " " +
            std::to_string(outline[2]) + " 255)) " + save("gimp4.png") + " (gimp-quit 0))";
        writeText("save.scm", script);
        ASSERT_TRUE(hostRuns("gimp -i -n -d -f -b \"$(cat save.scm)\""));
    }
    struct Case {
        const char* way;
        bool available;
        std::string command;  // empty: the picture is already saved
        const char* saved;
        const Bytes& expected;
    };
    const Case cases[] = {
        {"ImageMagick: opened and saved", imageMagick, "convert orig.png im.png", "im.png", graphics},
        {"ImageMagick: -strip", imageMagick, "convert orig.png -strip im.png", "im.png", graphics},
        {"ImageMagick: PNG24", imageMagick, "convert orig.png PNG24:im.png", "im.png", graphics},
        {"ImageMagick: PNG32", imageMagick, "convert orig.png PNG32:im.png", "im.png", graphics},
        {"ImageMagick: PNG8", imageMagick, "convert orig.png PNG8:im.png", "im.png", graphics},
        {"ImageMagick: a pixel drawn, -strip", imageMagick,
         "convert orig.png -fill '" + ink + "' -draw 'point " + at + "' -strip im.png", "im.png", drawn},
        {"Pillow: opened and saved", pillow, "", "pil1.png", graphics},
        {"Pillow: optimize", pillow, "", "pil2.png", graphics},
        {"Pillow: RGB", pillow, "", "pil3.png", graphics},
        {"Pillow: RGBA", pillow, "", "pil4.png", graphics},
        {"Pillow: an adaptive palette", pillow, "", "pil5.png", graphics},
        {"Pillow: a pixel drawn", pillow, "", "pil6.png", drawn},
        {"GIMP: exported", gimp, "", "gimp1.png", graphics},
        {"GIMP: RGB", gimp, "", "gimp2.png", graphics},
        {"GIMP: RGB with alpha", gimp, "", "gimp3.png", graphics},
        {"GIMP: RGB with alpha, a pixel drawn", gimp, "", "gimp4.png", drawn},
    };
    for (const Case& c : cases) {
        if (!c.available) continue;
        SCOPED_TRACE(c.way);
        if (!c.command.empty()) {
            ASSERT_TRUE(hostRuns(c.command));
        }
        fs::copy_file(c.saved, "g.png", fs::copy_options::overwrite_existing);
        writeBytes("g.bin", Bytes(graphics.size(), 0));
        writeBytes("registro.txt", record);
        const Outcome run = convert({"g.png"});
        EXPECT_EQ(run.output, kBanner + "Gravado: g.bin\n");
        EXPECT_EQ(readBytes("g.bin"), c.expected);
    }
}
#endif

// Editors that rebuild or reduce the palette merge twins (entries of one game colour told apart
// in their low bits); with the picture's own graphics file beside it, the file decides among
// them, so after one pixel drawn every untouched pixel keeps its entry, however the editor
// saved: ImageMagick's -type Palette and -colors 16, Pillow's adaptive palette, GIMP's "Indexed"
// with the palette -x writes. Text drawn antialiased in the palette's colours comes back with
// -m, and no pixel outside its strokes changes.
#ifndef _WIN32  // the host's image editors: run by the host's builds, not under Wine
TEST_F(Conversion, TwinsNeverMoveAnUntouchedPixel)
{
    for (const auto& [here, editor] : HostEditors().named())
        if (!here) MISSING_TOOL(editor);
    const std::vector<Rgb> row = rowWithRepeats();
    writeJasc("game.pal", row);
    const Bytes graphics = randomBytes(4064, 21);
    writeBytes("g.bin", graphics);
    ASSERT_EQ(convert({"-p", "game.pal", "g.bin"}).status, 0);
    ASSERT_EQ(convert({"-p", "game.pal", "-x", "game.gpl"}).status, 0);
    fs::copy_file("g.png", "orig.png");
    const Bytes record = readBytes("registro.txt");
    const PngImage picture = readImage("g.png");
    // One pixel of the first row drawn in entry 5, a colour no other entry has.
    unsigned x = 0;
    while (indexAt(graphics, x, 0) == 5) ++x;
    Bytes drawn = graphics;
    setPixel(drawn, 4, x, 0, 5);
    const Rgb& ink = picture.palette[5];
    const std::string rgb = std::to_string(ink[0]) + "," + std::to_string(ink[1]) + "," + std::to_string(ink[2]);
    const std::string point = "-fill 'rgb(" + rgb + ")' -draw 'point " + std::to_string(x) + ",0'";
    ASSERT_TRUE(hostRuns("convert orig.png " + point + " -type Palette im1.png"));
    ASSERT_TRUE(hostRuns("convert orig.png " + point + " -colors 16 im2.png"));
    writeText("save.py", "from PIL import Image\n"
                         "adaptive = Image.Palette.ADAPTIVE if hasattr(Image, 'Palette') else Image.ADAPTIVE\n"
                         "im = Image.open('orig.png').convert('RGB')\n"
                         "im.putpixel((" + std::to_string(x) + ", 0), (" + rgb + "))\n"
                         "im.convert('P', palette=adaptive, colors=16).save('pil.png')\n");
    ASSERT_TRUE(hostRuns("/usr/bin/python3 save.py"));
    // GIMP's custom palette: the colours of the palette -x wrote, entry by entry.
    const Result<std::vector<Rgb>> exported = loadPalette("game.gpl");
    ASSERT_TRUE(exported.ok());
    ASSERT_EQ(*exported, picture.palette);
    std::string entries;
    for (const Rgb& c : *exported)
        entries += " (gimp-palette-add-entry palette \"\" '(" + std::to_string(c[0]) + " " + std::to_string(c[1]) + " " +
                   std::to_string(c[2]) + "))";
    writeText("save.scm",
              "(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE \"orig.png\" \"orig.png\"))) (palette (car (gimp-palette-new "
              "\"jogo\")))) (gimp-image-convert-rgb image)" + entries +
              " (gimp-drawable-set-pixel (car (gimp-image-get-active-layer image)) " + std::to_string(x) + " 0 3 #(" +
              std::to_string(ink[0]) + " " + std::to_string(ink[1]) + " " + std::to_string(ink[2]) + "))"
              " (gimp-image-convert-indexed image CONVERT-DITHER-NONE CONVERT-PALETTE-CUSTOM 0 FALSE FALSE palette)"
              " (file-png-save2 RUN-NONINTERACTIVE image (car (gimp-image-get-active-layer image)) \"gimp.png\" \"gimp.png\" 0 9 0 0 0 0 0 0 0)"
              " (gimp-quit 0))");
    ASSERT_TRUE(hostRuns("gimp -i -n -d -f -b \"$(cat save.scm)\""));
    for (const char* saved : {"im1.png", "im2.png", "pil.png", "gimp.png"}) {
        SCOPED_TRACE(saved);
        fs::copy_file(saved, "g.png", fs::copy_options::overwrite_existing);
        writeBytes("g.bin", graphics);
        writeBytes("registro.txt", record);
        const Outcome run = convert({"g.png"});
        EXPECT_EQ(run.status, 0) << run.output;
        size_t moved = 0;
        const Bytes back = readBytes("g.bin");
        for (unsigned py = 0; py < 256; ++py)
            for (unsigned px = 0; px < 128; ++px)
                if (py * 128 + px < 4064 * 2 && indexAt(back, px, py) != indexAt(drawn, px, py)) ++moved;
        EXPECT_EQ(moved, 0u) << "pixels that changed entry";
    }

    // Antialiased text in the palette's white: the strokes come back with -m, nothing else moves.
    ASSERT_TRUE(hostRuns("convert orig.png -fill 'rgb(" + std::to_string(picture.palette[10][0]) + "," +
                         std::to_string(picture.palette[10][1]) + "," + std::to_string(picture.palette[10][2]) +
                         ")' -pointsize 14 -draw \"text 4,20 'Ab'\" text.png"));
    const PngImage text = readImage("text.png");
    fs::copy_file("text.png", "g.png", fs::copy_options::overwrite_existing);
    writeBytes("g.bin", graphics);
    writeBytes("registro.txt", record);
    const Outcome refused = convert({"g.png"});
    EXPECT_EQ(refused.status, 1) << "antialiased pixels are off the palette";
    writeBytes("g.bin", graphics);
    writeBytes("registro.txt", record);
    const Outcome approximated = convert({"-m", "g.png"});
    EXPECT_EQ(approximated.status, 0) << approximated.output;
    const Bytes back = readBytes("g.bin");
    size_t strokes = 0, moved = 0;
    for (size_t py = 0; py < picture.height; ++py)
        for (size_t px = 0; px < picture.width; ++px) {
            const size_t i = py * picture.width + px;
            const bool touched = (text.indexed ? text.palette[text.pixels[i]] : Rgb{text.pixels[3 * i], text.pixels[3 * i + 1],
                                                                                    text.pixels[3 * i + 2]}) !=
                                 picture.palette[picture.pixels[i]];
            strokes += touched;
            if (!touched && indexAt(back, px, py) != indexAt(graphics, px, py)) ++moved;
        }
    EXPECT_GT(strokes, 0u);
    EXPECT_EQ(moved, 0u) << "untouched pixels that changed entry";
}
#endif
