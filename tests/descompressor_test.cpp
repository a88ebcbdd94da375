#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sstream>

#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "extract.h"
#include "descompressor_messages.h"
#include "extraction_log.h"
#include "file_io.h"
#include "graphics_table.h"
#include "console.h"
#include "rom.h"
#include "text_encoding.h"
#include "support/program_texts.h"
#include "support/workspace.h"
#include "rom_builder.h"

namespace fs = std::filesystem;
namespace msg = descompressor_messages;

namespace {

const std::string kBanner = kDescompressorBannerLine;
// A function: the encoding the tests pin is set for each test, after the globals are made.
std::string question()
{
    return said(msg::kOverwriteQuestion);
}

class Extraction : public Workspace {
protected:
    void SetUp() override
    {
        // The base class goes first, so that the game is placed in the folder it prepares.
        Workspace::SetUp();
        game_ = placeGame(7);
    }

    // The header checksum of the image of seed 7, as the builder sums it.
    static std::string checksumLine() { return said(msg::kChecksum, 0xe848); }
    // The last line of an extraction into arquivos/ of the working directory.
    static std::string doneLine() { return said(msg::kExtracted, kTableEntries, "arquivos"); }

    // Holds only in a test that has not yet had a successful extraction, since it looks for the
    // files themselves and not for a change in them.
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
    EXPECT_EQ(run.output, kBanner + checksumLine() + doneLine());

    const std::vector<std::string> log = readLogLines();
    // Two heading lines, the ROM's path and the number of entries, then one line for each of the
    // 165 entries.
    ASSERT_EQ(log.size(), 167u);
    EXPECT_EQ(log[0], "rom.smc");
    EXPECT_EQ(log[1], "165");
    for (uint32_t index = 0; index < kTableEntries; ++index) {
        const uint32_t address = tableEntryAddress(index);
        const uint32_t pointer = game_.pointers[index];
        const uint32_t length = game_.blockLengths[index];
        EXPECT_EQ(readBytes(graphicsPath(address)), game_.graphics[index]) << std::hex << address;
        // The last column is the file offset of the first byte after the block, not of its start.
        EXPECT_EQ(log[2 + index], formatted("grafico_%06x.bin %06x %04x %06x", address, pointer, length,
                                             loRomToPc(pointer + length)));
    }
    // The loop takes both names from tableEntryAddress, so an error there could go unseen; these
    // literals pin the first and last address. Entries are 5 bytes apart: 86fa01 + 164 * 5 =
    // 86fd35.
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
    // Without the folder the second run has no question to ask and must write each file anew. The
    // log.txt left behind does not bring up the question.
    fs::remove_all("arquivos");

