#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "compress.h"
#include "graphics_table.h"
#include "checksum.h"
#include "console.h"
#include "extraction_log.h"
#include "rom.h"
#include "support/workspace.h"
#include "rom_builder.h"

namespace fs = std::filesystem;

namespace {

const std::string kBanner = "Compressor v1.0\n";
const std::string kSuccess = "Arquivos comprimidos com sucesso!\n";

Bytes compress(const Bytes& input)
{
    Bytes output(maxBlockLength(input.size()));
    output.resize(compressBlock(input, output));
    return output;
}

uint32_t pointerAt(const Bytes& rom, size_t position)
{
    return rom[position] | rom[position + 1] << 8 | rom[position + 2] << 16;
}

class Insertion : public Workspace {
protected:
    void SetUp() override
    {
        Workspace::SetUp();
        game_ = buildGameRom(11);
        writeBytes("rom.smc", game_.image);
        ASSERT_EQ(extract({"-i", "rom.smc"}).status, 0);
    }

    // What a run must print and write for the listed entries, with a region at `base`.
    struct Expected {
        std::string output;
        std::vector<uint32_t> pointers;
        Bytes region;
    };
    Expected expected(uint32_t base, const std::vector<uint32_t>& indexes, bool header = false) const
    {
        Expected e{kBanner, {}, {}};
        for (const uint32_t index : indexes) {
            const Bytes block = compress(readBytes(graphicsPath(tableEntryAddress(index))));
            e.pointers.push_back(pcToLoRom(base + static_cast<uint32_t>(e.region.size())) - 0x800000);
            e.region.insert(e.region.end(), block.begin(), block.end());
            const auto posBuff = static_cast<uint32_t>(e.region.size());
            e.output += formatted("posBuff: %06x [%06x]\n", pcToLoRom(base + posBuff), posBuff);
        }
        if (header) e.output += "Rom com Header\n";
        e.output += kSuccess;
        return e;
    }

    static std::vector<uint32_t> allEntries()
    {
        std::vector<uint32_t> indexes(kTableEntries);
        for (uint32_t i = 0; i < kTableEntries; ++i) indexes[i] = i;
        return indexes;
    }

    void expectRom(const Expected& e, uint32_t base, size_t header = 0) const
    {
        const Bytes rom = readBytes("rom.smc");
        for (uint32_t i = 0; i < e.pointers.size(); ++i)
            EXPECT_EQ(pointerAt(rom, header + loRomToPc(tableEntryAddress(i))), e.pointers[i]) << i;
        ASSERT_GE(rom.size(), header + base + e.region.size());
        EXPECT_TRUE(std::equal(e.region.begin(), e.region.end(), rom.begin() + static_cast<long>(header + base)));
    }

    std::string logHead(int count) const { return "rom.smc\n" + std::to_string(count) + "\n"; }

    GameRom game_;
};

}  // namespace

TEST_F(Insertion, DefaultsPackEveryBlockFromD0000)
{
    const Bytes before = readBytes("rom.smc");
    const Outcome run = insert({});
    EXPECT_EQ(run.status, 0);
    const Expected e = expected(0xD0000, allEntries());
    EXPECT_EQ(run.output, e.output);
    expectRom(e, 0xD0000);
    const Bytes after = readBytes("rom.smc");
    EXPECT_EQ(Bytes(after.begin() + 0x37A01, after.begin() + 0x37A04), hexBytes("00 80 1A"));
    EXPECT_EQ(after.size(), before.size());
    // Only the pointers and the packed bytes changed; the declared sizes stay.
    for (size_t i = 0; i < after.size(); ++i) {
        const bool inRegion = i >= 0xD0000 && i < 0xD0000 + e.region.size();
        const bool inPointer = i >= 0x37A01 && i < 0x37D3A && (i - 0x37A01) % 5 < 3;
        if (!inRegion && !inPointer) {
            ASSERT_EQ(after[i], before[i]) << std::hex << i;
        }
    }
}

