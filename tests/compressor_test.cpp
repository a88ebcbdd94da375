#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "graphics_table.h"
#include "console.h"
#include "extraction_log.h"
#include "layout.h"
#include "rom.h"
#include "support/workspace.h"
#include "rom_builder.h"

namespace fs = std::filesystem;

namespace {

const std::string kBanner = "Compressor v1.0\n";
const std::string kSuccess = "Arquivos comprimidos com sucesso!\n";

uint32_t pointerAt(const Bytes& rom, size_t position)
{
    return load24(rom, position);
}

// FNV-1a, 64 bits: a region pinned by its length and this.
uint64_t hashOf(const Bytes& bytes, size_t from, size_t length)
{
    EXPECT_LE(from + length, bytes.size());
    uint64_t hash = 0xcbf29ce484222325ull;
    for (size_t i = from; i < from + length && i < bytes.size(); ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ull;
    return hash;
}

// The demo-like image of seed 11, extracted. Its 165 files pack, by the default coder, into
// kRegionLength bytes whose hash is kRegionHash, wherever the region lies.
constexpr uint32_t kRegionLength = 0x17ab6;
constexpr uint64_t kRegionHash = 0x2084c595ff41b749;
// The first entry's block, and the second's.
constexpr uint32_t kFirstLength = 0x108;
constexpr uint32_t kSecondLength = 0x38d;

class Insertion : public Workspace {
protected:
    void SetUp() override
    {
        Workspace::SetUp();
        game_ = buildGameRom(11);
        writeBytes("rom.smc", game_.image);
        ASSERT_EQ(extract({"-i", "rom.smc"}).status, 0);
    }

    // The output of a run over all 165 entries from `base`: banner, 165 progress lines whose
    // last one is `lastProgress`, success.
    static void expectWholeRun(const Outcome& run, const std::string& lastProgress, bool header = false)
    {
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output.rfind(kBanner, 0), 0u);
        size_t lines = 0;
        for (size_t at = run.output.find("posBuff: "); at != std::string::npos; at = run.output.find("posBuff: ", at + 1)) ++lines;
        EXPECT_EQ(lines, kTableEntries);
        const std::string tail = lastProgress + (header ? "Rom com Header\n" : "") + kSuccess;
        EXPECT_EQ(run.output.substr(run.output.size() - std::min(run.output.size(), tail.size())), tail);
    }

    std::string logHead(int count) const { return "rom.smc\n" + std::to_string(count) + "\n"; }

    GameRom game_;
};

}  // namespace

TEST_F(Insertion, DefaultsPackEveryBlockFromD0000)
{
    const Bytes before = readBytes("rom.smc");
    const Outcome run = insert({});
    expectWholeRun(run, "posBuff: 9cfab6 [017ab6]\n");
    const Bytes after = readBytes("rom.smc");
    EXPECT_EQ(hashOf(after, 0xD0000, kRegionLength), kRegionHash);
    EXPECT_EQ(Bytes(after.begin() + 0x37A01, after.begin() + 0x37A04), hexBytes("00 80 1A"));
    EXPECT_EQ(pointerAt(after, 0x37A06), 0x1A8000 + kFirstLength);
    EXPECT_EQ(after.size(), before.size());
    // Only the pointers and the packed bytes changed; the declared sizes stay.
    for (size_t i = 0; i < after.size(); ++i) {
        const bool inRegion = i >= 0xD0000 && i < 0xD0000 + kRegionLength;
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
        SCOPED_TRACE(c.args[1]);
        writeBytes("rom.smc", original);
        const Outcome run = insert(c.args);
        expectWholeRun(run, formatted("posBuff: %06x [%06x]\n", pcToLoRom(c.base + kRegionLength), kRegionLength));
        const Bytes rom = readBytes("rom.smc");
        EXPECT_EQ(hashOf(rom, c.base, kRegionLength), kRegionHash);
        EXPECT_EQ(pointerAt(rom, 0x37A01), c.firstPointer);
    }
}