    writeBytes("headered.smc", withCopierHeader(game_.image));
    const Outcome run = extract({"-i", "headered.smc"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, kBanner + checksumLine() + doneLine());
    const std::string headeredLog = readText("log.txt");
    // Only the first line, the ROM's path, may differ. Offsets in the log therefore leave the
    // copier header out of account.
    EXPECT_EQ(headeredLog, "headered.smc" + plainLog.substr(plainLog.find(kLogLineEnd)));
    for (uint32_t index = 0; index < kTableEntries; ++index)
        EXPECT_EQ(readBytes(graphicsPath(tableEntryAddress(index))), plainFiles[index]) << index;
}

TEST_F(Extraction, ArgumentsOtherThanDashIAndAPathPrintTheUsage)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string output;  // after the banner
    };
    const std::string usage = said(::kUsage, "descompressor.exe -i <rom>");
    const std::string kHelp = usage +
        "  -i <rom>    a ROM a extrair (tamb\xe9m basta o caminho dela, como ao solt\xe1-la no programa)\n"
        "  -h, --help  mostra este uso e sai\n"
        "  --version   mostra a vers\xe3o (mmx2gfx " MMX2GFX_VERSION ") e sai\n";
    const Case cases[] = {
        {{}, 1, usage},
        {{"-i"}, 1, usage},
        {{"-i", "rom.smc", "extra"}, 1, usage},
        {{"rom.smc", "x"}, 1, usage},
        {{"x", "-i"}, 1, usage},
        {{"-x", "rom.smc"}, 1, said(kUnknownOption, "-x") + usage},
        {{"-h"}, 0, kHelp},
        {{"--help", "-i", "rom.smc"}, 0, kHelp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Outcome run = extract(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.output, kBanner + c.output);
    }
    expectNothingWritten();
}

TEST_F(Extraction, AnArgumentThatBeginsWithDashITakesTheNext)
{
    // The text joined to -i is ignored and x is taken as the path, so x has to be a real ROM for
    // the run to succeed.
    fs::copy_file("rom.smc", "x");
    const Outcome run = extract({"-irom.smc", "x"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(readLogLines()[0], "x");
}

TEST_F(Extraction, AROMDroppedOnTheProgramIsExtractedAsWithDashI)
{
    // Explorer starts a program with the dropped file's path as its one argument.
    const Outcome dropped = extract({"rom.smc"});
    EXPECT_EQ(dropped.status, 0);
    // The folder named whole: the user started no console in it.
    EXPECT_EQ(dropped.output, kBanner + checksumLine() + said(msg::kExtracted, kTableEntries, fs::absolute("arquivos").string()));
    EXPECT_EQ(readLogLines()[0], "rom.smc");
    EXPECT_EQ(readBytes(graphicsPath(tableEntryAddress(0))), game_.graphics[0]);

    const Outcome missing = extract({"sumiu.smc"}, "s\n");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find(said(kOpenFileError, "sumiu.smc")), std::string::npos) << missing.output;
}

TEST_F(Extraction, ARomPathOfAnyLengthIsKeptWhole)
{
    // The name is 215 bytes long, with spaces and a byte outside ASCII, yet within the usual limit
    // of 255 for one file name.
    const std::string longName = std::string(200, 'r') + " com espa\xe7o.smc";
    fs::copy_file("rom.smc", longName);
    ASSERT_EQ(extract({"-i", longName}).status, 0);
    EXPECT_EQ(readLogLines()[0], longName);
}

// Extracting the same image again writes only what would change: a graphics file that holds
// the decoded bytes, and a log.txt that says the same, keep their time and inode; an edited file
// is kept aside and written anew.
TEST_F(Extraction, ExtractingAgainLeavesWhatWouldNotChange)
{
    ASSERT_EQ(extract({"-i", "rom.smc"}).status, 0);
    // This is the second table entry. The file edited below is the first, so one run shows both a
    // file left alone and a file replaced.
    const std::string unchanged = graphicsPath(0x86fa06);
    const Snapshot file = snapshot(unchanged);
    const Snapshot log = snapshot("log.txt");
    writeBytes(graphicsPath(0x86fa01), hexBytes("01 02 03"));
    // The folder exists by now, so the run needs a yes to go on.
    const Outcome run = extract({"-i", "rom.smc"}, "s\n");
    ASSERT_EQ(run.status, 0) << run.output;
    expectUnchanged(unchanged, file);
    expectUnchanged("log.txt", log);
    EXPECT_EQ(readBytes(graphicsPath(0x86fa01)), game_.graphics[0]) << "the edited file is written again";
    EXPECT_EQ(readBytes(fs::path("arquivos") / "editados-1" / "grafico_86fa01.bin"), hexBytes("01 02 03"));
}

TEST_F(Extraction, AnExistingDirectoryAsksBeforeOverwriting)
{
    struct Case {
        const char* answer;
        bool goesOn;
        std::string output;  // after the question
    };
    const Case cases[] = {
        {"n", false, ""},
        {"nao", false, ""},
        {"N", false, ""},
        {"  \tn\n", false, ""},
        {"", false, "Sem resposta: nada foi sobrescrito.\n"},
        {"   ", false, "Sem resposta: nada foi sobrescrito.\n"},
        {"s", true, checksumLine()},
        {"S\n", true, checksumLine()},
        {"\n", true, checksumLine()},  // an empty line: anything but n goes on
        {"x", true, checksumLine()},
    };
    // The file that is not what the ROM holds is named before the question, and kept aside
    // before it is overwritten, whatever the answer that goes on.
    const std::string edited = said(msg::kEditNotInRom, "grafico_86fa01.bin");
    const fs::path kept = fs::path("arquivos") / "editados-1";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.answer));
        fs::remove_all("arquivos");
        fs::create_directory("arquivos");
        writeBytes(graphicsPath(0x86fa01), hexBytes("01 02 03"));
        writeText("log.txt", "earlier log\n");
        const Outcome run = extract({"-i", "rom.smc"}, c.answer);
        EXPECT_EQ(run.status, c.goesOn ? 0 : 1);
        const std::string keeping = c.goesOn ? said(msg::kEditsKept, kept.string()) + doneLine() : "";
        EXPECT_EQ(run.output, kBanner + edited + question() + c.output + keeping);
        EXPECT_EQ(readBytes(graphicsPath(0x86fa01)), c.goesOn ? game_.graphics[0] : hexBytes("01 02 03"));
        EXPECT_EQ(readText("log.txt") == "earlier log\n", !c.goesOn);
        if (c.goesOn) EXPECT_EQ(readBytes(kept / "grafico_86fa01.bin"), hexBytes("01 02 03"));
        else EXPECT_FALSE(fs::exists(kept));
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
    writeText("huge.smc", "");
    fs::resize_file("huge.smc", 0x800000 + 0x8000);
    // A ROM as downloaded, still in its archive.
    Bytes zipped = hexBytes("50 4B 03 04 14 00");
    zipped.resize(0x8000);
    writeBytes("rom.zip", zipped);
    const std::string title = "MEGAMAN X2           ";
    const Case cases[] = {
        {"missing.smc", said(kOpenFileError, "missing.smc") + said(msg::kRomNotFound)},
        {"huge.smc", said(kRomTooLarge, "huge.smc")},
        {"line\nbreak.smc", said(msg::kPathWithLineBreak)},
        {"carriage\rreturn.smc", said(msg::kPathWithLineBreak)},
        {"other.smc", said(kWrongGame, "ROCKMAN X2           ", title)},
        {"lower.smc", said(kWrongGame, "MegaMan X2           ", title)},
        {"noheader.smc", said(kInvalidRom) + said(kWrongGame, "", title)},
        {"rom.zip", said(kZippedRom, "rom.zip")},
    };
    writeText("log.txt", "earlier log\n");
    for (const Case& c : cases) {
        const Outcome run = extract({"-i", c.rom});
        EXPECT_EQ(run.status, 1) << c.rom;
        EXPECT_EQ(run.output, kBanner + c.output);
        EXPECT_EQ(readText("log.txt"), "earlier log\n");
        EXPECT_FALSE(fs::exists("arquivos"));
    }
    // Over an earlier extraction the same is said with no question first: no answer would matter.
    fs::create_directory("arquivos");
    writeBytes(graphicsPath(0x86fa01), hexBytes("01 02 03"));
    for (const Case& c : cases) {
        const Outcome run = extract({"-i", c.rom}, "s");
        EXPECT_EQ(run.status, 1) << c.rom;
        EXPECT_EQ(run.output, kBanner + c.output);
        EXPECT_EQ(readBytes(graphicsPath(0x86fa01)), hexBytes("01 02 03"));
        EXPECT_FALSE(fs::exists(fs::path("arquivos") / "editados-1"));
    }
}