TEST_F(Insertion, RegionGivenOnTheCommandLine)
{
    struct Case {
        std::vector<std::string> args;
        uint32_t base;
        uint32_t firstPointer;
    };
    const Bytes original = readBytes("rom.smc");
    const Case cases[] = {
        {{"-p", "100000", "80000"}, 0x100000, 0x208000},
        {{"-p", "0xD0000", "0x6D800"}, 0xD0000, 0x1A8000},
        {{"-p", "1", "2", "-p", "0X120000", "0x6d800"}, 0x120000, 0x248000},  // the last one wins
        {{"-pxyz", "zz", "80000"}, 0xD0000, 0x1A8000},                           // no number keeps the default
    };
    for (const Case& c : cases) {
        writeBytes("rom.smc", original);
        const Outcome run = insert(c.args);
        EXPECT_EQ(run.status, 0) << c.args[1];
        const Expected e = expected(c.base, allEntries());
        EXPECT_EQ(run.output, e.output);
        expectRom(e, c.base);
        EXPECT_EQ(pointerAt(readBytes("rom.smc"), 0x37A01), c.firstPointer);
    }
}

TEST_F(Insertion, CopierHeaderMovesPointersAndRegionBy512)
{
    writeBytes("rom.smc", withCopierHeader(game_.image));
    const Outcome run = insert({});
    EXPECT_EQ(run.status, 0);
    const Expected e = expected(0xD0000, allEntries(), true);
    EXPECT_EQ(run.output, e.output);
    expectRom(e, 0xD0000, 512);
    EXPECT_EQ(pointerAt(readBytes("rom.smc"), 0x37C01), 0x1A8000u);
}

TEST_F(Insertion, LogVariantsThatReadTheSame)
{
    const std::string lines = "grafico_86fa01.bin 1a8000 0abc 0d0abc\r\n"
                              "  grafico_86FA06.bin\textra fields\r\n"
                              "grafico_86fa01.bin\r\n";  // the same entry again: packed twice, later wins
    fs::rename("rom.smc", "my rom.smc");
    const std::string upperCase = graphicsFilePath("grafico_86FA06.bin").string();
#ifndef _WIN32  // on Windows names that differ in case only are one file already
    fs::rename(graphicsPath(0x86fa06), upperCase);
#endif
    writeText("log.txt", "my rom.smc\r\n3\r\n" + lines);
    const Outcome run = insert({});
    EXPECT_EQ(run.status, 0);
#ifndef _WIN32
    fs::copy_file(upperCase, graphicsPath(0x86fa06));
#endif
    Expected e = expected(0xD0000, {0, 1, 0});
    EXPECT_EQ(run.output, e.output);
    const Bytes rom = readBytes("my rom.smc");
    EXPECT_EQ(pointerAt(rom, 0x37A01), e.pointers[2]);
    EXPECT_EQ(pointerAt(rom, 0x37A06), e.pointers[1]);
}

TEST_F(Insertion, NoEntriesWritesNothing)
{
    const Bytes before = readBytes("rom.smc");
    for (const char* count : {"0", "-3"}) {
        writeText("log.txt", std::string("rom.smc\n") + count + "\n");
        const Outcome run = insert({});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, kBanner + kSuccess);
        EXPECT_EQ(readBytes("rom.smc"), before);
    }
}

TEST_F(Insertion, RegionExactlyFullIsAcceptedOneByteLessIsNot)
{
    const Expected e = expected(0xD0000, allEntries());
    const Bytes before = readBytes("rom.smc");
    const std::string size = formatted("%x", static_cast<unsigned>(e.region.size()));
    const std::string smaller = formatted("%x", static_cast<unsigned>(e.region.size() - 1));

    Outcome run = insert({"-p", "d0000", smaller});
    EXPECT_EQ(run.status, 1);
    const std::string lastProgress = e.output.substr(0, e.output.rfind("posBuff"));
    EXPECT_EQ(run.output, lastProgress + "Compress\xe3o insuficiente.\n");
    EXPECT_EQ(readBytes("rom.smc"), before);

    run = insert({"-p", "d0000", size});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, e.output);
}

