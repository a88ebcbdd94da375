// Writes a small seed corpus for each fuzz target: make_seeds DIRECTORY
#include <filesystem>
#include <string>
#include <vector>

#include "compress.h"
#include "palette.h"
#include "png_io.h"
#include "graphics_table.h"
#include "file_io.h"
#include "rom.h"
#include "rom_builder.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// Copies by the string's length, not up to a terminator, so the NUL that the script seeds put
// between table and script stays in the bytes.
Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

void seed(const fs::path& root, const char* target, int index, const Bytes& bytes)
{
    fs::create_directories(root / target);
    writeWholeFile(root / target / ("seed" + std::to_string(index)), bytes);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) return 1;
    const fs::path root = argv[1];
    const Bytes tiles = tileGraphics(3, 512);

    // The decoder's two targets take the same input: a declared size, then the block.
    Bytes block(maxBlockLength(tiles.size()));
    // The buffer starts at the longest a block can get and is cut to the length compressBlock
    // returns, so no unused tail reaches the seed.
    block.resize(compressBlock(tiles, block));
    // Low byte first: a size of 0x0204 would be stored as 04 02. The hand-written seeds below
    // declare 4 and 8 bytes in the same way.
    Bytes sized{static_cast<uint8_t>(tiles.size()), static_cast<uint8_t>(tiles.size() >> 8)};
    sized.insert(sized.end(), block.begin(), block.end());
    for (const char* target : {"decode", "decode_reference"}) {
        seed(root, target, 0, {0x04, 0x00, 0x40, 0x41, 0x0C, 0x01});
        seed(root, target, 1, {0x08, 0x00, 0x20, 0x61, 0x62, 0x18, 0x02});
        seed(root, target, 2, sized);
    }

    seed(root, "encode", 0, tiles);
    seed(root, "encode", 1, text("abcabcabcabc"));
    seed(root, "encode", 2, Bytes(200, 0));

    seed(root, "log", 0, text("rom.smc\n2\ngrafico_86fa01.bin 1a8000 0abc 0d0abc\ngrafico_86fa06.bin\n"));
    seed(root, "log", 1, text("my rom.smc\r\n1\r\ngrafico_86FA01.BIN\r\n"));
    seed(root, "record", 0, text("mmx2gfx registro 1\nlimpa 1572864:1a2b3c4d limpa.smc\nincerta\ncopia limpa.original.smc\n"
                                 "gravada 1572864:01020304\nextraido grafico_86fa01.bin 2048:deadbeef 2048:00000001\n"
                                 "imagem grafico_86fa01.png grafico_86fa01.bin 4 16 5120:12345678 2048:deadbeef 000000 ffffff\n"));

    seed(root, "patch", 0, text("\x10\x00source of sixteen bytes, then its edit"));
    seed(root, "patch", 1, Bytes(300, 0x45));
    // The script target splits its input at the first NUL: the table before it, the bytes to
    // decode after it. Both 41 42 and 43 spell AB, and 99 has no entry, so the decoded text has to
    // keep enough to encode back to the same bytes.
    seed(root, "script", 0, text(std::string("41=A\n42=B\n43=AB\n7B={\n*FE\n/FF\n") + '\0' + "\x41\x42\xFE\x43\xFF\x7B\x99\xFF"));
    // This table names no end code, and the target decodes only when there is one, so this seed
    // works the script reader instead.
    seed(root, "script", 1, text(std::string("41=A\n40=@\n") + '\0' +
                                 "# mmx2gfx roteiro 1\n# rom 10 0000abcd r.smc\n# tabela t.tbl\n# ponteiros 818000 2 16\n@818000\nA{99}\n@818002\n{}@x \n"));
    seed(root, "text", 0, text("41=A\n42=B\n40=@\n0001 Sword\r\n"));
    seed(root, "text", 1, text("20= \r\n1A3=x\n0100 the sword"));

    // A table of small blocks, and images with and without a valid header.
    const GameRom game = buildGameRom(4, 0x80000);
    const size_t table = loRomToPc(kTableAddress);
    Bytes entries(game.image.begin() + static_cast<long>(table), game.image.begin() + static_cast<long>(table) + 0x1000);
    seed(root, "extract", 0, entries);
    Bytes small(0x8000, 0);
    writeInternalHeader(small, kExpectedTitle, 0x20);
    seed(root, "rom", 0, small);
    seed(root, "rom", 1, Bytes(0x10200, 0x21));

    // An indexed image as the converter writes it, and a true-colour one.
    PngImage sheet;
    sheet.width = 16;
    sheet.height = 8;
    sheet.indexed = true;
    sheet.pixels.assign(128, 3);
    sheet.palette = greyRamp(16);
    sheet.texts["snes-bpp"] = "4";
    // Two 8x8 tiles at 4 bits per pixel take 64 bytes; 60 describes a file that ends inside its
    // second tile.
    sheet.texts["snes-length"] = "60";
    fs::create_directories(root / "png");
    writeIndexedPng(root / "png" / "seed0", sheet, 4);
    sheet.palette = greyRamp(256);
    writeIndexedPng(root / "png" / "seed1", sheet, 8);

    // A palette of each format the reader knows.
    seed(root, "palette", 0, text("JASC-PAL\r\n0100\r\n4\r\n0 0 0\r\n255 0 0\r\n0 255 0\r\n0 0 255\r\n"));
    seed(root, "palette", 1, text("\xEF\xBB\xBFGIMP Palette\nName: x\n#\n  0   0   0\tpreto\n255 255 255\tbranco\n"));
    Bytes riff = text("RIFF");
    // RIFF sizes are little-endian. 0x14 is 20, the count of bytes after it: 8 of "PAL data", 4 of
    // the data chunk's size and 8 of data, which are a version, a count of 1 and one colour.
    for (const uint8_t b : {0x14, 0, 0, 0}) riff.push_back(b);
    const Bytes riffRest = text("PAL data");
    riff.insert(riff.end(), riffRest.begin(), riffRest.end());
    for (const uint8_t b : {0x08, 0, 0, 0, 0, 3, 1, 0, 10, 20, 30, 0}) riff.push_back(b);
    seed(root, "palette", 2, riff);
    Bytes cgram;
    for (int i = 0; i < 32; ++i) cgram.push_back(static_cast<uint8_t>(i * 7));
    seed(root, "palette", 3, cgram);

    // Graphics files for the round trip: depth, tiles per row, then the file.
    Bytes file = {1, 15};
    // In the round-trip target the leading 1 selects 4 bits per pixel and 15 gives 1 + 15 = 16
    // tiles per row. These 100 bytes make three 32-byte tiles and 4 bytes over, so the odd length
    // has to survive as well.
    for (int i = 0; i < 100; ++i) file.push_back(static_cast<uint8_t>(i * 37));
    seed(root, "roundtrip", 0, file);
    // Zeros select 2 bits per pixel and one tile per row.
    file[0] = 0;
    file[1] = 0;
    seed(root, "roundtrip", 1, file);
    return 0;
}