TEST_F(Insertion, CopierHeaderMovesPointersAndRegionBy512)
{
    writeBytes("rom.smc", withCopierHeader(game_.image));
    const Outcome run = insert({});
    expectWholeRun(run, "posBuff: 9cfab6 [017ab6]\n", true);
    const Bytes rom = readBytes("rom.smc");
    EXPECT_EQ(hashOf(rom, 0xD0200, kRegionLength), kRegionHash);
    EXPECT_EQ(pointerAt(rom, 0x37C01), 0x1A8000u);
    EXPECT_EQ(pointerAt(rom, 0x37C06), 0x1A8000 + kFirstLength);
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
    const uint32_t ends[] = {kFirstLength, kFirstLength + kSecondLength, 2 * kFirstLength + kSecondLength};
    std::string progress;
    for (const uint32_t end : ends) progress += formatted("posBuff: %06x [%06x]\n", pcToLoRom(0xD0000 + end), end);
    EXPECT_EQ(run.output, kBanner + progress + kSuccess);
    const Bytes rom = readBytes("my rom.smc");
    EXPECT_EQ(pointerAt(rom, 0x37A01), 0x1A8000 + kFirstLength + kSecondLength);
    EXPECT_EQ(pointerAt(rom, 0x37A06), 0x1A8000 + kFirstLength);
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
    const Bytes before = readBytes("rom.smc");
    Outcome run = insert({"-p", "d0000", formatted("%x", kRegionLength - 1)});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output.substr(run.output.size() - 26), "\nCompress\xe3o insuficiente.\n");
    EXPECT_EQ(readBytes("rom.smc"), before);

    run = insert({"-p", "d0000", formatted("%x", kRegionLength)});
    expectWholeRun(run, formatted("posBuff: %06x [%06x]\n", pcToLoRom(0xD0000 + kRegionLength), kRegionLength));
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
    struct Case {
        size_t size;
        uint32_t blockLength;
        uint64_t hash;
    };
    for (const Case& c : {Case{65535, 0x680c, 0x74484db6c069469a}, Case{70000, 0x6f21, 0x6e354dec132b31ba}}) {
        SCOPED_TRACE(c.size);
        Bytes big(c.size);
        for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7919 >> 3);
        writeBytes(graphicsPath(0x86fa01), big);
        run = insert({"-p", "d0000", "20000"});
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.output.find(formatted("[%06x]", c.blockLength)), std::string::npos) << run.output;
        EXPECT_EQ(hashOf(readBytes("rom.smc"), 0xD0000, c.blockLength), c.hash);
    }
}

TEST_F(Insertion, RegionPastTheEndGrowsTheFileWithZeros)
{
    writeText("log.txt", logHead(1) + "grafico_86fa01.bin\n");
    const Outcome run = insert({"-p", "190000", "10000"});
    EXPECT_EQ(run.status, 0);
    const Bytes rom = readBytes("rom.smc");
    ASSERT_EQ(rom.size(), 0x190000 + kFirstLength);
    EXPECT_EQ(Bytes(rom.begin() + 0x180000, rom.begin() + 0x190000), Bytes(0x10000, 0));
    const Bytes before = game_.image;
    Bytes packed = readBytes("rom.smc");
    writeBytes("rom.smc", before);
    ASSERT_EQ(insert({}).status, 0);
    EXPECT_EQ(hashOf(packed, 0x190000, kFirstLength), hashOf(readBytes("rom.smc"), 0xD0000, kFirstLength));
}

TEST_F(Insertion, FailuresLeaveTheRomUnchanged)
{
    const std::string entry = "grafico_86fa01.bin\n";
    const std::string firstLine = formatted("posBuff: %06x [%06x]\n", pcToLoRom(0xD0000 + kFirstLength), kFirstLength);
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
         formatted("posBuff: %06x [%06x]\n", pcToLoRom(0x37900 + kFirstLength), kFirstLength) +
             formatted("A regi\xe3o 037900-%06x cobre o ponteiro da entrada 86fa01 (log.txt, linha 3).\n",
                       0x37900 + kFirstLength - 1)},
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

    // Files may not grow past 1 MiB: writing the new 1.5 MiB image fails half way. 600 equal
    // bytes make a block of 0x17: a literal and ten references, two control bytes.
    const Bytes before = readBytes("rom.smc");
    writeBytes(graphicsPath(0x86fa01), Bytes(600, 0x42));
    const Outcome run = underFileSizeLimit(0x100000, [] { return insert({}); });

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, kBanner + "posBuff: 9a8017 [000017]\nErro de escrita.\n");
    EXPECT_EQ(readBytes("rom.smc"), before);
    for (const auto& file : fs::directory_iterator("."))
        EXPECT_EQ(file.path().filename().string().find(".tmp"), std::string::npos) << "temporary file left";
}
#endif

TEST_F(Insertion, OptimalCodingPacksShorterBlocksThatReadBack)
{
    std::vector<Bytes> files;
    for (uint32_t i = 0; i < kTableEntries; ++i) files.push_back(readBytes(graphicsPath(tableEntryAddress(i))));
    const Outcome run = insert({"-o"});
    constexpr uint32_t kOptimalLength = 0x1740e;
    expectWholeRun(run, formatted("posBuff: %06x [%06x]\n", pcToLoRom(0xD0000 + kOptimalLength), kOptimalLength));
    EXPECT_LT(kOptimalLength, kRegionLength) << "the demo graphics leave the greedy coder room to lose";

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
        uint16_t checksum;  // of the image after insertion
    };
    const Case cases[] = {
        {"LoROM", false, kLoRomHeaderOffset, 0x20, 0x0e77},
        {"LoROM behind a copier header", true, kLoRomHeaderOffset, 0x20, 0x0e77},
        {"HiROM header, the only valid one", false, kHiRomHeaderOffset, 0x21, 0x1483},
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
        EXPECT_EQ(load16(with, header + kChecksumField), c.checksum);
        EXPECT_EQ(load16(with, header + kComplementField), c.checksum ^ 0xFFFFu);
        EXPECT_NE(run.output.find(formatted("checksum: %04x\n", c.checksum)), std::string::npos) << run.output;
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