TEST_F(Insertion, EditCycleGivesTheEditedFilesBack)
{
    Bytes edited = readBytes(graphicsPath(0x86fa06));
    for (size_t i = 0; i < edited.size(); i += 3) edited[i] ^= 0xA5;
    writeBytes(graphicsPath(0x86fa06), edited);
    writeBytes(graphicsPath(0x86fd35), Bytes(readBytes(graphicsPath(0x86fd35)).size(), 0));
    std::vector<Bytes> files;
    for (uint32_t i = 0; i < kTableEntries; ++i) files.push_back(readBytes(graphicsPath(tableEntryAddress(i))));

    ASSERT_EQ(insert({}).status, 0);
    fs::remove_all("arquivos");
    ASSERT_EQ(extract({"-i", "rom.smc"}).status, 0);
    for (uint32_t i = 0; i < kTableEntries; ++i) EXPECT_EQ(readBytes(graphicsPath(tableEntryAddress(i))), files[i]) << i;
}

TEST_F(Insertion, OddGraphicsFiles)
{
    writeText("log.txt", logHead(1) + "grafico_86fa01.bin\n");
    writeBytes(graphicsPath(0x86fa01), hexBytes("7E"));
    Outcome run = insert({});
    EXPECT_EQ(run.status, 0);
    const Bytes patched = readBytes("rom.smc");
    EXPECT_EQ(Bytes(patched.begin() + 0xD0000, patched.begin() + 0xD0002), hexBytes("00 7E"));

    // A file longer than its declared size, up to the table's 16-bit limit and past it.
    for (const size_t size : {size_t{65535}, size_t{70000}}) {
        Bytes big(size);
        for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7919 >> 3);
        writeBytes(graphicsPath(0x86fa01), big);
        run = insert({"-p", "d0000", "20000"});
        EXPECT_EQ(run.status, 0) << size;
        const Bytes block = compress(big);
        const Bytes rom = readBytes("rom.smc");
        EXPECT_TRUE(std::equal(block.begin(), block.end(), rom.begin() + 0xD0000));
    }
}

TEST_F(Insertion, RegionPastTheEndGrowsTheFileWithZeros)
{
    writeText("log.txt", logHead(1) + "grafico_86fa01.bin\n");
    const Outcome run = insert({"-p", "190000", "10000"});
    EXPECT_EQ(run.status, 0);
    const Bytes block = compress(readBytes(graphicsPath(0x86fa01)));
    const Bytes rom = readBytes("rom.smc");
    ASSERT_EQ(rom.size(), 0x190000 + block.size());
    EXPECT_EQ(Bytes(rom.begin() + 0x180000, rom.begin() + 0x190000), Bytes(0x10000, 0));
    EXPECT_TRUE(std::equal(block.begin(), block.end(), rom.begin() + 0x190000));
}

