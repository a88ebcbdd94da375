/*
 * Checks `Rom` from address arithmetic up to file loading, then the two checksum functions and
 * `readRomImage`. The conversion and cursor tests set `Rom` fields directly and need no file. The
 * loading tests build an image in memory, write it under a relative name and load it back, mostly
 * through `imageWithMarks` and `loaded`; the title and checksum found afterwards show which header
 * position was used. Expected sums come from tables of repeated pieces, and expected CRCs from
 * zlib.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>

#include <zlib.h>

#include "checksum.h"
#include "rom.h"
#include "support/workspace.h"
#include "rom_builder.h"

namespace {

constexpr size_t kOneMiB = 0x100000;

// A ROM image of `size` bytes (plus a copier header of `extra` bytes) with map-mode bytes
// planted at the two header positions; 0 leaves a position unmarked.
Bytes imageWithMarks(size_t size, size_t extra, uint8_t loRomMark, uint8_t hiRomMark)
{
    // The ROM is filled first and the copier header put in front afterwards, so both header
    // offsets count from the start of the ROM whatever `extra` is. The checksums differ, 0x1111
    // against 0x2222, so a test can tell which of two planted headers was read. `size` must reach
    // past each header that is marked.
    Bytes rom(size, 0);
    if (loRomMark) writeInternalHeader(rom, "LOROM TITLE", loRomMark, kLoRomHeaderOffset, 0x1111);
    if (hiRomMark) writeInternalHeader(rom, "HIROM TITLE", hiRomMark, kHiRomHeaderOffset, 0x2222);
    Bytes image(extra, 0);
    image.insert(image.end(), rom.begin(), rom.end());
    return image;
}

// Writes the image to disk and loads it into a fresh `Rom`. The expected 0 means only that the
// file was read: `load` also returns it when no header is found, and reports that in the text
// passed back through `output`. `EXPECT_EQ` is needed here because gtest's `ASSERT_` macros cannot
// be used in a function that returns a value.
Rom loaded(const Bytes& image, std::string* output = nullptr)
{
    writeBytes("rom.smc", image);
    Rom rom;
    rom.setPath("rom.smc");
    std::ostringstream out;
    EXPECT_EQ(rom.load(out), 0);
    if (output) *output = out.str();
    return rom;
}

}  // namespace

TEST(Conversions, LoRomAndHiRom)
{
    struct Case {
        uint32_t (*convert)(uint32_t);
        uint32_t in, out;
    };
    // LoROM banks hold 0x8000 bytes. 0x86FA01 drops the top bit of the bank, leaving 6, and 6 *
    // 0x8000 + 0x7A01 = 0x37A01. The top bit of the bank and bit 15 of the address do not matter
    // on the way in, so three inputs share that result; on the way back both are set.
    const Case cases[] = {
        {loRomToPc, 0x86FA01, 0x37A01}, {loRomToPc, 0x06FA01, 0x37A01}, {loRomToPc, 0x867A01, 0x37A01},
        {loRomToPc, 0x9A8000, 0xD0000}, {pcToLoRom, 0x37A01, 0x86FA01}, {pcToLoRom, 0, 0x808000},
        {pcToLoRom, 0x7FFF, 0x80FFFF},  {pcToLoRom, 0x8000, 0x818000},  {pcToLoRom, 0xD0000, 0x9A8000},
        {pcToLoRom, 0x400000, 0x808000},  // offsets wrap at 4 MiB
    };
    for (const Case& c : cases) EXPECT_EQ(c.convert(c.in), c.out) << std::hex << c.in;
    Rom rom;
    EXPECT_EQ(rom.pcToHiRom(0x12345), 0xC12345u);
    // Only the low 22 bits count: 0x412345 is 4 MiB above 0x012345 and maps to the same address.
    EXPECT_EQ(rom.pcToHiRom(0x412345), 0xC12345u);
}

TEST(Cursor, SeekInEveryMode)
{
    struct Case {
        bool header;
        uint32_t address;
        AddressMode mode;
        uint32_t cursor;
    };
    // A copier header moves the result by 0x200, as in 0x37A01 + 0x200 = 0x37C01. HiROM keeps the
    // low 22 bits, so 0xC12345 and 0x812345 meet at 0x12345. Mode 6 gives the HiROM result too,
    // while modes 0 and 8 ignore the address and go to the start of the ROM, just past any copier
    // header.
    const Case cases[] = {
        {false, 0x86FA01, ADDR_LOROM, 0x37A01}, {true, 0x86FA01, ADDR_LOROM, 0x37C01},
        {true, 0x100, ADDR_PC, 0x300},          {false, 0xC12345, ADDR_HIROM, 0x12345},
        {false, 0x812345, ADDR_HIROM, 0x12345}, {false, 0xFFFFFF, ADDR_HIROM, 0x3FFFFF},
        {false, 0x100, 3, 0x100},               {false, 0xC12345, 6, 0x12345},
        {false, 0x1234, 0, 0},                  {true, 0x1234, 0, 0x200},
        {true, 0x1234, 8, 0x200},
    };
    for (const Case& c : cases) {
        // The image stays empty, so these cases also show that `seek` does not limit the cursor to
        // the bytes loaded.
        Rom rom;
        rom.hasCopierHeader = c.header;
        rom.seek(c.address, c.mode);
        EXPECT_EQ(rom.cursor, c.cursor) << std::hex << c.address << " mode " << c.mode;
    }
}

TEST(Cursor, TellReportsEachModeAndSeekTurnsItBack)
{
    Rom rom;
    rom.hasCopierHeader = true;
    // 0x8100 less the 0x200 copier header is ROM offset 0x7F00, from which the answers below are
    // derived. For LoROM that is bank 0x80 with bit 15 set, 0x80FF00.
    rom.cursor = 0x8100;
    EXPECT_EQ(rom.tell(ADDR_PC), 0x7F00u);
    EXPECT_EQ(rom.tell(ADDR_LOROM), 0x80FF00u);
    EXPECT_EQ(rom.tell(ADDR_HIROM), 0x807F00u);
    EXPECT_EQ(rom.tell(0), 0u);
    // The offsets sit on the edges of the mapping: the first and last byte of a 32 KiB bank, the
    // start of the next, one in the middle, and the last byte below 4 MiB. Beyond that the mapped
    // addresses wrap, and the round trip could not hold.
    for (const uint32_t offset : {0u, 0x7FFFu, 0x8000u, 0x37A01u, 0x3FFFFFu}) {
        for (const AddressMode mode : {ADDR_PC, ADDR_HIROM, ADDR_LOROM}) {
            rom.cursor = offset + 512;
            const uint32_t address = rom.tell(mode);
            rom.seek(address, mode);
            EXPECT_EQ(rom.cursor, offset + 512) << std::hex << offset << " mode " << mode;
        }
    }
}

TEST(Cursor, LittleEndianReadsAdvanceAndStayInsideTheImage)
{
    Rom rom;
    rom.image = hexBytes("34 12 01 FA 86 AA");
    EXPECT_EQ(rom.readWord(), 0x1234u);
    EXPECT_EQ(rom.cursor, 2u);
    EXPECT_EQ(rom.readLong(), 0x86FA01u);
    EXPECT_EQ(rom.cursor, 5u);
    EXPECT_EQ(rom.bytesLeft(), 1u);
    // Only AA is left, so it becomes the low byte and the absent high byte counts as 0.
    // `bytesLeft` must then be 0 and not wrap round.
    EXPECT_EQ(rom.readWord(), 0x00AAu) << "a byte past the end reads as 0";
    EXPECT_EQ(rom.bytesLeft(), 0u);
    EXPECT_EQ(rom.readByte(), 0u);
}

class RomLoading : public Workspace {};

TEST_F(RomLoading, CopierHeaderFollowsTheFileSize)
{
    struct Case {
        size_t size;
        bool header;
    };
    // A copier header is taken to be 512 bytes even when the excess is not, as with 1 MiB + 100.
    // 0x180000 shows that a size need not be a power of two to count as headerless.
    const Case cases[] = {{kOneMiB, false}, {kOneMiB + 512, true}, {kOneMiB + 100, true}, {0x180000, false}};
    for (const Case& c : cases) {
        const size_t extra = c.header ? 512 : 0;
        const Rom rom = loaded(imageWithMarks(c.size - extra, extra, 0x20, 0));
        EXPECT_EQ(rom.hasCopierHeader, c.header) << c.size;
        EXPECT_EQ(rom.cursor, c.header ? 512u : 0u);
        // `fileSize` counts the whole file, copier header included.
        EXPECT_EQ(rom.fileSize, static_cast<int32_t>(c.size));
        EXPECT_STREQ(rom.title, "LOROM TITLE          ") << "header found past the copier header";
    }
}

TEST_F(RomLoading, HeaderPositionByMapMode)
{
    struct Case {
        uint8_t loRomMark, hiRomMark;
        const char* title;  // nullptr: no header found
        uint8_t mapMode;
    };
    // 0x20 and 0x30 are accepted at the LoROM position, 0x21 and 0x31 at the HiROM one. With a
    // valid mark at both, LoROM wins; with the marks swapped, neither is accepted.
    const Case cases[] = {
        {0x20, 0, "LOROM TITLE          ", 0x20}, {0x30, 0, "LOROM TITLE          ", 0x30},
        {0x21, 0x31, "HIROM TITLE          ", 0x31},  // 0x21 does not mark the LoROM position
        {0, 0x21, "HIROM TITLE          ", 0x21},   {0x20, 0x21, "LOROM TITLE          ", 0x20},
        {0x21, 0x20, nullptr, 0},                   {0, 0, nullptr, 0},
    };
    for (const Case& c : cases) {
        for (const size_t extra : {size_t{0}, size_t{512}}) {
            std::string output;
            const Rom rom = loaded(imageWithMarks(kOneMiB, extra, c.loRomMark, c.hiRomMark), &output);
            // The unary plus turns the `uint8_t` marks into ints, which would otherwise print as
            // characters.
            SCOPED_TRACE(testing::Message() << std::hex << +c.loRomMark << " " << +c.hiRomMark << " " << extra);
            if (c.title == nullptr) {
                // \xe1 is a single byte, so the message is compared in a one-byte encoding and not
                // as UTF-8. The escape ends there because `l` is not a hex digit.
                EXPECT_EQ(output, "Rom inv\xe1lida!\n");
                EXPECT_STREQ(rom.title, "");
                EXPECT_EQ(rom.checksum, 0u);
                EXPECT_EQ(rom.cursor, extra) << "the image stays loaded";
                continue;
            }
            EXPECT_EQ(output, "");
            EXPECT_STREQ(rom.title, c.title);
            EXPECT_EQ(rom.mapMode, c.mapMode);
            const uint32_t checksum = c.title[0] == 'L' ? 0x1111 : 0x2222;
            EXPECT_EQ(rom.checksum, checksum);
            EXPECT_EQ(rom.checksumComplement, checksum ^ 0xFFFF);
        }
    }
}

TEST_F(RomLoading, TitleOfTwentyOneCharactersIsTerminated)
{
    Bytes rom(0x8000, 0);
    writeInternalHeader(rom, "MEGAMAN X2           ", 0x20);
    rom[0x7FDB] = 0x07;
    const Rom loadedRom = loaded(rom);
    // The title fills all 21 bytes of its field. Comparing 22 takes in the literal's closing zero,
    // so the loader has to add a terminator of its own; the version byte planted at 0x7FDB must
    // not run into the title.
    EXPECT_EQ(std::memcmp(loadedRom.title, "MEGAMAN X2           ", 22), 0);
    EXPECT_EQ(loadedRom.version, 0x07);
}

TEST_F(RomLoading, ImagesTooSmallForAHeaderAreReadSafely)
{
    // Each image is filled with 0x20, which is a valid LoROM mark, so the refusal has to come from
    // the size and not from a wrong mark byte.
    for (const size_t size : {size_t{0}, size_t{100}, size_t{0x7FD6}, size_t{0x7FDF}}) {
        std::string output;
        const Rom rom = loaded(Bytes(size, 0x20), &output);
        EXPECT_EQ(output, "Rom inv\xe1lida!\n") << size;
        EXPECT_EQ(rom.image.size(), size);
    }
}

TEST_F(RomLoading, FailuresKeepTheObjectAsItWas)
{
    // A directory is tried as well as a missing file because on some systems it can be opened and
    // fails only when read. Both must end in the same message and return value.
    std::filesystem::create_directory("a-directory");
    for (const char* path : {"missing.smc", "a-directory"}) {
        Rom rom;
        rom.setPath(path);
        std::ostringstream out;
        EXPECT_EQ(rom.load(out), 1);
        EXPECT_EQ(out.str(), std::string("Erro ao abrir arquivo [") + path + "]\n");
        EXPECT_TRUE(rom.image.empty());
        EXPECT_EQ(rom.cursor, 0u);
        EXPECT_FALSE(rom.hasCopierHeader);
    }
}

TEST_F(RomLoading, ReloadingReplacesTheImageAndTheHeaderFlag)
{
    writeBytes("a.smc", imageWithMarks(kOneMiB, 512, 0x20, 0));
    writeBytes("b.smc", imageWithMarks(0x8000, 0, 0x20, 0));
    Rom rom;
    std::ostringstream out;
    rom.setPath("a.smc");
    ASSERT_EQ(rom.load(out), 0);
    EXPECT_TRUE(rom.hasCopierHeader);
    // The same object is reused on purpose: a flag left over from a.smc would put the cursor at
    // 512 instead of 0.
    rom.setPath("b.smc");
    ASSERT_EQ(rom.load(out), 0);
    EXPECT_FALSE(rom.hasCopierHeader);
    EXPECT_EQ(rom.image.size(), 0x8000u);
    EXPECT_EQ(rom.cursor, 0u);
}

TEST(Checksum, SizesThatAreNotPowersOfTwoRepeatTheirTail)
{
    constexpr size_t K = 1024;
    constexpr size_t M = 1024 * K;
    struct Piece {
        size_t offset, length, times;
    };
    struct Case {
        size_t size;
        std::vector<Piece> sum;  // the image as the console's sum sees it
    };
    // The tail repeats until the total is a power of two. For 3 MiB, the first 2 MiB count once
    // and the last 1 MiB twice, making 4 MiB. For 1.75 MiB, the 0.75 MiB tail is itself uneven, so
    // its last quarter counts twice: 1 + 0.5 + 2 * 0.25 = 2 MiB.
    const Case cases[] = {
        {M, {{0, M, 1}}},
        {2 * M, {{0, 2 * M, 1}}},
        {M + M / 2, {{0, M, 1}, {M, M / 2, 2}}},
        {M + M / 4, {{0, M, 1}, {M, M / 4, 4}}},
        {3 * M, {{0, 2 * M, 1}, {2 * M, M, 2}}},
        {M + M / 2 + M / 4, {{0, M, 1}, {M, M / 2, 1}, {M + M / 2, M / 4, 2}}},
    };
    std::mt19937 random(5);
    for (const Case& c : cases) {
        Bytes image(c.size);
        for (uint8_t& b : image) b = static_cast<uint8_t>(random());
        // At most 4 MiB of 0xFF bytes are summed, about 1.07 billion, which fits in 32 bits; the
        // comparison then keeps the low 16.
        uint32_t expected = 0;
        for (const Piece& piece : c.sum)
            for (size_t i = 0; i < piece.length; ++i) expected += image[piece.offset + i] * static_cast<uint32_t>(piece.times);
        EXPECT_EQ(romChecksum(image), static_cast<uint16_t>(expected)) << c.size;
    }
}

// Every length about the folded path's edges (its minimum, each 16-byte step, the tail the tables
// take) and every start within a 16-byte line give zlib's CRC-32, as do 1 MiB of random bytes.
TEST(Checksum, Crc32IsZlibsAtEveryLengthAndAlignment)
{
    std::mt19937 random(11);
    // The 64 spare bytes leave room for the 1 MiB run that starts at offset 3.
    Bytes bytes((1 << 20) + 64);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    // Called with a null buffer, zlib's `crc32` returns the starting value that the second call
    // continues from.
    auto zlibs = [](const uint8_t* data, size_t size) {
        return static_cast<uint32_t>(::crc32(::crc32(0, nullptr, 0), data, static_cast<uInt>(size)));
    };
    // Sixteen starts in a row meet every 16-byte alignment, wherever the vector's memory begins.
    // `ASSERT_EQ` stops at the first mismatch instead of reporting thousands.
    for (size_t start = 0; start < 16; ++start)
        for (size_t size = 0; size <= 4 * kFoldedCrcMinimum + 17; ++size)
            ASSERT_EQ(crc32Of({bytes.data() + start, size}), zlibs(bytes.data() + start, size)) << start << " " << size;
    EXPECT_EQ(crc32Of({bytes.data() + 3, 1 << 20}), zlibs(bytes.data() + 3, 1 << 20));
    // Zeros would leave a CRC register that started at 0 unchanged, so this input shows up a wrong
    // starting value that other data might blur.
    const Bytes zeros(4096, 0), ones(4096, 0xFF);
    EXPECT_EQ(crc32Of(zeros), zlibs(zeros.data(), zeros.size()));
    EXPECT_EQ(crc32Of(ones), zlibs(ones.data(), ones.size()));
}

// The loader the programs use says the reason and prints nothing: a file it cannot read, an
// image without a header (told by a flag, the fields zero), one over the size limit.
TEST_F(RomLoading, TheProgramsLoaderReturnsTheReason)
{
    const Result<LoadedRom> missing = readRomImage("missing.smc", 0x800000);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.failure().text(), "Erro ao abrir arquivo [missing.smc]");

    writeBytes("blank.smc", Bytes(0x8000 + 512, 0));
    const Result<LoadedRom> blank = readRomImage("blank.smc", 0x800000);
    // A missing header is not a failure here: the result is ok and the image usable, so callers
    // must look at `headerFound` before relying on the title or checksum.
    ASSERT_TRUE(blank.ok());
    EXPECT_FALSE(blank->headerFound);
    EXPECT_TRUE(blank->rom.hasCopierHeader);
    EXPECT_EQ(blank->rom.cursor, 512u);
    EXPECT_EQ(std::string(blank->rom.title), "");

    writeBytes("game.smc", imageWithMarks(0x10000, 0, 0x20, 0));
    const Result<LoadedRom> game = readRomImage("game.smc", 0x800000);
    ASSERT_TRUE(game.ok());
    EXPECT_TRUE(game->headerFound);
    EXPECT_EQ(std::string(game->rom.title), "LOROM TITLE          ");
    EXPECT_EQ(game->rom.checksum, 0x1111u);
    // The file holds 0x10000 bytes, one more than this limit.
    EXPECT_FALSE(readRomImage("game.smc", 0xFFFF).ok()) << "past the size limit";
}