// Nothing the extraction writes may be the ROM by another name, or anything but a file: each
// such output refuses the run before any file is written, the ROM and the folder as they were.
TEST_F(Extraction, AnOutputThatIsTheRomOrNoFileRefusesTheRun)
{
    const std::string firstGraphic = graphicsPath(0x86fa01);
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::string rom;
        std::string refusal;
    };
    const Case cases[] = {
        {"log.txt a folder", [] { fs::create_directory("log.txt"); }, "rom.smc", msg::kOutputNoPlace.format("log.txt")},
        {"the ROM named log.txt", [] { fs::copy_file("rom.smc", "log.txt"); }, "log.txt",
         msg::kOutputIsTheRom.format("log.txt", "log.txt")},
#ifndef _WIN32  // links as POSIX makes them, and a hard link known by its inode
        {"log.txt a link to the ROM", [] { fs::create_symlink("rom.smc", "log.txt"); }, "rom.smc",
         msg::kOutputIsTheRom.format("log.txt", "rom.smc")},
        {"a graphics file a link to the ROM",
         [&] {
             fs::create_directory("arquivos");
             fs::create_symlink("../rom.smc", firstGraphic);
         },
         "rom.smc", msg::kOutputIsTheRom.format(firstGraphic, "rom.smc")},
        {"a graphics file a hard link of the ROM",
         [&] {
             fs::create_directory("arquivos");
             fs::create_hard_link("rom.smc", firstGraphic);
         },
         "rom.smc", msg::kOutputIsTheRom.format(firstGraphic, "rom.smc")},
        {"a graphics file a link to a device",
         [&] {
             fs::create_directory("arquivos");
             fs::create_symlink("/dev/null", firstGraphic);
         },
         "rom.smc", msg::kOutputNoPlace.format(firstGraphic)},
        // Outputs onto one another: each would be written over the other.
        {"the record a link to a graphics file",
         [&] {
             fs::create_directory("arquivos");
             writeText(firstGraphic, "an edit");
             fs::create_symlink("grafico_86fa01.bin", fs::path("arquivos") / "registro.txt");
         },
         "rom.smc", msg::kOutputIsAnotherOutput.format(graphicsPath(0x86fa01), (fs::path("arquivos") / "registro.txt").string())},
        {"a graphics file a link to another",
         [&] {
             fs::create_directory("arquivos");
             fs::create_symlink("grafico_86fa01.bin", graphicsPath(0x86fa06));
         },
         "rom.smc", msg::kOutputIsAnotherOutput.format(graphicsPath(0x86fa06), firstGraphic)},
        {"log.txt a hard link of a graphics file",
         [&] {
             fs::create_directory("arquivos");
             writeText(firstGraphic, "an edit");
             fs::create_hard_link(firstGraphic, "log.txt");
         },
         "rom.smc", msg::kOutputIsAnotherOutput.format(firstGraphic, "log.txt")},
#endif
    };
    const Bytes rom = readBytes("rom.smc");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all("arquivos");
        fs::remove_all("log.txt");
        c.prepare();
        const std::set<std::string> before = directoryListing();
        const Outcome run = extract({"-i", c.rom}, "s\n");
        EXPECT_EQ(run.status, 1);
        ASSERT_GE(run.output.size(), c.refusal.size());
        EXPECT_EQ(run.output.substr(run.output.size() - localText(c.refusal).size() - 1), localText(c.refusal) + "\n");
        EXPECT_EQ(readBytes("rom.smc"), rom);
        EXPECT_EQ(directoryListing(), before);
    }
}