TEST_F(Insertion, FailuresLeaveTheRomUnchanged)
{
    const std::string entry = "grafico_86fa01.bin\n";
    const std::string firstProgress = expected(0xD0000, {0}).output.substr(kBanner.size());
    const std::string firstLine = firstProgress.substr(0, firstProgress.find('\n') + 1);
    const auto firstLength = static_cast<uint32_t>(compress(readBytes(graphicsPath(0x86fa01))).size());
    const std::string copyOfFirst = graphicsFilePath("grafico_ffffff.bin").string();
    struct Case {
        const char* what;
        std::string log;  // empty: no log.txt
        std::vector<std::string> args;
        std::string output;  // after the banner
        std::function<void()> prepare = [] {};
    };
    const Case cases[] = {
        {"no log", "", {}, "Erro de leitura do arquivo log.txt"},
        {"-p without its values", logHead(1) + entry, {"-p", "100000"}, "Uso:\ncompressor.exe [-p <base> <tamanho>] [-o] [-c]\n\n"},
        {"count not a number", "rom.smc\nmuitos\n" + entry, {}, "log.txt, linha 2: n\xfamero de entradas inv\xe1lido.\n"},
        {"count missing", "rom.smc\n", {}, "log.txt, linha 2: n\xfamero de entradas inv\xe1lido.\n"},
        {"fewer lines than the count", logHead(3) + entry + entry, {},
         "log.txt, linha 5: entrada ausente (o arquivo anuncia 3).\n"},
        {"not a graphics name", logHead(1) + "imagem_86fa01.bin\n", {},
         "log.txt, linha 3: nome de arquivo inv\xe1lido [imagem_86fa01.bin].\n"},
        {"no digits", logHead(1) + "grafico_.bin\n", {}, "log.txt, linha 3: nome de arquivo inv\xe1lido [grafico_.bin].\n"},
        {"leaves the directory", logHead(2) + entry + "grafico_86fa01/../../rom.smc\n", {},
         "log.txt, linha 4: nome de arquivo inv\xe1lido [grafico_86fa01/../../rom.smc].\n"},
        {"a graphics file that cannot be read", logHead(2) + entry + "grafico_86fa0b.bin\n", {},
         firstLine + "Erro de leitura de [" + graphicsPath(0x86fa0b) + "]\nErro de compress\xe3o: 1\n",
         [] { fs::remove(graphicsPath(0x86fa0b)); }},
        {"an empty graphics file", logHead(1) + entry, {}, "Arquivo vazio: [" + graphicsPath(0x86fa01) + "]\n",
         [] { writeBytes(graphicsPath(0x86fa01), {}); }},
        {"an entry outside the ROM", logHead(1) + "grafico_ffffff.bin\n", {},
         firstLine + "log.txt, linha 3: a entrada ffffff fica fora da ROM.\n",
         [&] { fs::copy_file(graphicsPath(0x86fa01), copyOfFirst, fs::copy_options::overwrite_existing); }},
        {"a region over the table", logHead(1) + entry, {"-p", "37900", "10000"},
         formatted("posBuff: %06x [%06x]\n", pcToLoRom(0x37900 + firstLength), firstLength) +
             formatted("A regi\xe3o 037900-%06x cobre o ponteiro da entrada 86fa01 (log.txt, linha 3).\n",
                        0x37900 + firstLength - 1)},
        {"a missing ROM", "sumiu.smc\n1\n" + entry, {}, firstLine + "Rom [sumiu.smc] n\xe3o encontrada."},
    };
    const Bytes before = readBytes("rom.smc");
    const Bytes firstFile = readBytes(graphicsPath(0x86fa01));
    const Bytes thirdFile = readBytes(graphicsPath(0x86fa0b));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(graphicsPath(0x86fa01), firstFile);
        writeBytes(graphicsPath(0x86fa0b), thirdFile);
        fs::remove("log.txt");
        if (!c.log.empty()) writeText("log.txt", c.log);
        c.prepare();
        const Outcome run = insert(c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, kBanner + c.output);
        EXPECT_EQ(readBytes("rom.smc"), before);
    }
    EXPECT_FALSE(fs::exists("sumiu.smc")) << "a missing ROM is never created";
}

#ifndef _WIN32  // a file-size limit makes the write fail; Windows has none to set
TEST_F(Insertion, ReplacementKeepsPermissionsAndAFailedWriteLeavesTheRom)
{
    writeText("log.txt", logHead(1) + "grafico_86fa01.bin\n");
    const auto permissions = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions("rom.smc", permissions);
    ASSERT_EQ(insert({}).status, 0);
    EXPECT_EQ(fs::status("rom.smc").permissions() & fs::perms::all, permissions);

    // Files may not grow past 1 MiB: writing the new 1.5 MiB image fails half way.
    const Bytes before = readBytes("rom.smc");
    writeBytes(graphicsPath(0x86fa01), Bytes(600, 0x42));
    const Outcome run = underFileSizeLimit(0x100000, [] { return insert({}); });

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, expected(0xD0000, {0}).output.substr(0, run.output.size() - 17) + "Erro de escrita.\n");
    EXPECT_EQ(readBytes("rom.smc"), before);
    for (const auto& file : fs::directory_iterator("."))
        EXPECT_EQ(file.path().filename().string().find(".tmp"), std::string::npos) << "temporary file left";
}
#endif

