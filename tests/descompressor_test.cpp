#include <gtest/gtest.h>

#include <filesystem>

#include "extraction_log.h"
#include "graphics_table.h"
#include "console.h"
#include "rom.h"
#include "support/workspace.h"
#include "rom_builder.h"

namespace fs = std::filesystem;

namespace {

const std::string kBanner = "Descompressor v1.0\n";
const std::string kUsage = kBanner + "Uso:\ndescompressor.exe -i <rom>\n\n";
const std::string kQuestion = "Voc\xea j\xe1 extraiu os arquivos anteriormente. Deseja sobrescrever? (s,n)\n";

class Extraction : public Workspace {
protected:
    void SetUp() override
    {
        Workspace::SetUp();
        game_ = buildGameRom(7);
        writeBytes("rom.smc", game_.image);
    }

    // The header checksum of the image of seed 7, as the builder sums it.
    static std::string checksumLine() { return "checksum: e848\n"; }

    void expectNothingWritten() const
    {
        EXPECT_FALSE(fs::exists("log.txt"));
        EXPECT_FALSE(fs::exists("arquivos"));
    }

    GameRom game_;
};

}  // namespace

TEST_F(Extraction, WritesEveryGraphicsFileAndTheLog)
{
    const Outcome run = extract({"-i", "rom.smc"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, kBanner + checksumLine());

    const std::vector<std::string> log = readLogLines();
    ASSERT_EQ(log.size(), 167u);
    EXPECT_EQ(log[0], "rom.smc");
    EXPECT_EQ(log[1], "165");
    for (uint32_t index = 0; index < kTableEntries; ++index) {
        const uint32_t address = tableEntryAddress(index);
        const uint32_t pointer = game_.pointers[index];
        const uint32_t length = game_.blockLengths[index];
        EXPECT_EQ(readBytes(graphicsPath(address)), game_.graphics[index]) << std::hex << address;
        EXPECT_EQ(log[2 + index], formatted("grafico_%06x.bin %06x %04x %06x", address, pointer, length,
                                             loRomToPc(pointer + length)));
    }
    EXPECT_EQ(log[2].substr(0, 18), "grafico_86fa01.bin");
    EXPECT_EQ(log[166].substr(0, 18), "grafico_86fd35.bin");
}

TEST_F(Extraction, CopierHeaderGivesTheSameFiles)
{
    ASSERT_EQ(extract({"-i", "rom.smc"}).status, 0);
    const std::string plainLog = readText("log.txt");
    std::vector<Bytes> plainFiles;
    for (uint32_t index = 0; index < kTableEntries; ++index)
        plainFiles.push_back(readBytes(graphicsPath(tableEntryAddress(index))));
    fs::remove_all("arquivos");

    writeBytes("headered.smc", withCopierHeader(game_.image));
    const Outcome run = extract({"-i", "headered.smc"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, kBanner + checksumLine());
    const std::string headeredLog = readText("log.txt");
    EXPECT_EQ(headeredLog, "headered.smc" + plainLog.substr(plainLog.find(kLogLineEnd)));
    for (uint32_t index = 0; index < kTableEntries; ++index)
        EXPECT_EQ(readBytes(graphicsPath(tableEntryAddress(index))), plainFiles[index]) << index;
}

TEST_F(Extraction, ArgumentsOtherThanDashIAndAPathPrintTheUsage)
{
    const std::vector<std::vector<std::string>> cases = {
        {}, {"-i"}, {"-i", "rom.smc", "extra"}, {"rom.smc", "x"}, {"x", "-i"},
    };
    for (const auto& args : cases) {
        const Outcome run = extract(args);
        EXPECT_EQ(run.status, 1) << args.size();
        EXPECT_EQ(run.output, kUsage);
    }
    expectNothingWritten();
}

TEST_F(Extraction, AnArgumentThatBeginsWithDashITakesTheNext)
{
    fs::copy_file("rom.smc", "x");
    const Outcome run = extract({"-irom.smc", "x"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(readLogLines()[0], "x");
}

TEST_F(Extraction, ARomPathOfAnyLengthIsKeptWhole)
{
    const std::string longName = std::string(200, 'r') + " com espa\xe7o.smc";
    fs::copy_file("rom.smc", longName);
    ASSERT_EQ(extract({"-i", longName}).status, 0);
    EXPECT_EQ(readLogLines()[0], longName);
}

TEST_F(Extraction, AnExistingDirectoryAsksBeforeOverwriting)
{
    struct Case {
        const char* answer;
        int status;
    };
    const Case cases[] = {{"n", 1}, {"nao", 1}, {"s", 0}, {"N", 0}, {"\n", 0}, {"", 0}};
    for (const Case& c : cases) {
        fs::remove("log.txt");
        fs::create_directory("arquivos");
        const Outcome run = extract({"-i", "rom.smc"}, c.answer);
        EXPECT_EQ(run.status, c.status) << c.answer;
        if (c.status == 1) {
            EXPECT_EQ(run.output, kBanner + kQuestion);
            EXPECT_FALSE(fs::exists("log.txt"));
        } else {
            EXPECT_EQ(run.output, kBanner + kQuestion + checksumLine());
            EXPECT_EQ(readBytes(graphicsPath(0x86fa01)), game_.graphics[0]);
        }
    }
}

TEST_F(Extraction, FailuresBeforeTheLogLeaveEverythingAsItWas)
{
    Bytes otherGame = game_.image;
    writeInternalHeader(otherGame, "ROCKMAN X2", 0x20);
    writeBytes("other.smc", otherGame);
    Bytes lowerCase = game_.image;
    writeInternalHeader(lowerCase, "MegaMan X2", 0x20);
    writeBytes("lower.smc", lowerCase);
    Bytes noHeader = game_.image;
    noHeader[kLoRomHeaderOffset + 0x15] = 0x00;
    writeBytes("noheader.smc", noHeader);

    struct Case {
        const char* rom;
        std::string output;
    };
    const Case cases[] = {
        {"missing.smc", "Erro ao abrir arquivo [missing.smc]\nArquivo n\xe3o encontrado.\n"},
        {"other.smc", "A ROM n\xe3o aparenta ser do jogo esperado!\nROMNAME:[ROCKMAN X2           ]\n"},
        {"lower.smc", "A ROM n\xe3o aparenta ser do jogo esperado!\nROMNAME:[MegaMan X2           ]\n"},
        {"noheader.smc", "Rom inv\xe1lida!\nA ROM n\xe3o aparenta ser do jogo esperado!\nROMNAME:[]\n"},
    };
    writeText("log.txt", "earlier log\n");
    for (const Case& c : cases) {
        const Outcome run = extract({"-i", c.rom});
        EXPECT_EQ(run.status, 1) << c.rom;
        EXPECT_EQ(run.output, kBanner + c.output);
        EXPECT_EQ(readText("log.txt"), "earlier log\n");
        EXPECT_FALSE(fs::exists("arquivos"));
    }
}

TEST_F(Extraction, ALogThatCannotBeOpenedStopsBeforeAnyGraphicsFile)
{
    fs::create_directory("log.txt");
    const Outcome run = extract({"-i", "rom.smc"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, kBanner + checksumLine() + "Erro de escrita.\n");
    EXPECT_FALSE(fs::exists("arquivos"));
}

TEST_F(Extraction, APlainFileNamedArquivosStopsAtTheFirstGraphicsFile)
{
    writeText("arquivos", "not a directory");
    const Outcome run = extract({"-i", "rom.smc"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, kBanner + checksumLine() + "Erro de escrita de " + graphicsPath(0x86fa01) + "\n");
    EXPECT_EQ(readText("log.txt"), logText({"rom.smc", "165"}));
}

TEST_F(Extraction, TableOrBlockOutsideTheImageEndsWithAMessage)
{
    // An image that ends before the table.
    Bytes shortRom(0x20000, 0);
    writeInternalHeader(shortRom, kExpectedTitle, 0x20);
    writeBytes("short.smc", shortRom);
    Outcome run = extract({"-i", "short.smc"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, kBanner + "checksum: 1234\nEntrada 86fa01 da tabela fora da ROM.\n");
    EXPECT_EQ(readText("log.txt"), logText({"short.smc", "165"}));

    // Entry 2 points at the image's last byte: its block runs past the end.
    Bytes image = game_.image;
    writeTableEntry(image, 2, pcToLoRom(static_cast<uint32_t>(image.size() - 1)), 16);
    image.back() = 0x00;
    writeBytes("cut.smc", image);
    fs::remove_all("arquivos");
    run = extract({"-i", "cut.smc"}, "s");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, kBanner + checksumLine() + "Bloco da entrada 86fa0b (ponteiro afffff) passa do fim da ROM.\n");
    EXPECT_EQ(readLogLines().size(), 4u) << "the two blocks before it stay";
    EXPECT_TRUE(fs::exists(graphicsPath(0x86fa06)));
    EXPECT_FALSE(fs::exists(graphicsPath(0x86fa0b)));
}

TEST_F(Extraction, BlockLengthCountsOnlyUpToTheLastToken)
{
    // Entry 0: declared size 3, control byte 1F and three literals, then unrelated bytes.
    Bytes image = game_.image;
    const uint32_t offset = 0x30000;
    const Bytes block = hexBytes("1F 78 79 7A 99 99");
    std::copy(block.begin(), block.end(), image.begin() + offset);
    writeTableEntry(image, 0, pcToLoRom(offset), 3);
    writeBytes("rom.smc", image);
    ASSERT_EQ(extract({"-i", "rom.smc"}).status, 0);
    EXPECT_EQ(readLogLines()[2], "grafico_86fa01.bin 868000 0004 030004");
    EXPECT_EQ(readBytes(graphicsPath(0x86fa01)), hexBytes("78 79 7A"));
}

TEST_F(Extraction, AnOverrunningBlockGivesTheWholeProducedLength)
{
    // Declared size 2, but the reference produces 3 more bytes after the literal.
    Bytes image = game_.image;
    const Bytes block = hexBytes("40 41 0C 01");
    std::copy(block.begin(), block.end(), image.begin() + 0x30000);
    writeTableEntry(image, 0, pcToLoRom(0x30000), 2);
    writeBytes("rom.smc", image);
    ASSERT_EQ(extract({"-i", "rom.smc"}).status, 0);
    EXPECT_EQ(readBytes(graphicsPath(0x86fa01)), hexBytes("41 41 41 41"));
}

TEST_F(Extraction, MessagesFollowTheTerminalEncoding)
{
    setConsoleEncoding(TextEncoding::utf8);
    const Outcome run = extract({"-i", "missing.smc"});
    EXPECT_EQ(run.output, kBanner + "Erro ao abrir arquivo [missing.smc]\nArquivo não encontrado.\n");
}

#ifndef _WIN32  // a file-size limit makes the write fail; Windows has none to set
TEST_F(Extraction, AGraphicsFileThatCannotBeWrittenWholeStopsTheRun)
{
    // Files may not grow past 100 bytes: the log's two lines fit, the first graphics file not.
    const Outcome run = underFileSizeLimit(100, [] { return extract({"-i", "rom.smc"}); });

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, kBanner + checksumLine() + "Erro de escrita de " + graphicsPath(0x86fa01) + "\n");
    EXPECT_EQ(readText("log.txt"), logText({"rom.smc", "165"}));
}
#endif