// An update of the ROM under way holds it: the extraction, which would make a folder of neither
// image, is refused before it reads anything.
TEST_F(Extraction, ARomBeingUpdatedIsNotExtracted)
{
    std::unique_ptr<UpdateLock> update;
    // The test holds the lock itself, in the same process, and the extraction must still find it
    // taken.
    ASSERT_EQ(UpdateLock::acquire("rom.smc", update), UpdateLock::Outcome::locked);
    const Outcome run = extract({"-i", "rom.smc"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, kBanner + localText(kRomBusy.format("rom.smc")) + "\n");
    EXPECT_FALSE(fs::exists("arquivos"));
    // Releases the lock, after which the same command succeeds: a refused run leaves nothing that
    // blocks a later one.
    update.reset();
    EXPECT_EQ(extract({"-i", "rom.smc"}).status, 0);
}

TEST_F(Extraction, APlainFileNamedArquivosStopsAtTheFirstGraphicsFile)
{
    writeText("arquivos", "not a directory");
    writeText("log.txt", "earlier log\n");
    const Outcome run = extract({"-i", "rom.smc"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, kBanner + checksumLine() + said(msg::kGraphicsWriteError, graphicsPath(0x86fa01)));
    EXPECT_EQ(readText("log.txt"), "earlier log\n");
    EXPECT_EQ(readText("arquivos"), "not a directory");
}

TEST_F(Extraction, TableOrBlockOutsideTheImageWritesNothing)
{
    // An image that ends before the table.
    Bytes shortRom(0x20000, 0);
    writeInternalHeader(shortRom, kExpectedTitle, 0x20);
    writeBytes("short.smc", shortRom);
    Outcome run = extract({"-i", "short.smc"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, kBanner + "checksum: 1234\nEntrada 86fa01 da tabela fora da ROM.\n");
    expectNothingWritten();

    // After an extraction and an edit, an image whose last block runs past its end: the edit,
    // every other file and the log stay as they were.
    ASSERT_EQ(extract({"-i", "rom.smc"}).status, 0);
    writeBytes(graphicsPath(0x86fa01), Bytes(game_.graphics[0].size(), 0x55));
    Bytes image = game_.image;
    writeTableEntry(image, 164, pcToLoRom(static_cast<uint32_t>(image.size() - 1)), 16);
    image.back() = 0x00;
    writeBytes("cut.smc", image);
    const std::string log = readText("log.txt");
    const Snapshot last = snapshot(graphicsPath(0x86fd35));
    const std::set<std::string> files = directoryListing();
    run = extract({"-i", "cut.smc"}, "s");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, kBanner + said(msg::kEditNotInRom, "grafico_86fa01.bin") + question() + checksumLine() +
                              said(msg::kBlockOutsideRom, 0x86fd35, 0xafffff));
    EXPECT_EQ(readText("log.txt"), log);
    EXPECT_EQ(readBytes(graphicsPath(0x86fa01)), Bytes(game_.graphics[0].size(), 0x55));
    expectUnchanged(graphicsPath(0x86fd35), last);
    EXPECT_EQ(directoryListing(), files);
}

TEST_F(Extraction, BlockLengthCountsOnlyUpToTheLastToken)
{
    // Entry 0: declared size 3, control byte 1F and three literals, then unrelated bytes.
    Bytes image = game_.image;
    const uint32_t offset = 0x30000;
    const Bytes block = hexBytes("1F 78 79 7A 99 99");
    std::copy(block.begin(), block.end(), image.begin() + offset);
    // Each bank maps 0x8000 bytes of the file, so offset 0x30000 is the start of the seventh bank,
    // address 868000.
    writeTableEntry(image, 0, pcToLoRom(offset), 3);
    writeBytes("rom.smc", image);
    ASSERT_EQ(extract({"-i", "rom.smc"}).status, 0);
    // Control byte plus three literals make length 4, and 030000 + 4 gives the end offset 030004.
    // The two 99 bytes do not count, although the control byte has flags left over.
    EXPECT_EQ(readLogLines()[2], "grafico_86fa01.bin 868000 0004 030004");
    EXPECT_EQ(readBytes(graphicsPath(0x86fa01)), hexBytes("78 79 7A"));
}

TEST_F(Extraction, AnOverrunningBlockGivesTheWholeProducedLength)
{
    // Declared size 2, but the reference produces 3 more bytes after the literal.
    Bytes image = game_.image;
    const Bytes block = hexBytes("40 41 0C 01");
    std::copy(block.begin(), block.end(), image.begin() + 0x30000);
    // The literal gives 1 byte, still short of 2, so the reference is decoded as well and its 3
    // bytes are all kept: the file has 4 bytes.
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
    // Files may not grow past 100 bytes: the first graphics file does not fit.
    writeText("log.txt", "earlier log\n");
    const Outcome run = underFileSizeLimit(100, [] { return extract({"-i", "rom.smc"}); });

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, kBanner + checksumLine() + said(msg::kGraphicsWriteError, graphicsPath(0x86fa01)));
    EXPECT_EQ(readText("log.txt"), "earlier log\n");
}

#endif

TEST_F(Extraction, LeftoversOfDeadWritersGoAndFilesItDoesNotWriteStay)
{
    fs::create_directory("arquivos");
    writeText("arquivos/grafico_86fa01.bin.descompressor-tmp-999999999-0", "a killed run's");
    writeText("log.txt.descompressor-tmp-999999999-3", "a killed run's log");
    writeText("arquivos/notas.txt", "the user's");
    // A run killed while it kept edits, in a folder of its own beside them.
    fs::create_directory("arquivos/editados-1");
    writeText("arquivos/editados-1/grafico_86fa01.bin", "a kept edit");
    writeText("arquivos/editados-1/grafico_86fa06.bin.descompressor-tmp-999999999-1", "half a kept edit");
    ASSERT_EQ(extract({"-i", "rom.smc"}, "s").status, 0);
    EXPECT_FALSE(fs::exists("arquivos/grafico_86fa01.bin.descompressor-tmp-999999999-0"));
    EXPECT_FALSE(fs::exists("log.txt.descompressor-tmp-999999999-3"));
    EXPECT_FALSE(fs::exists("arquivos/editados-1/grafico_86fa06.bin.descompressor-tmp-999999999-1"));
    EXPECT_EQ(readText("arquivos/editados-1/grafico_86fa01.bin"), "a kept edit");
    EXPECT_EQ(readText("arquivos/notas.txt"), "the user's");
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator("arquivos")) files += entry.path().extension() == ".bin";
    EXPECT_EQ(files, kTableEntries);
}