TEST_F(Insertion, OptimalCodingPacksTheShortestBlocks)
{
    const Outcome run = insert({"-o"});
    EXPECT_EQ(run.status, 0);
    const Bytes optimal = readBytes("rom.smc");

    size_t offset = 0xD0000;
    for (uint32_t i = 0; i < kTableEntries; ++i) {
        const Bytes file = readBytes(graphicsPath(tableEntryAddress(i)));
        Bytes block(maxBlockLength(file.size()));
        block.resize(compressBlockOptimal(file, block));
        ASSERT_EQ(pointerAt(optimal, loRomToPc(tableEntryAddress(i))), pcToLoRom(static_cast<uint32_t>(offset)) - 0x800000);
        ASSERT_TRUE(std::equal(block.begin(), block.end(), optimal.begin() + static_cast<long>(offset))) << i;
        offset += block.size();
    }
    const size_t greedyEnd = 0xD0000 + expected(0xD0000, allEntries()).region.size();
    EXPECT_LT(offset, greedyEnd) << "the demo graphics leave the greedy coder room to lose";

    std::vector<Bytes> files;
    for (uint32_t i = 0; i < kTableEntries; ++i) files.push_back(readBytes(graphicsPath(tableEntryAddress(i))));
    fs::remove_all("arquivos");
    ASSERT_EQ(extract({"-i", "rom.smc"}).status, 0);
    for (uint32_t i = 0; i < kTableEntries; ++i) EXPECT_EQ(readBytes(graphicsPath(tableEntryAddress(i))), files[i]);
}

TEST_F(Insertion, ChecksumOptionRewritesOnlyTheHeaderPair)
{
    struct Case {
        const char* what;
        bool copierHeader;
        uint32_t headerOffset;
        uint8_t mapMode;
    };
    const Case cases[] = {
        {"LoROM", false, kLoRomHeaderOffset, 0x20},
        {"LoROM behind a copier header", true, kLoRomHeaderOffset, 0x20},
        {"HiROM header, the only valid one", false, kHiRomHeaderOffset, 0x21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes image = game_.image;
        if (c.headerOffset != kLoRomHeaderOffset) {
            image[kLoRomHeaderOffset + kMapModeField] = 0;
            writeInternalHeader(image, kExpectedTitle, c.mapMode, c.headerOffset);
        }
        image[c.headerOffset + kChecksumField] ^= 0x5A;  // an invalid pair to start from
        const Bytes start = c.copierHeader ? withCopierHeader(image) : image;
        const size_t header = (c.copierHeader ? 512 : 0) + c.headerOffset;

        writeBytes("rom.smc", start);
        ASSERT_EQ(insert({}).status, 0);
        const Bytes without = readBytes("rom.smc");
        writeBytes("rom.smc", start);
        const Outcome run = insert({"-c"});
        ASSERT_EQ(run.status, 0);
        const Bytes with = readBytes("rom.smc");

        ASSERT_EQ(with.size(), without.size());
        for (size_t i = 0; i < with.size(); ++i) {
            const bool field = i >= header + kComplementField && i < header + kChecksumField + 2;
            if (!field) {
                ASSERT_EQ(with[i], without[i]) << std::hex << i;
            }
        }
        const uint16_t checksum = static_cast<uint16_t>(with[header + kChecksumField] | with[header + kChecksumField + 1] << 8);
        const uint16_t complement = static_cast<uint16_t>(with[header + kComplementField] | with[header + kComplementField + 1] << 8);
        EXPECT_EQ(checksum ^ complement, 0xFFFF);
        EXPECT_EQ(romChecksum(std::span(with).subspan(c.copierHeader ? 512 : 0)), checksum)
            << "a valid pair sums like the pair it replaces";
        EXPECT_NE(run.output.find(formatted("checksum: %04x\n", checksum)), std::string::npos) << run.output;
    }
}

TEST_F(Insertion, ChecksumOptionNeedsAnInternalHeader)
{
    Bytes image = game_.image;
    image[kLoRomHeaderOffset + kMapModeField] = 0;
    writeBytes("rom.smc", image);
    writeText("log.txt", logHead(0));
    const Outcome run = insert({"-c"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, kBanner + "Cabe\xe7" "alho interno n\xe3o encontrado: o checksum n\xe3o pode ser corrigido.\n");
    EXPECT_EQ(readBytes("rom.smc"), image);
}
