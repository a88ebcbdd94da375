/*
 * Runs the compressor's insertion on a small workspace and pins what it prints and what it writes.
 * The fixture places a generated game image as rom.smc and extracts it, which leaves log.txt and
 * the graphics files a run reads; each test then changes the ROM, the log, a file or the arguments
 * and calls insert. Checks compare the whole text of the output, the pointers in the table and a
 * hash of the packed region, and a refused run must leave the ROM as it was. Cases that share one
 * workspace have to put back what the one before them changed. The placement of moved blocks is
 * tested at the end by itself, with plain numbers and no files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#endif
#ifndef _WIN32
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "compress.h"
#include "graphics_table.h"
#include "console.h"
#include "extraction_log.h"
#include "insert.h"
#include "layout.h"
#include "placement.h"
#include "rom.h"
#include "support/program_texts.h"
#include "support/workspace.h"
#include "rom_builder.h"

namespace fs = std::filesystem;
namespace msg = compressor_messages;

namespace {

const std::string kBanner = kCompressorBannerLine;
const std::string kSuccess = said(msg::kSuccess);

// Reads a table pointer, stored low byte first: 00 80 1A gives 0x1A8000. The position counts from
// the start of the file, so for an image behind a copier header the caller adds the 512 bytes.
uint32_t pointerAt(const Bytes& rom, size_t position)
{
    return load24(rom, position);
}

// Length of all blocks packed one after another by the default coder, 0x17AB6. A whole run from
// 0xD0000 therefore ends at 0xE7AB6, which is bank 0x1C, address 0xFAB6, printed with the high
// bank bit set as 9cfab6.
constexpr uint32_t kRegionLength = kPackedLength;
constexpr uint64_t kRegionHash = kPackedHash;
// The first entry's block, and the second's.
constexpr uint32_t kFirstLength = 0x108;
// Added to the first length it gives 0x495, the end of the second block when both are packed from
// the start of a region.
constexpr uint32_t kSecondLength = 0x38d;


// Workspace with a ROM already extracted, the state in which a user starts to edit. Tests take the
// pristine image from game_ when they need a ROM other than the one on disk, and must rewrite
// log.txt themselves when they want fewer entries than the extraction listed.
class Insertion : public Workspace {
protected:
    // The order matters: the workspace has to exist before the game is placed in it, and the
    // extraction reads the placed ROM. A fatal failure here keeps the test's body from running on
    // a half-made workspace.
    void SetUp() override
    {
        Workspace::SetUp();
        game_ = placeGame(11);
        ASSERT_EQ(extractWithoutRecord({"-i", "rom.smc"}).status, 0);
    }

    // The output of a run over all 165 entries from `base`: banner, 165 progress lines whose
    // last one is `lastProgress`, success. The clean ROM's copy, which the first update in place
    // keeps, and the update then said are no part of it.
    static void expectWholeRun(Outcome run, const std::string& lastProgress, bool header = false)
    {
        // The outcome is taken by value because the optional lines are cut out of it below; the
        // caller's copy stays whole for further checks.
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output.rfind(kBanner, 0), 0u);
        // Whether these two lines appear depends on the runs made before in the same workspace, so
        // they are removed where found. Left in, they would stand between the last progress line
        // and the success text and break the comparison of the tail.
        for (const std::string& line : {said(msg::kCleanCopyKept, "rom.original.smc"), said(msg::kRomUpdated, "rom.smc")})
            if (const size_t at = run.output.find(line); at != std::string::npos) run.output.erase(at, line.size());
        // Counts the progress lines by their opening word. Searching again from one past the last
        // hit moves the search on; from the hit itself it would find the same line for ever.
        size_t lines = 0;
        for (size_t at = run.output.find("posBuff: "); at != std::string::npos; at = run.output.find("posBuff: ", at + 1)) ++lines;
        EXPECT_EQ(lines, kTableEntries);
        // The notice about a copier header comes after the progress and before the success text.
        // The length is capped with min because an output shorter than the tail would otherwise
        // give a start position past its end, and substr would throw instead of showing the
        // difference.
        const std::string tail = lastProgress + (header ? said(msg::kRomHasHeader) : "") + kSuccess;
        EXPECT_EQ(run.output.substr(run.output.size() - std::min(run.output.size(), tail.size())), tail);
    }

    std::string logHead(int count) const { return "rom.smc\n" + std::to_string(count) + "\n"; }

    // The image as built, with each entry's pointer, graphics and block length. It stays the same
    // while rom.smc is rewritten, so it is the source for every variant of the ROM made here.
    GameRom game_;
};

}  // namespace

// With no arguments all 165 blocks go to 0xD0000, one after another, and the table is pointed at
// them. The test then walks the whole image to show that nothing else was touched.
TEST_F(Insertion, DefaultsPackEveryBlockFromD0000)
{
    const Bytes before = readBytes("rom.smc");
    const Outcome run = insert({});
    expectWholeRun(run, "posBuff: 9cfab6 [017ab6]\n");
    const Bytes after = readBytes("rom.smc");
    EXPECT_EQ(hashOf(after, 0xD0000, kRegionLength), kRegionHash);
    // 0xD0000 is 0x1A banks of 32 KiB, and a LoROM bank is seen from address 0x8000, hence
    // 1A:8000, low byte first. The next entry lies 5 bytes on, at 0x37A06, and points 0x108
    // further.
    EXPECT_EQ(Bytes(after.begin() + 0x37A01, after.begin() + 0x37A04), hexBytes("00 80 1A"));
    EXPECT_EQ(pointerAt(after, 0x37A06), 0x1A8000 + kFirstLength);
    EXPECT_EQ(after.size(), before.size());
    // Only the pointers and the packed bytes changed; the declared sizes stay.
    for (size_t i = 0; i < after.size(); ++i) {
        // An entry has 5 bytes, the pointer in the first three and the declared size in the last
        // two, and 165 of them fill 0x37A01 to 0x37D39. So 0x37A06 gives remainder 0 and may
        // change, while 0x37A04 gives 3 and may not. The lower bound is tested first because the
        // subtraction would wrap below it.
        const bool inRegion = i >= 0xD0000 && i < 0xD0000 + kRegionLength;
        const bool inPointer = i >= 0x37A01 && i < 0x37D3A && (i - 0x37A01) % 5 < 3;
        if (!inRegion && !inPointer) {
            ASSERT_EQ(after[i], before[i]) << std::hex << i;
        }
    }
}

// Base and size are hexadecimal, with or without 0x or 0X, and leading zeros change nothing: they
// neither mean octal nor count towards the 32-bit limit. The packed bytes are the same wherever
// they go, so one hash serves every case.
TEST_F(Insertion, RegionGivenOnTheCommandLine)
{
    struct Case {
        std::vector<std::string> args;
        uint32_t base;
        // The pointer as the table holds it, without the high bank bit that the progress line
        // shows: 0x100000 is bank 0x20, so 0x208000 here, while that run's last line prints
        // a2fab6.
        uint32_t firstPointer;
    };
    const Bytes original = readBytes("rom.smc");
    const Case cases[] = {
        {{"-p", "100000", "80000"}, 0x100000, 0x208000},
        {{"-p", "0xD0000", "0x6D800"}, 0xD0000, 0x1A8000},
        {{"-p", "1", "2", "-p", "0X120000", "0x6d800"}, 0x120000, 0x248000},  // the last one wins
        {{"-pxyz", "0D0000", "00000000080000"}, 0xD0000, 0x1A8000},          // any argument that begins with -p
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        // Each run moves the pointers in rom.smc, so every case begins again from the extracted
        // ROM; otherwise a pointer left by the case before could pass for a right one.
        writeBytes("rom.smc", original);
        const Outcome run = insert(c.args);
        expectWholeRun(run, formatted("posBuff: %06x [%06x]\n", pcToLoRom(c.base + kRegionLength), kRegionLength));
        const Bytes rom = readBytes("rom.smc");
        EXPECT_EQ(hashOf(rom, c.base, kRegionLength), kRegionHash);
        EXPECT_EQ(pointerAt(rom, 0x37A01), c.firstPointer);
    }
}

// Only offsets in the file move by 0x200: the table's first pointer is found at 0x37C01 and the
// blocks at 0xD0200. The pointer's value and the addresses printed count the ROM data alone and
// are the same as without the header.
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

// A log that was retyped or saved by another editor still names the same entries: line ends,
// blanks before a name, fields after it, blank lines at the end and the case of the digits make no
// difference. The space in the ROM's new name shows that the first line is taken whole.
TEST_F(Insertion, LogVariantsThatReadTheSame)
{
    const std::string lines = "grafico_86fa01.bin 1a8000 0abc 0d0abc\r\n"
                              "  grafico_86FA06.bin\textra fields\r\n"
                              "\r\n \r\n";  // blank lines after the last entry
    fs::rename("rom.smc", "my rom.smc");
    const std::string upperCase = graphicsFilePath("grafico_86FA06.bin").string();
#ifndef _WIN32  // on Windows names that differ in case only are one file already
    // On a file system that tells case apart, the lower-case name is now gone, so the run can
    // succeed only by reaching the file under the spelling the log gives.
    fs::rename(graphicsPath(0x86fa06), upperCase);
#endif
    // As Notepad saves it again: a UTF-8 BOM, which is no part of the ROM's name, and CR LF.
    writeText("log.txt", "\xEF\xBB\xBF" "my rom.smc\r\n2\r\n" + lines);
    const Outcome run = insert({});
    EXPECT_EQ(run.status, 0);
    // A progress line tells where the next block would start, not where its own began: 0x108 after
    // the first block, 0x495 after the second.
    const uint32_t ends[] = {kFirstLength, kFirstLength + kSecondLength};
    std::string progress;
    for (const uint32_t end : ends) progress += formatted("posBuff: %06x [%06x]\n", pcToLoRom(0xD0000 + end), end);
    EXPECT_EQ(run.output, kBanner + progress + said(msg::kCleanCopyKept, "my rom.original.smc") + kSuccess);
    const Bytes rom = readBytes("my rom.smc");
    EXPECT_EQ(pointerAt(rom, 0x37A01), 0x1A8000u);
    EXPECT_EQ(pointerAt(rom, 0x37A06), 0x1A8000 + kFirstLength);
}

// Started by a double click (a console of its own, no argument), compressor never repacks the
// ROM unasked: with nothing edited it says so and writes nothing; else it asks, and only an
// answer other than n writes.
TEST_F(Insertion, StartedAloneItAsksBeforeWritingTheRom)
{
    // Stands for the double click: the program's name is the only argument, and a stream is handed
    // over to read the answer from. The text given is all the input there is, so an empty one is
    // the end of input at the question.
    auto run = [](const std::string& answer) {
        std::istringstream in(answer);
        std::ostringstream out;
        const std::vector<std::string> args = {"compressor"};
        const int status = runCompressor(args, out, &in);
        return Outcome{status, out.str()};
    };
    // Taken before any edit and used for every refusal below, so a write by one of them shows.
    const Snapshot clean = snapshot("rom.smc");
    // An answer is ready here, yet the output holds no question: with nothing edited the run ends
    // before asking.
    const Outcome untouched = run("s\n");
    EXPECT_EQ(untouched.status, 0);
    EXPECT_EQ(untouched.output, kBanner + said(msg::kNothingChanged));
    expectUnchanged("rom.smc", clean);

    // One byte is flipped and the length stays, since a file of another length than declared would
    // be refused for that and never reach the question.
    Bytes edited = readBytes(graphicsPath(0x86fa01));
    edited[0] ^= 0xFF;
    writeBytes(graphicsPath(0x86fa01), edited);
    const std::string question = kBanner + said(msg::kConfirmUpdate, kTableEntries, "rom.smc");
    // Blanks before the letter and its case do not matter, nor does a missing line end. The end of
    // input counts as a refusal, so a run whose input is closed does not write.
    for (const char* refusal : {"n\n", "  N", ""}) {
        SCOPED_TRACE(refusal);
        const Outcome refused = run(refusal);
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.output, question + said(msg::kNotConfirmed));
        expectUnchanged("rom.smc", clean);
        // The clean copy belongs to the writing: a run that was refused must not leave one behind.
        EXPECT_FALSE(fs::exists("rom.original.smc"));
    }
    const Outcome yes = run("s\n");
    EXPECT_EQ(yes.status, 0) << yes.output;
    EXPECT_EQ(yes.output.rfind(question, 0), 0u) << yes.output;
    EXPECT_NE(readBytes("rom.smc"), clean.bytes);
}

// A count of 0 is a valid log, not an error. The output has neither progress nor a clean copy
// kept, as nothing is written.
TEST_F(Insertion, NoEntriesWritesNothing)
{
    const Bytes before = readBytes("rom.smc");
    writeText("log.txt", "rom.smc\n0\n");
    const Outcome run = insert({});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, kBanner + kSuccess);
    EXPECT_EQ(readBytes("rom.smc"), before);
}

// The limit is exact: 0x17AB6 bytes hold the blocks, 0x17AB5 do not. The refused run comes first
// and leaves the ROM alone, so the accepted one starts from the same state.
TEST_F(Insertion, RegionExactlyFullIsAcceptedOneByteLessIsNot)
{
    const Bytes before = readBytes("rom.smc");
    Outcome run = insert({"-p", "d0000", formatted("%x", kRegionLength - 1)});
    EXPECT_EQ(run.status, 1);
    // The last block no longer fits: its progress line is missing, and the detail says where.
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '['), 164 + 1);
    // Sizes in decimal; the shortest blocks would fit, and the detail says so.
    const std::string shortfall = saidBare(msg::kRegionFull, 0x86fd35, graphicsPath(0x86fd35), 0, 0, "");
    // The message was formatted with zeros for the sizes only to get its first line, which serves
    // to find where the detail starts. The number after "ocupariam " (10 characters with the
    // blank) is then read back and put into the full message, so the length of the shortest coding
    // is not pinned here, only that it is below the region's size.
    const std::string detail = run.output.substr(run.output.find(shortfall.substr(0, shortfall.find('\n'))));
    const size_t shortest = std::stoul(detail.substr(detail.rfind("ocupariam ") + 10));
    EXPECT_LT(shortest, kRegionLength - 1);
    EXPECT_EQ(detail, said(msg::kRegionFull, 0x86fd35, graphicsPath(0x86fd35), kRegionLength, kRegionLength - 1,
                           msg::kOptimalFits.format(static_cast<unsigned>(shortest))));
    EXPECT_EQ(readBytes("rom.smc"), before);

    run = insert({"-p", "d0000", formatted("%x", kRegionLength)});
    expectWholeRun(run, formatted("posBuff: %06x [%06x]\n", pcToLoRom(0xD0000 + kRegionLength), kRegionLength));
}

// The round trip a user relies on: edit, insert, extract again, and every file comes back byte for
// byte. One edit spoils the runs in the second file, the other makes the last file all zeros, so
// one block tends to grow and one to shrink.
TEST_F(Insertion, EditCycleGivesTheEditedFilesBack)
{
    Bytes edited = readBytes(graphicsPath(0x86fa06));
    for (size_t i = 0; i < edited.size(); i += 3) edited[i] ^= 0xA5;
    writeBytes(graphicsPath(0x86fa06), edited);
    writeBytes(graphicsPath(0x86fd35), Bytes(readBytes(graphicsPath(0x86fd35)).size(), 0));
    std::vector<Bytes> files;
    // Read after the edits, as these are the contents the second extraction must give.
    for (uint32_t i = 0; i < kTableEntries; ++i) files.push_back(readBytes(graphicsPath(tableEntryAddress(i))));

    ASSERT_EQ(insert({}).status, 0);
    // Without this, a file the extraction failed to write would still be there with the right
    // bytes, and the comparison would pass for nothing.
    fs::remove_all("arquivos");
    ASSERT_EQ(extractWithoutRecord({"-i", "rom.smc"}).status, 0);
    for (uint32_t i = 0; i < kTableEntries; ++i) EXPECT_EQ(readBytes(graphicsPath(tableEntryAddress(i))), files[i]) << i;
}

// The lower end of the declared size. One byte packs to 00 7E and two to 00 7E 7E, so the blocks
// end at 2 and 5 bytes into the region, as the progress lines say.
TEST_F(Insertion, TheSmallestFilesOfTheirDeclaredSize)
{
    // Entries declared 1 and 2 bytes long: a block of a control byte and the literals.
    Bytes image = game_.image;
    // The declared sizes are lowered in the table to match the tiny files, since a file must have
    // exactly its entry's declared length. The pointers are kept as they were.
    writeTableEntry(image, 0, game_.pointers[0], 1);
    writeTableEntry(image, 1, game_.pointers[1], 2);
    writeBytes("rom.smc", image);
    writeText("log.txt", logHead(2) + "grafico_86fa01.bin\ngrafico_86fa06.bin\n");
    writeBytes(graphicsPath(0x86fa01), hexBytes("7E"));
    writeBytes(graphicsPath(0x86fa06), hexBytes("7E 7E"));
    const Outcome run = insert({});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, kBanner + "posBuff: 9a8002 [000002]\nposBuff: 9a8005 [000005]\n" + said(msg::kCleanCopyKept, "rom.original.smc") + kSuccess);
    const Bytes patched = readBytes("rom.smc");
    EXPECT_EQ(Bytes(patched.begin() + 0xD0000, patched.begin() + 0xD0005), hexBytes("00 7E 00 7E 7E"));
}

// 0xFFFF is the most the 16-bit declared size can hold, so this is the longest input a block can
// have. The file packs to 0x680C bytes, and the hash pins them.
TEST_F(Insertion, AFileOfTheLargestDeclaredSize)
{
    Bytes image = game_.image;
    writeTableEntry(image, 0, game_.pointers[0], 0xFFFF);
    writeBytes("rom.smc", image);
    writeText("log.txt", logHead(1) + "grafico_86fa01.bin\n");
    Bytes big(0xFFFF);
    // The product is formed before the shift and the cast keeps the low 8 bits, which gives the
    // same bytes on every run without a stored file.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7919 >> 3);
    writeBytes(graphicsPath(0x86fa01), big);
    const Outcome run = insert({});
    EXPECT_EQ(run.output, kBanner + "posBuff: 9ae80c [00680c]\n" + said(msg::kCleanCopyKept, "rom.original.smc") + kSuccess);
    EXPECT_EQ(hashOf(readBytes("rom.smc"), 0xD0000, 0x680c), 0x74484db6c069469aull);
}

// The image is 0x180000 bytes long and grows only as far as the blocks need, rounded up to 32 KiB,
// whatever size the region has. From 0x190000 the block ends at 0x190108, so the file becomes
// 0x198000 long, although the region reaches to 0x1A0000. The size byte in the header rises only
// when the data passes what it declares: 0B covers 2 MiB, and 0x3F0000 needs 0C.
TEST_F(Insertion, RegionPastTheEndGrowsTheFileToWhole32KiB)
{
    struct Case {
        const char* what;
        bool copierHeader;
        std::vector<std::string> args;
        size_t romData;    // after the run
        uint8_t sizeByte;  // the internal header's, after the run (the image's 2 MiB: 0B)
    };
    const Case cases[] = {
        {"inside the image", false, {"-p", "170000", "10000"}, 0x180000, 0x0B},
        {"a gap of zeros, then the blocks", false, {"-p", "190000", "10000"}, 0x198000, 0x0B},
        {"behind a copier header", true, {"-p", "190000", "10000"}, 0x198000, 0x0B},
        {"past what the size byte declares", false, {"-p", "3E8000", "8000"}, 0x3F0000, 0x0C},
    };
    const std::string log = logHead(1) + "grafico_86fa01.bin\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t header = c.copierHeader ? 512 : 0;
        writeBytes("rom.smc", c.copierHeader ? withCopierHeader(game_.image) : game_.image);
        writeText("log.txt", log);
        // The expected positions come from the same argument the run gets, read as hexadecimal as
        // the program does.
        const uint32_t base = static_cast<uint32_t>(std::stoul(c.args[1], nullptr, 16));
        ASSERT_EQ(insert(c.args).status, 0);
        const Bytes rom = readBytes("rom.smc");
        ASSERT_EQ(rom.size(), header + c.romData);
        EXPECT_EQ(rom[header + kLoRomHeaderOffset + 0x17], c.sizeByte);
        // The conversion gives banks from 0x80 on, while the table keeps them without that bit:
        // 0x190000 becomes 0xB28000 and is stored as 0x328000.
        EXPECT_EQ(pointerAt(rom, header + 0x37A01), pcToLoRom(base) - 0x800000);
        // What lies between the old end and the region must be written as zeros: 0x10000 of them
        // for a base of 0x190000. A region inside the old image has no such gap.
        if (base >= 0x180000) {
            EXPECT_EQ(Bytes(rom.begin() + header + 0x180000, rom.begin() + header + base), Bytes(base - 0x180000, 0));
        }
        // The rest of the file after the block is zeros as well, up to the rounded end.
        EXPECT_TRUE(std::all_of(rom.begin() + header + base + kFirstLength, rom.end(), [](uint8_t b) { return b == 0; }));

        // Both programs read the grown image as before: a second run and a new extraction.
        ASSERT_EQ(insert(c.args).status, 0);
        // Repeating the run changes no byte, so the file does not grow a second time and the size
        // byte is not raised again.
        EXPECT_EQ(readBytes("rom.smc"), rom);
        // Kept in memory before the folder is deleted, to compare with what the new extraction
        // writes.
        const Bytes first = readBytes(graphicsPath(0x86fa01));
        fs::remove_all("arquivos");
        ASSERT_EQ(extractWithoutRecord({"-i", "rom.smc"}).status, 0);
        EXPECT_EQ(readBytes(graphicsPath(0x86fa01)), first);
    }
}

// One table of everything that must stop a run. Each case is checked the same way: status 1, the
// exact output, the ROM unchanged and no new file in the folder. A new refusal needs only a row
// here.
TEST_F(Insertion, RefusalsLeaveTheRomAsItWas)
{
    const std::string entry = "grafico_86fa01.bin\n";
    // Blocks are packed in the order of the log and reported as they are done, so when the second
    // file fails, the first one's line, 9a8108 [000108], has already been printed.
    const std::string firstLine = formatted("posBuff: %06x [%06x]\n", pcToLoRom(0xD0000 + kFirstLength), kFirstLength);
    const std::string usage = kCompressorUsage;
    const auto declared = static_cast<unsigned>(game_.graphics[0].size());
    // ROMs that fail at different points: one has another title in a valid header, the other has
    // the right title but is only 0x20000 bytes long and so ends before the table at 0x37A01.
    Bytes otherGame = game_.image;
    writeInternalHeader(otherGame, "ROCKMAN X2", 0x20);
    Bytes shortRom(0x20000, 0);
    writeInternalHeader(shortRom, kExpectedTitle, 0x20);
    // The refusal of a region that passes where blocks may go (ROM data 3F0000).
    auto pastReach = [](unsigned base, unsigned size) { return said(msg::kRegionOutOfReach, base, size, 0x3f0000); };
    // A case gives the log and the arguments, and prepare makes whatever else it needs on disk,
    // running after the log and the graphics files have been put in place. The output is compared
    // in full, so it must list any progress printed before the refusal.
    struct Case {
        const char* what;
        std::string log;  // empty: no log.txt
        std::vector<std::string> args;
        std::string output;  // after the banner
        std::function<void()> prepare = [] {};
    };
    // Ends of ranges in these messages are inclusive: 7F00 with size 100 reads 7f00 to 7fff. The
    // edges are tried closely: 3E0000 with size 10001 has just one byte past the limit 0x3F0000,
    // 37D39 is the table's last byte, and 37A04 touches only the first entry's declared size. With
    // 40100 the first block would run to 0x40207, over the second entry's old block, which starts
    // at 0x40108 and is still in use because the log leaves that entry out.
    const Case cases[] = {
        // Arguments.
        {"-p without its values", logHead(1) + entry, {"-p", "100000"}, usage},
        {"-p with a size that is no number", logHead(1) + entry, {"-p", "D0000", "ZZZ"},
         said(msg::kBadRegionValue, "ZZZ") + usage},
        {"-p past 32 bits", logHead(1) + entry, {"-p", "100000000", "10"},
         said(msg::kBadRegionValue, "100000000") + usage},
        {"-p negative", logHead(1) + entry, {"-p", "-1", "10000"},
         said(msg::kBadRegionValue, "-1") + usage},
        {"an unknown option", logHead(1) + entry, {"-O"}, said(kUnknownOption, "-O") + usage},
        {"an argument it does not take (a ROM dropped on it, say)", logHead(1) + entry, {"extra"},
         said(msg::kOperandNotTaken, "extra") + usage},
        // The region.
        {"a region past LoROM's reach", logHead(1) + entry, {"-p", "400000", "80000"},
         pastReach(0x400000, 0x80000)},
        // The last 64 KiB below 4 MiB are banks 0x7E-0x7F: work RAM, where a pointer would land.
        {"a region in the banks of work RAM", logHead(1) + entry, {"-p", "3F8000", "8000"},
         pastReach(0x3f8000, 0x8000)},
        {"a region that ends where work RAM begins", logHead(1) + entry, {"-p", "3E0000", "10001"},
         pastReach(0x3e0000, 0x10001)},
        {"an empty region", logHead(1) + entry, {"-p", "D0000", "0"},
         pastReach(0x0d0000, 0)},
        {"a region over the internal header", logHead(1) + entry, {"-p", "0", "30000"},
         said(msg::kRegionOverHeader, 0, 0x2ffff)},
        {"a region ending in the vectors", logHead(1) + entry, {"-p", "7F00", "100"},
         said(msg::kRegionOverHeader, 0x7f00, 0x7fff)},
        {"a region over the table", logHead(1) + entry, {"-p", "37900", "10000"},
         said(msg::kRegionOverTable, 0x37900, 0x478ff, 0x86fa01)},
        {"a region over an entry the log does not list", logHead(1) + entry, {"-p", "37A04", "10000"},
         said(msg::kRegionOverTable, 0x37a04, 0x47a03, 0x86fa01)},
        {"a region over the last entry's size", logHead(1) + entry, {"-p", "37D39", "10"},
         said(msg::kRegionOverTable, 0x37d39, 0x37d48, 0x86fd35)},
        {"blocks over the block of an entry the log does not list", logHead(1) + entry, {"-p", "40100", "1000"},
         said(msg::kRegionOverBlock, 0x86fa06, 0x040108, 0x040494)},
        // log.txt.
        {"no log", "", {}, said(kLogReadError)},
        {"count not a number", "rom.smc\nmuitos\n" + entry, {}, said(kLogBadCount, 2)},
        {"count missing", "rom.smc\n", {}, said(kLogBadCount, 2)},
        {"a negative count", "rom.smc\n-5\n", {}, said(kLogBadCount, 2)},
        {"fewer lines than the count", logHead(3) + entry + "grafico_86fa06.bin\n", {},
         said(kLogMissingLine, 5, 3)},
        {"more lines than the count", logHead(1) + entry + "grafico_86fa06.bin\n", {},
         said(kLogExtraLine, 4, 1)},
        {"a log past the size of any extraction's", "", {},
         said(kLogTooLarge, 1024),
         [] { writeText("log.txt", std::string((1 << 20) + 1, '\n')); }},
        {"a NUL in the ROM's path", std::string("rom.smc\0x\n1\n", 12) + entry, {},
         said(kLogNulInRomPath)},
        {"an entry twice, its digits in another case", logHead(2) + entry + "grafico_86FA01.bin\n", {},
         said(kLogRepeatedEntry, 4, "grafico_86FA01.bin", 3)},
        {"not a graphics name", logHead(1) + "imagem_86fa01.bin\n", {},
         said(kLogBadName, 3, "imagem_86fa01.bin")},
        {"no digits", logHead(1) + "grafico_.bin\n", {}, said(kLogBadName, 3, "grafico_.bin")},
        {"the header's map-mode byte", logHead(1) + "grafico_80ffd5.bin\n", {},
         said(kLogBadName, 3, "grafico_80ffd5.bin")},
        {"short digits", logHead(1) + "grafico_0.bin\n", {}, said(kLogBadName, 3, "grafico_0.bin")},
        {"between two entries", logHead(1) + "grafico_86fa02.bin\n", {},
         said(kLogBadName, 3, "grafico_86fa02.bin")},
        {"past the last entry", logHead(1) + "grafico_86fd3a.bin\n", {},
         said(kLogBadName, 3, "grafico_86fd3a.bin")},
        {"leaves the directory", logHead(2) + entry + "grafico_86fa01/../../rom.smc\n", {},
         said(kLogBadName, 4, "grafico_86fa01/../../rom.smc")},
        // The ROM.
        {"a missing ROM", "sumiu.smc\n1\n" + entry, {}, said(msg::kRomNotFound, "sumiu.smc")},
        {"a directory for a ROM", "arquivos\n1\n" + entry, {}, said(msg::kRomNotFound, "arquivos")},
        {"another game", "other.smc\n1\n" + entry, {},
         said(kWrongGame, "ROCKMAN X2           ", "MEGAMAN X2           "),
         [&] { writeBytes("other.smc", otherGame); }},
        {"a text file", "notes.txt\n1\n" + entry, {},
         said(kInvalidRom) + said(kWrongGame, "", "MEGAMAN X2           "),
         [] { writeText("notes.txt", std::string(300000, 'x')); }},
        {"more than 8 MiB", "huge.smc\n1\n" + entry, {},
         said(kRomTooLarge, "huge.smc"),
         [] {
             writeText("huge.smc", "");
             // One bank of 32 KiB more than the 8 MiB allowed; resizing makes the length without
             // writing the bytes.
             fs::resize_file("huge.smc", 0x800000 + 0x8000);
         }},
        {"an image that ends before the table", "short.smc\n1\n" + entry, {},
         said(msg::kEntryOutsideRom, 3, 0x86fa01), [&] { writeBytes("short.smc", shortRom); }},
        // The graphics files.
        {"a graphics file that cannot be read", logHead(2) + entry + "grafico_86fa0b.bin\n", {},
         firstLine + said(msg::kFileReadError, graphicsPath(0x86fa0b), 1),
         [] { fs::remove(graphicsPath(0x86fa0b)); }},
        {"a directory for a graphics file", logHead(1) + entry, {},
         said(msg::kFileReadError, graphicsPath(0x86fa01), 1),
         [] {
             // The file has to go first, as a directory cannot be made under a name that is taken.
             fs::remove(graphicsPath(0x86fa01));
             fs::create_directory(graphicsPath(0x86fa01));
         }},
        {"an empty graphics file", logHead(1) + entry, {}, said(msg::kEmptyFile, graphicsPath(0x86fa01)),
         [] { writeBytes(graphicsPath(0x86fa01), {}); }},
        {"a longer graphics file", logHead(1) + entry, {},
         said(msg::kLengthMismatch, graphicsPath(0x86fa01), size_t{declared} + 64, declared),
         [&] { writeBytes(graphicsPath(0x86fa01), Bytes(declared + 64, 1)); }},
#ifndef _WIN32  // a sparse file of 100 GB, as POSIX file systems make one at once
        {"a graphics file of 100 GB", logHead(1) + entry, {},
         said(msg::kLengthMismatch, graphicsPath(0x86fa01), size_t{100} << 30, declared),
         [] { fs::resize_file(graphicsPath(0x86fa01), uintmax_t{100} << 30); }},
#endif
        {"a shorter graphics file", logHead(1) + entry, {},
         said(msg::kLengthMismatch, graphicsPath(0x86fa01), size_t{declared} - 32, declared),
         [&] { writeBytes(graphicsPath(0x86fa01), Bytes(declared - 32, 1)); }},
    };
    // Cases delete, shorten or replace these two files, so their contents are held here to be
    // written back before each one.
    const Bytes firstFile = readBytes(graphicsPath(0x86fa01));
    const Bytes thirdFile = readBytes(graphicsPath(0x86fa0b));
    // Taken once for all cases: if one of them altered the ROM, its own check and those after it
    // would tell.
    const Snapshot before = snapshot("rom.smc");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A case may have left a directory under this name, which writing a file would not
        // replace. Removing a path that does not exist is no error, so the step holds for every
        // case.
        fs::remove_all(graphicsPath(0x86fa01));
        writeBytes(graphicsPath(0x86fa01), firstFile);
        writeBytes(graphicsPath(0x86fa0b), thirdFile);
        // Removed each time so that a case with an empty log text really runs without log.txt,
        // unless prepare writes one.
        fs::remove("log.txt");
        if (!c.log.empty()) writeText("log.txt", c.log);
        c.prepare();
        // Listed after prepare, or the files it makes would be counted as left behind by the run.
        const std::set<std::string> files = directoryListing();
        const Outcome run = insert(c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, kBanner + c.output);
        expectUnchanged("rom.smc", before);
        EXPECT_EQ(directoryListing(), files) << "nothing is left beside the ROM";
    }
    // Checked after all the cases, since opening a missing path for writing could have created it.
    EXPECT_FALSE(fs::exists("sumiu.smc")) << "a missing ROM is never created";
}

// A block of an entry the run does not repack may lie where the run writes: on the pointer
// table, or on the header's checksum. The run is refused, naming that entry, and writes nothing.
TEST_F(Insertion, AKeptBlockIsNeverWrittenOver)
{
    // The sixth entry stays where it is in each case, either because -e finds it unedited or
    // because the log does not list it.
    const uint32_t keptEntry = tableEntryAddress(5);
    struct Case {
        const char* what;
        // The block is not written there: the bytes already at that place, the table's or the
        // header's own, are read as a block. That is why a rewrite of the table or the checksum
        // would change what this entry unpacks to.
        uint32_t blockAt;  // the kept entry's block, at this ROM-data offset
        std::vector<std::string> args;
        bool logListsIt;
    };
    const Case cases[] = {
        {"on the table, with -e", 0x37A01, {"-e"}, true},
        {"on the table, the log leaving it out", 0x37A01, {}, false},
        {"on the checksum, with -e -c", 0x7FD4, {"-e", "-c"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes image = game_.image;
        const size_t position = tableEntryOffset(keptEntry);
        store24(image, position, pcToLoRom(c.blockAt));
        // A short declared size keeps the block to a few bytes at the chosen place. The extraction
        // below has to accept it, so that the kept entry has a file like the others.
        store16(image, position + kDeclaredSizeField, 12);
        writeBytes("rom.smc", image);
        fs::remove_all("arquivos");
        ASSERT_EQ(extractWithoutRecord({"-i", "rom.smc"}).status, 0);
        // One other file edited, and made larger than its block, so that it moves.
        Bytes noise(readBytes(graphicsPath(tableEntryAddress(0))).size());
        // A fixed seed gives the same noise on every run. The arithmetic is unsigned and wraps by
        // rule, and the shift takes bits from the upper part, which repeat less soon than the low
        // ones. Bytes like these hardly pack, so the block outgrows its place, moves, and its
        // pointer in the table must be rewritten.
        uint32_t state = 3;
        for (uint8_t& byte : noise) byte = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 23);
        writeBytes(graphicsPath(tableEntryAddress(0)), noise);
        if (!c.logListsIt) {
            std::vector<std::string> lines = readLogLines();
            // Two head lines come before the entries, so entry 5 is at index 7. The count on the
            // second line is lowered with it, as otherwise the run would stop at the log for a
            // missing line and never come to the kept block.
            lines.erase(lines.begin() + 2 + 5);
            lines[1] = std::to_string(kTableEntries - 1);
            writeText("log.txt", logText(lines));
        }
        const Snapshot before = snapshot("rom.smc");
        const Outcome run = insert(c.args);
        EXPECT_EQ(run.status, 1);
        // The end of the block and the rest of the message are not known here, so zeros stand in
        // for them and the text is cut before the range's end. What is compared names the entry
        // and the start of its block.
        const std::string kept = saidBare(msg::kKeptBlockOverwritten, keptEntry, c.blockAt, 0, 0);
        EXPECT_NE(run.output.find(kept.substr(0, kept.find("-0x"))), std::string::npos) << run.output;
        expectUnchanged("rom.smc", before);
    }
}

// An edit whose default block no longer fits over its old one, where the shortest block still
// does: the hint says so, not that the blocks would take 0 bytes of the region.
TEST_F(Insertion, TheHintSaysWhenTheShortestBlocksFitWhereTheyAre)
{
    const Bytes original = readBytes(graphicsPath(0x86fa01));
    // The room the edited block has if it is to stay where it is: with -e a block goes over its
    // old one when it is no longer than that.
    const uint32_t current = game_.blockLengths[0];
    // Packs into a buffer of the worst-case length, so neither coder can run out of room, and
    // gives the length the block came to.
    auto lengthOf = [](const Bytes& file, bool optimal) {
        Bytes block(maxBlockLength(file.size()));
        return optimal ? compressBlockOptimal(file, block) : compressBlock(file, block);
    };
    // One byte changed, tried until the default block outgrows the old one and the shortest does not.
    std::optional<Bytes> edited;
    // Tries three values at each position and stops at the first edit that separates the two
    // coders. The inner break leaves only the values; the outer loop ends because the result is
    // now set.
    for (size_t at = 0; at < original.size() && !edited; ++at)
        for (const uint8_t value : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t(original[at] ^ 0x5A)}) {
            Bytes candidate = original;
            candidate[at] = value;
            if (lengthOf(candidate, false) > current && lengthOf(candidate, true) <= current) {
                edited = candidate;
                break;
            }
        }
    ASSERT_TRUE(edited) << "no such edit of this fixture";
    writeBytes(graphicsPath(0x86fa01), *edited);
    // A region of one byte, where no moved block fits.
    const Outcome run = insert({"-e", "-p", "100000", "1"});
    // The default block is too long for its old place and cannot go into a region of one byte, so
    // the run is refused and the hint is printed.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(said(msg::kOptimalFitsInPlace)), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("ocupariam 0 bytes"), std::string::npos);
    // The same edit with -o goes over its own old block and needs nothing of the region, so even
    // one byte of region is enough.
    EXPECT_EQ(insert({"-e", "-o", "-p", "100000", "1"}).status, 0) << "and -o does fit them";
}

// A ROM the user may not write is named so, not as missing.
#ifndef _WIN32
// The run as a user who may not write a read-only file: root, as CI runs, is not one, so a child
// process drops to "nobody" first (the folder opened to it, the ROM still read-only).
Outcome insertAsAnOrdinaryUser(const std::vector<std::string>& arguments)
{
    // A user other than root is already bound by the file's permissions, so the run needs no child
    // process.
    if (geteuid() != 0) return insert(arguments);
    // The child will be neither owner nor group of this folder, so it is opened to all; a run
    // stopped by the folder would not show what the ROM's own permissions do.
    fs::permissions(".", fs::perms::all);
    int output[2];
    if (pipe(output) != 0) return {-1, "no pipe"};
    const pid_t child = fork();
    if (child == 0) {
        close(output[0]);
        // The order is needed: the groups and the group id can be changed only while the process
        // is still root, so the user id goes last. If any step fails the child ends with 3 and
        // does not run as root.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        const Outcome run = insert(arguments);
        // The result crosses the pipe as the status, a line end and then the output. The parent
        // splits at the first line end, so later ones in the output do no harm.
        const std::string said = std::to_string(run.status) + "\n" + run.output;
        // _exit leaves at once, without the exit handlers and buffered output inherited from the
        // test program, which belong to the parent. A write that falls short ends with 4.
        _exit(write(output[1], said.data(), said.size()) == static_cast<ssize_t>(said.size()) ? 0 : 4);
    }
    // The parent must close its own writing end, or the read below would never see the end of the
    // data, as one writer would remain.
    close(output[1]);
    std::string said;
    char buffer[4096];
    // Read to the end before waiting for the child: a child whose output filled the pipe would
    // block in write, and a parent waiting first would never empty it.
    for (ssize_t got; (got = read(output[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(got));
    close(output[0]);
    int status = 0;
    waitpid(child, &status, 0);
    fs::permissions(".", fs::perms::owner_all);
    // The exit code has a meaning only if the child ended normally, so that is tested first. A
    // child that failed gives status -1, which no expectation of a refusal takes for 1.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || said.find('\n') == std::string::npos)
        return {-1, "the child as nobody ended with " + std::to_string(status)};
    return {std::stoi(said.substr(0, said.find('\n'))), said.substr(said.find('\n') + 1)};
}

// Not in the Windows build: Wine, run by root as CI runs it, writes a read-only file and has no
// other user to become. The check is the same code on every system (the ROM opened to be written).
TEST_F(Insertion, AReadOnlyRomIsNamedSo)
{
    // Write permission is taken from owner, group and others alike, so the result does not depend
    // on which of them the run counts as.
    fs::permissions("rom.smc", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const Outcome run = insertAsAnOrdinaryUser({});
    fs::permissions("rom.smc", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, kBanner + said(msg::kRomReadOnly, "rom.smc"));
}
#else
// An emulator that keeps the ROM open and lets nothing else write it: named so, the ROM as it was.
TEST_F(Insertion, ARomHeldOpenByAnotherProgramIsNamedSo)
{
    const Snapshot before = snapshot("rom.smc");
    // Sharing for reading only lets the run open the ROM to read it, while an attempt to open it
    // for writing fails as long as the handle is held.
    const HANDLE held = CreateFileW(L"rom.smc", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const Outcome run = insert({});
    // Closed before the checks, so that they look at the file with no handle in the way and a
    // failed one leaves nothing open.
    CloseHandle(held);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, kBanner + said(kRomHeldOpen, "rom.smc"));
    expectUnchanged("rom.smc", before);

    // So is the image of an earlier run with -s, still open in the emulator that tests it.
    writeBytes("hack.smc", readBytes("rom.smc"));
    // The output file must exist before it is held, since OPEN_EXISTING creates none. The log's
    // ROM is free this time, so the refusal can only come from the file named by -s.
    const Snapshot hack = snapshot("hack.smc");
    const HANDLE testing = CreateFileW(L"hack.smc", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(testing, INVALID_HANDLE_VALUE);
    const Outcome saved = insert({"-s", "hack.smc"});
    CloseHandle(testing);
    EXPECT_EQ(saved.status, 1);
    EXPECT_EQ(saved.output, kBanner + said(kRomHeldOpen, "hack.smc"));
    expectUnchanged("hack.smc", hack);
    expectUnchanged("rom.smc", before);
}
#endif

// Help is answered with status 0 in either spelling, before the ROM is touched. The text is pinned
// in full, so an option added or reworded has to be changed here too.
TEST_F(Insertion, HelpPrintsTheUsageAndTouchesNothing)
{
    const Snapshot before = snapshot("rom.smc");
    for (const char* help : {"-h", "--help"}) {
        const Outcome run = insert({help});
        EXPECT_EQ(run.status, 0);
        // Accented letters are expected as single bytes, E3 for the a with a tilde. Some strings
        // are split after an escape because a hex escape takes every hex digit that follows:
        // "\xe7" and "alho" in one literal would read the a as part of the number.
        EXPECT_EQ(run.output, kBanner + kCompressorUsage +
                                  "  -p <base> <tamanho>       a regi\xe3o livre, em hexadecimal (padr\xe3o D0000 6D800)\n"
                                  "  -o                        blocos m\xednimos: mais lento, para quando n\xe3o cabe\n"
                                  "  -c                        reescreve o checksum do cabe\xe7" "alho interno\n"
                                  "  -s <arquivo>              grava a ROM nova nesse arquivo; a do log.txt s\xf3 \xe9 lida\n"
                                  "  -b <patch.bps|patch.ips>  grava tamb\xe9m um patch BPS ou IPS da ROM limpa para a gravada\n"
                                  "  -a <rom>                  a ROM a que o patch de -b se aplica (padr\xe3o: a ROM limpa do registro)\n"
                                  "  -e                        s\xf3 os gr\xe1" "ficos editados: os outros ficam onde est\xe3o\n"
                                  "  -n                        simula: mostra o plano sem gravar nada\n"
                                  "  -h, --help                mostra este uso e sai\n"
                                  "  --version                 mostra a vers\xe3o (mmx2gfx " MMX2GFX_VERSION ") e sai\n");
        expectUnchanged("rom.smc", before);
    }
}

#ifndef _WIN32  // no FIFOs to make on Windows
TEST_F(Insertion, AFifoNamedLikeTheLogIsRefusedAtOnce)
{
    // mkfifo fails on a name that exists, so the log of the extraction goes first. Opening a FIFO
    // to read blocks until someone opens it to write; nobody does here, so a run that simply
    // opened the log would hang.
    fs::remove("log.txt");
    ASSERT_EQ(mkfifo("log.txt", 0600), 0);
    const Outcome run = insert({});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, kBanner + said(kLogReadError));
}
#endif

#ifndef _WIN32  // a file-size limit makes the write fail; Windows has none to set
// Two promises about replacing the ROM: the new file has the old one's permissions, and a write
// that fails part way leaves the old file whole with nothing beside it.
TEST_F(Insertion, ReplacementKeepsPermissionsAndAFailedWriteLeavesTheRom)
{
    writeText("log.txt", logHead(1) + "grafico_86fa01.bin\n");
    // Read for the group and nothing for others, a mode unlikely to come from the defaults of a
    // new file, so a replacement that did not copy it would show.
    const auto permissions = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions("rom.smc", permissions);
    ASSERT_EQ(insert({}).status, 0);
    EXPECT_EQ(fs::status("rom.smc").permissions() & fs::perms::all, permissions);

    // Files may not grow past 1 MiB: writing the new 1.5 MiB image (of an edit: an image that
    // comes out as it is is not written again) fails half way.
    Bytes edited = readBytes(graphicsPath(0x86fa01));
    edited[0] ^= 0xFF;
    writeBytes(graphicsPath(0x86fa01), edited);
    // Taken after the first, successful run: this is the state the failed one must leave, and the
    // clean copy already kept is part of the listing.
    const Snapshot before = snapshot("rom.smc");
    const std::set<std::string> files = directoryListing();
    const Outcome run = underFileSizeLimit(0x100000, [] { return insert({}); });

    EXPECT_EQ(run.status, 1);
    // The edited block is 0x10A bytes long, two more than before. Its progress line still appears
    // because packing is finished before the file is written.
    EXPECT_EQ(run.output, kBanner + said(msg::kProgress, 0x9a810a, 0x10a) + said(msg::kWriteError));
    expectUnchanged("rom.smc", before);
    EXPECT_EQ(directoryListing(), files) << "no temporary file is left";
}
#endif

// With -o the same files pack into 0x1740E bytes instead of 0x17AB6, 1704 fewer, and the
// extraction must still give every file back. The hash pins the coder's choices, the round trip
// shows that they are valid.
TEST_F(Insertion, OptimalCodingPacksShorterBlocksThatReadBack)
{
    std::vector<Bytes> files;
    for (uint32_t i = 0; i < kTableEntries; ++i) files.push_back(readBytes(graphicsPath(tableEntryAddress(i))));
    const Outcome run = insert({"-o"});
    // Pinned as the default coder's region is: its length and its hash.
    constexpr uint32_t kOptimalLength = 0x1740e;
    constexpr uint64_t kOptimalHash = 0x60e3046b961360d3;
    // Checked when compiling: if a new fixture made both lengths equal, this test would no longer
    // show that -o gains anything.
    static_assert(kOptimalLength < kRegionLength, "the demo graphics leave the greedy coder room to lose");
    expectWholeRun(run, formatted("posBuff: %06x [%06x]\n", pcToLoRom(0xD0000 + kOptimalLength), kOptimalLength));
    EXPECT_EQ(hashOf(readBytes("rom.smc"), 0xD0000, kOptimalLength), kOptimalHash);

    fs::remove_all("arquivos");
    ASSERT_EQ(extractWithoutRecord({"-i", "rom.smc"}).status, 0);
    for (uint32_t i = 0; i < kTableEntries; ++i) EXPECT_EQ(readBytes(graphicsPath(tableEntryAddress(i))), files[i]);
}

// Runs each image twice from the same start, without and with -c, and compares the two results. A
// difference outside the four bytes of the complement and the checksum would be the option's
// doing.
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
            // The LoROM header is made invalid through its map-mode byte, so that the one written
            // at the HiROM place is the only one left to find. The checksum must then go there.
            image[kLoRomHeaderOffset + kMapModeField] = 0;
            writeInternalHeader(image, kExpectedTitle, c.mapMode, c.headerOffset);
        }
        image[c.headerOffset + kChecksumField] ^= 0x5A;  // an invalid pair to start from
        const Bytes start = c.copierHeader ? withCopierHeader(image) : image;
        // Position of the header in the file, which includes the 512 bytes of a copier header if
        // there is one.
        const size_t header = (c.copierHeader ? 512 : 0) + c.headerOffset;

        writeBytes("rom.smc", start);
        ASSERT_EQ(insert({}).status, 0);
        const Bytes without = readBytes("rom.smc");
        // Put back so that both runs start from the same bytes, the spoiled checksum included.
        writeBytes("rom.smc", start);
        const Outcome run = insert({"-c"});
        ASSERT_EQ(run.status, 0);
        const Bytes with = readBytes("rom.smc");

        ASSERT_EQ(with.size(), without.size());
        for (size_t i = 0; i < with.size(); ++i) {
            // The complement comes directly before the checksum, so one range covers both 16-bit
            // fields.
            const bool field = i >= header + kComplementField && i < header + kChecksumField + 2;
            if (!field) {
                ASSERT_EQ(with[i], without[i]) << std::hex << i;
            }
        }
        // The expected value is the same with and without a copier header, as those 512 bytes are
        // no part of the sum. The complement is its bits inverted: 0x0E77 goes with 0xF188.
        EXPECT_EQ(load16(with, header + kChecksumField), c.checksum);
        EXPECT_EQ(load16(with, header + kComplementField), c.checksum ^ 0xFFFFu);
        EXPECT_NE(run.output.find(formatted("checksum: %04x\n", c.checksum)), std::string::npos) << run.output;
    }
}



// Where -e's new blocks go, region 0x100-0x1FF throughout.
TEST(Placement, OverTheirOwnBlockElseFirstFitLargestFirst)
{
    // Start and length, so the region ends before 0x200.
    const Region region{0x100, 0x100};
    // Extents give their start and the first byte past their end. A block has its table index, its
    // length and, if it has one, the extent of its old block. The offsets expected are in the
    // order the blocks are listed, not in the order they are placed, and the bytes used include
    // those taken beforehand.
    struct Case {
        const char* what;
        std::vector<Extent> taken;
        std::vector<BlockToPlace> blocks;
        std::vector<uint32_t> offsets;
        std::optional<size_t> unplaced;
        uint64_t used;
    };
    // In the first case the holes are 0x30 and 0x10 bytes: 0x30 goes to 0x100 and 0x08 to 0x1F0,
    // and with the 0xC0 taken that makes 0xF8. In the last, 0x80 fills the first hole and the
    // other 0x80 does not fit the 0x7F left; placing stops there, so the block of 0x7F stays at
    // offset 0 though it would have fitted, and 0x81 bytes are in use.
    const Case cases[] = {
        {"the largest first, though the table lists it last: else 0x30 would not fit",
         {{0x130, 0x1F0}},
         {{0, 0x08, std::nullopt}, {1, 0x30, std::nullopt}},
         {0x1F0, 0x100},
         std::nullopt,
         0xF8},
        {"of one length, the lower table index first", {}, {{7, 0x10, std::nullopt}, {3, 0x10, std::nullopt}}, {0x110, 0x100}, std::nullopt, 0x20},
        {"over its own block when no longer, even outside the region; else into the region",
         {},
         {{0, 0x20, Extent{0x40, 0x60}}, {1, 0x21, Extent{0x80, 0xA0}}},
         {0x40, 0x100},
         std::nullopt,
         0x21},
        {"an own block inside the region leaves its tail free for the next",
         {{0x120, 0x200}},
         {{0, 0x08, Extent{0x100, 0x120}}, {1, 0x18, std::nullopt}},
         {0x100, 0x108},
         std::nullopt,
         0x100},
        {"taken extents reaching outside the region count only inside it",
         {{0x00, 0x180}, {0x1C0, 0x400}},
         {{0, 0x40, std::nullopt}},
         {0x180},
         std::nullopt,
         0x100},
        {"no hole holds it, though the bytes free would: the first block left over is named",
         {{0x180, 0x181}},
         {{0, 0x80, std::nullopt}, {1, 0x7F, std::nullopt}, {2, 0x80, std::nullopt}},
         {0x100, 0, 0},
         2,
         0x81},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Needs no ROM and no files, so a wrong offset here points at the placement itself and not
        // at the packing or the writing.
        const Layout layout = placeBlocks(region, c.taken, c.blocks);
        EXPECT_EQ(layout.offsets, c.offsets);
        EXPECT_EQ(layout.unplaced, c.unplaced);
        EXPECT_EQ(layout.regionUsed, c.used);
    }
}