#ifndef _WIN32  // processes made with fork
// A run ended by a signal at any moment: every graphics file holds its old content or its new,
// and log.txt is the new one only when every file is.
TEST_F(Extraction, AKilledRunLeavesEachFileOldOrNew)
{
    const GameRom older = buildGameRom(12);
    writeBytes("old.smc", older.image);
    ASSERT_EQ(extract({"-i", "old.smc"}).status, 0);
    const std::string oldLog = readText("log.txt");
    // The signals are spread over the time a whole run takes here, and a little past it.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(extract({"-i", "rom.smc"}, "s").status, 0);
    const auto runTime = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    ASSERT_EQ(extract({"-i", "old.smc"}, "s").status, 0);
    constexpr int kAttempts = 40;
    std::set<int> outcomes;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        SCOPED_TRACE(attempt);
        const pid_t child = fork();
        if (child == 0) {
            // What the run says when stopped goes to its standard output: here a file.
            const int said = open("said.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (said < 0 || dup2(said, STDOUT_FILENO) < 0) _exit(3);
            std::istringstream answer("s\n");
            std::ostringstream out;
            _exit(runDescompressor(std::vector<std::string>{"descompressor", "-i", "rom.smc"}, answer, out));
        }
        usleep(static_cast<useconds_t>(runTime.count() * 6 / 5 * attempt / kAttempts));
        kill(child, SIGTERM);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        const int outcome = WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
        outcomes.insert(outcome);
        // Status 1 and its message, or done; the signal itself ends only a run not yet started.
        const bool beforeTheStart = outcome == 100 + SIGTERM;
        ASSERT_TRUE(outcome == 0 || outcome == 1 || beforeTheStart) << outcome;
        if (outcome == 1) {
            EXPECT_EQ(readText("said.txt"), kInterruptedLine);
        }

        size_t fresh = 0;
        for (uint32_t i = 0; i < kTableEntries; ++i) {
            const std::string path = graphicsPath(tableEntryAddress(i));
            ASSERT_TRUE(fs::is_regular_file(path)) << path;
            const Bytes bytes = readBytes(path);
            const bool isNew = bytes == game_.graphics[i];
            ASSERT_TRUE(isNew || bytes == older.graphics[i]) << path << " is neither its old content nor its new";
            fresh += isNew;
        }
        if (beforeTheStart) {
            EXPECT_EQ(fresh, 0u);
        }
        const std::string log = readText("log.txt");
        if (log != oldLog) {
            EXPECT_EQ(fresh, kTableEntries) << "log.txt names files that are not yet written";
        }
        for (const auto& entry : fs::directory_iterator("arquivos"))
            EXPECT_TRUE(entry.path().extension() == ".bin" || entry.path().filename() == "registro.txt")
                << entry.path() << " is left behind";
        // Back to the old set for the next attempt.
        ASSERT_EQ(extract({"-i", "old.smc"}, "s").status, 0);
    }
    EXPECT_EQ(outcomes.count(1), 1u) << "no run was caught in the middle";
}
#endif
