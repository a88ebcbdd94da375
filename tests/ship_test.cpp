// Shipping an edit: the image written elsewhere (-s), a BPS or IPS patch (-b), only the edited
// blocks moved (-e), a plan before writing (-n). Every patch is applied with the tests' own
// appliers and compared with the image written.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <filesystem>
#include <map>
#include <set>

#include "checksum.h"
#include "compress.h"
#include "file_io.h"
#include "extraction_log.h"
#include "graphics_table.h"
#include "layout.h"
#include "patch.h"
#include "bps_walks.h"
#include "reference/patch_apply.h"
#include "rom.h"
#include "rom_builder.h"
#include "support/flips.h"
#include "support/program_texts.h"
#include "support/workspace.h"

namespace fs = std::filesystem;

namespace msg = compressor_messages;

namespace {

const std::string kBanner = kCompressorBannerLine;
const std::string kSuccess = said(msg::kSuccess);
// An output that is another file of the run, as the run names both.
std::string sameFile(const std::string& output, const std::string& file)
{
    return said(kOutputIsAnotherFile, output, file);
}
// An option's output that is no file to write.
std::string noPlace(const char* option, const std::string& output)
{
    return said(msg::kNoPlaceForAFile, option, output);
}

// Inverts the first 32 bytes of a graphics file, as the demo's edit does.
void edit(uint32_t entryAddress)
{
    Bytes bytes = readBytes(graphicsPath(entryAddress));
    for (size_t i = 0; i < 32 && i < bytes.size(); ++i) bytes[i] ^= 0xFF;
    writeBytes(graphicsPath(entryAddress), bytes);
}

uint32_t pointerOf(const Bytes& rom, uint32_t index)
{
    return load24(rom, romDataStart(rom.size()) + tableEntryOffset(tableEntryAddress(index)));
}

size_t count(const std::string& text, const std::string& part)
{
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
    return found;
}

class Shipping : public Workspace {
protected:
    void prepare(bool copierHeader)
    {
        const GameRom game = buildGameRom(11);
        writeBytes("rom.smc", copierHeader ? withCopierHeader(game.image) : game.image);
        ASSERT_EQ(extractWithoutRecord({"-i", "rom.smc"}, "s").status, 0);
    }
    void SetUp() override
    {
        Workspace::SetUp();
        prepare(false);
    }
};

// Applies the patch to the image as read and compares it with the image as written: BPS over
// the ROM data (the copier header, the same in both, set aside), IPS over the whole file.
void expectPatchGives(const fs::path& patchPath, const Bytes& before, const Bytes& after)
{
    const Bytes patch = readBytes(patchPath);
    if (patchPath.extension() == ".bps" || patchPath.extension() == ".BPS") {
        const size_t header = romDataStart(before.size());
        ASSERT_EQ(romDataStart(after.size()), header);
        EXPECT_TRUE(std::equal(before.begin(), before.begin() + header, after.begin()));
        const std::span<const uint8_t> source = std::span(before).subspan(header);
        const std::optional<reference::BpsResult> applied = reference::applyBps(source, patch);
        ASSERT_TRUE(applied) << "the patch does not apply, or its CRC-32s are not zlib's";
        EXPECT_TRUE(std::equal(applied->target.begin(), applied->target.end(), after.begin() + header,
                               after.end()));
        EXPECT_EQ(applied->sourceCrc, reference::crc32Of(source));
    } else {
        const std::optional<Bytes> applied = reference::applyIps(before, patch);
        ASSERT_TRUE(applied) << "the patch does not apply";
        EXPECT_EQ(*applied, after);
    }
}

}  // namespace

TEST_F(Shipping, PatchesTurnTheImageAsReadIntoTheImageAsWritten)
{
    struct Case {
        bool copierHeader;
        const char* patch;
    };
    for (const Case& c : {Case{false, "hack.bps"}, Case{true, "hack.bps"}, Case{false, "hack.IPS"}, Case{true, "hack.ips"}}) {
        SCOPED_TRACE(std::string(c.patch) + (c.copierHeader ? " with a copier header" : ""));
        fs::remove_all("arquivos");
        prepare(c.copierHeader);
        edit(0x86fa60);
        const Snapshot clean = snapshot("rom.smc");
        const Outcome run = insert({"-s", "hack.smc", "-b", c.patch});
        EXPECT_EQ(run.status, 0);
        const std::string tail = patchLine(c.patch, "rom.smc", clean.bytes) + said(msg::kImageWritten, "hack.smc") + kSuccess;
        EXPECT_EQ(run.output.substr(run.output.size() - std::min(run.output.size(), tail.size())), tail);
        expectUnchanged("rom.smc", clean);
        expectPatchGives(c.patch, clean.bytes, readBytes("hack.smc"));
        fs::remove(c.patch);
        fs::remove("hack.smc");
    }
}

TEST_F(Shipping, APatchOfAnUpdateInPlace)
{
    edit(0x86fd35);
    const Bytes before = readBytes("rom.smc");
    const Outcome run = insert({"-e", "-c", "-b", "fix.bps"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.find(saidBare(msg::kImageWritten, "")), std::string::npos);
    expectPatchGives("fix.bps", before, readBytes("rom.smc"));
}

#ifndef _WIN32  // permission bits that Windows does not keep
TEST_F(Shipping, SaveAsLeavesTheRomAndTakesItsPermissions)
{
    const auto permissions = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions("rom.smc", permissions);
    writeText("old.smc", "an earlier image");
    const Snapshot clean = snapshot("rom.smc");
    edit(0x86fa01);
    ASSERT_EQ(insert({"-s", "old.smc"}).status, 0);
    expectUnchanged("rom.smc", clean);
    EXPECT_EQ(fs::status("old.smc").permissions() & fs::perms::all, permissions);
    fs::remove_all("arquivos");
    ASSERT_EQ(extractWithoutRecord({"-i", "old.smc"}).status, 0);
    EXPECT_EQ(readBytes(graphicsPath(0x86fa01))[0], static_cast<uint8_t>(~buildGameRom(11).graphics[0][0]));
}
#endif

TEST_F(Shipping, SaveAsTheRomItselfUpdatesInPlace)
{
    edit(0x86fa01);
    const Bytes before = readBytes("rom.smc");
    const Outcome run = insert({"-s", "./rom.smc"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.find(saidBare(msg::kImageWritten, "")), std::string::npos);
    EXPECT_NE(readBytes("rom.smc"), before);
    EXPECT_FALSE(fs::exists("./rom.smc.compressor-tmp"));
}

// What descompressor's log says of each entry: the pointer read and the block length.
struct LoggedBlock {
    uint32_t offset;
    uint32_t length;
};
std::vector<LoggedBlock> loggedBlocks()
{
    std::vector<LoggedBlock> blocks;
    const std::vector<std::string> lines = readLogLines();
    for (size_t i = 2; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const uint32_t pointer = static_cast<uint32_t>(std::stoul(line.substr(19, 6), nullptr, 16));
        blocks.push_back({loRomToPc(pointer), static_cast<uint32_t>(std::stoul(line.substr(26, 4), nullptr, 16))});
    }
    return blocks;
}

Bytes compressed(const Bytes& file, bool optimal)
{
    Bytes block(maxBlockLength(file.size()));
    block.resize(optimal ? compressBlockOptimal(file, block) : compressBlock(file, block));
    return block;
}

// Bytes no LZ coder can shorten.
Bytes noise(size_t size, uint32_t seed)
{
    Bytes bytes(size);
    for (uint8_t& byte : bytes) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(seed >> 16);
    }
    return bytes;
}

std::string planLine(uint32_t entryAddress, uint32_t current, uint32_t next, uint32_t offset)
{
    return said(msg::kPlannedEntry, graphicsPath(entryAddress), current, next, offset);
}

// The plan's count of graphics edited and kept.
std::string summaryLine(size_t edited, size_t kept)
{
    return said(msg::kPlanSummary, msg::kEditedGraphics.format(edited), msg::kKeptGraphics.format(kept));
}

std::string regionLine(uint32_t used)
{
    return said(msg::kPlannedRegion, 0x0d0000, 0x13d7ff, used, 0x6D800 - used);
}

// After a full run every block lives in the region. -e then rewrites an edited block over its
// own when it is no longer (one shrunk, one of the same length) and puts one that grew into the
// first hole that holds it; nothing else in the image changes.
TEST_F(Shipping, EditedBlocksStayPutOrTakeTheFirstHoleThatHoldsThem)
{
    struct Case {
        bool copierHeader;
        std::vector<std::string> extra;  // with -e
    };
    for (const Case& c : {Case{false, {}}, Case{true, {"-o", "-c"}}}) {
        SCOPED_TRACE(c.copierHeader ? "with a copier header, -o and -c" : "plain");
        fs::remove_all("arquivos");
        prepare(c.copierHeader);
        const bool optimal = !c.extra.empty();
        ASSERT_EQ(insert(optimal ? std::vector<std::string>{"-o"} : std::vector<std::string>{}).status, 0);
        ASSERT_EQ(extractWithoutRecord({"-i", "rom.smc"}, "s").status, 0);
        const std::vector<LoggedBlock> blocks = loggedBlocks();
        ASSERT_EQ(blocks.size(), kTableEntries);
        uint32_t regionUsed = 0;
        for (const LoggedBlock& block : blocks) {
            ASSERT_GE(block.offset, 0xD0000u);
            regionUsed += block.length;
        }

        // Entry 10 shrinks, entry 60 keeps its block's length, entry 100 grows.
        const uint32_t shrunk = 10, same = 60, grown = 100;
        Bytes shrunkFile(readBytes(graphicsPath(tableEntryAddress(shrunk))).size(), 0);
        Bytes sameFile = readBytes(graphicsPath(tableEntryAddress(same)));
        const Bytes grownFile = noise(readBytes(graphicsPath(tableEntryAddress(grown))).size(), 5);
        bool found = false;
        for (size_t at = 0; at < sameFile.size() && !found; ++at) {
            sameFile[at] ^= 0x01;
            found = compressed(sameFile, optimal).size() == blocks[same].length;
            if (!found) sameFile[at] ^= 0x01;
        }
        ASSERT_TRUE(found) << "no one-bit edit keeps the block's length";
        writeBytes(graphicsPath(tableEntryAddress(shrunk)), shrunkFile);
        writeBytes(graphicsPath(tableEntryAddress(same)), sameFile);
        writeBytes(graphicsPath(tableEntryAddress(grown)), grownFile);
        const Bytes shrunkBlock = compressed(shrunkFile, optimal), sameBlock = compressed(sameFile, optimal),
                    grownBlock = compressed(grownFile, optimal);
        ASSERT_LT(shrunkBlock.size(), blocks[shrunk].length);
        ASSERT_GT(grownBlock.size(), blocks[grown].length);

        // The holes, lowest first: the shrunk block's tail, the grown one's old block, the
        // region's unused end.
        const uint32_t holes[][2] = {{blocks[shrunk].offset + static_cast<uint32_t>(shrunkBlock.size()),
                                      blocks[shrunk].offset + blocks[shrunk].length},
                                     {blocks[grown].offset, blocks[grown].offset + blocks[grown].length},
                                     {0xD0000 + regionUsed, 0xD0000 + 0x6D800}};
        uint32_t grownAt = 0;
        for (const auto& hole : holes)
            if (hole[1] - hole[0] >= grownBlock.size()) {
                grownAt = hole[0];
                break;
            }
        ASSERT_NE(grownAt, 0u);

        const Bytes before = readBytes("rom.smc");
        std::vector<std::string> args = {"-e"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const Outcome run = insert(args);
        ASSERT_EQ(run.status, 0) << run.output;
        const uint32_t used = regionUsed - blocks[shrunk].length + static_cast<uint32_t>(shrunkBlock.size()) -
                              blocks[grown].length + static_cast<uint32_t>(grownBlock.size());
        const std::string plan =
            kBanner +
            planLine(tableEntryAddress(shrunk), blocks[shrunk].length, static_cast<uint32_t>(shrunkBlock.size()), blocks[shrunk].offset) +
            planLine(tableEntryAddress(same), blocks[same].length, blocks[same].length, blocks[same].offset) +
            planLine(tableEntryAddress(grown), blocks[grown].length, static_cast<uint32_t>(grownBlock.size()), grownAt) +
            summaryLine(3, 162) + regionLine(used) + (c.copierHeader ? said(msg::kRomHasHeader) : "");
        EXPECT_EQ(run.output.substr(0, plan.size()), plan);
        EXPECT_EQ(run.output.substr(run.output.size() - kSuccess.size()), kSuccess);

        // Byte for byte: the three blocks, the grown entry's pointer and (-c) the checksum.
        Bytes expected = before;
        const size_t header = romDataStart(before.size());
        std::copy(shrunkBlock.begin(), shrunkBlock.end(), expected.begin() + header + blocks[shrunk].offset);
        std::copy(sameBlock.begin(), sameBlock.end(), expected.begin() + header + blocks[same].offset);
        std::copy(grownBlock.begin(), grownBlock.end(), expected.begin() + header + grownAt);
        store24(expected, header + tableEntryOffset(tableEntryAddress(grown)), tablePointerFor(grownAt));
        const Bytes after = readBytes("rom.smc");
        ASSERT_EQ(after.size(), expected.size());
        for (size_t i = 0; i < after.size(); ++i) {
            const bool checksum = optimal && i >= header + 0x7FDC && i < header + 0x7FE0;
            if (!checksum) {
                ASSERT_EQ(after[i], expected[i]) << std::hex << i;
            }
        }

        std::vector<Bytes> files;
        for (uint32_t i = 0; i < kTableEntries; ++i) files.push_back(readBytes(graphicsPath(tableEntryAddress(i))));
        fs::remove_all("arquivos");
        ASSERT_EQ(extractWithoutRecord({"-i", "rom.smc"}).status, 0);
        for (uint32_t i = 0; i < kTableEntries; ++i) EXPECT_EQ(readBytes(graphicsPath(tableEntryAddress(i))), files[i]) << i;
    }
}

// Two entries that name one block: an edit of one must not write over what the other reads.
TEST_F(Shipping, ABlockSharedByTwoEntriesIsNotWrittenOver)
{
    GameRom game = buildGameRom(11);
    writeTableEntry(game.image, 1, game.pointers[0], static_cast<uint16_t>(game.graphics[0].size()));
    writeBytes("rom.smc", game.image);
    fs::remove_all("arquivos");
    ASSERT_EQ(extractWithoutRecord({"-i", "rom.smc"}).status, 0);
    const Bytes kept = readBytes(graphicsPath(0x86fa06));
    const Bytes zeros(kept.size(), 0);  // far shorter than the block: it would fit over it
    writeBytes(graphicsPath(0x86fa01), zeros);

    // No room in a region of 16 bytes: the edit is not placed, and the detail says why.
    const Snapshot clean = snapshot("rom.smc");
    Outcome run = insert({"-e", "-p", "D0000", "4"});
    EXPECT_EQ(run.status, 1);
    const std::string full = saidBare(msg::kEditedRegionFull, 0x86fa01, graphicsPath(0x86fa01),
                                      static_cast<unsigned>(compressed(zeros, false).size()), 4, "");
    EXPECT_NE(run.output.find(full + "\n"), std::string::npos) << run.output;
    expectUnchanged("rom.smc", clean);

    run = insert({"-e"});
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.output, kBanner + planLine(0x86fa01, game.blockLengths[0], static_cast<uint32_t>(compressed(zeros, false).size()), 0xD0000) +
                              summaryLine(1, 164) + regionLine(static_cast<uint32_t>(compressed(zeros, false).size())) +
                              said(msg::kCleanCopyKept, "rom.original.smc") + kSuccess);
    const Bytes rom = readBytes("rom.smc");
    EXPECT_EQ(pointerOf(rom, 0), 0x1A8000u);
    EXPECT_EQ(pointerOf(rom, 1), game.pointers[0]);
    EXPECT_TRUE(std::equal(rom.begin() + loRomToPc(game.pointers[0]), rom.begin() + loRomToPc(game.pointers[0]) + game.blockLengths[0],
                           game.image.begin() + loRomToPc(game.pointers[0])));
    fs::remove_all("arquivos");
    ASSERT_EQ(extractWithoutRecord({"-i", "rom.smc"}).status, 0);
    EXPECT_EQ(readBytes(graphicsPath(0x86fa01)), zeros);
    EXPECT_EQ(readBytes(graphicsPath(0x86fa06)), kept);

    // Nothing edited: nothing is written.
    const Snapshot now = snapshot("rom.smc");
    run = insert({"-e"});
    EXPECT_EQ(run.output, kBanner + said(msg::kNothingChanged));
    EXPECT_EQ(run.status, 0);
    expectUnchanged("rom.smc", now);
}

#ifndef _WIN32  // Flips is built and run here with the host's make and shell
std::optional<fs::path> flips()
{
    return builtFlips();
}
#endif

namespace {

// Three edits of three kinds (the first tile inverted, one pixel, the whole file), written with
// -e as e.smc and e.bps and with a full run as full.smc and full.bps; the ROM as it was.
Bytes writeThreeEditPatches()
{
    edit(0x86fa01);
    Bytes bytes = readBytes(graphicsPath(0x86fa60));
    bytes[bytes.size() / 2] ^= 0x10;
    writeBytes(graphicsPath(0x86fa60), bytes);
    bytes = readBytes(graphicsPath(0x86fd35));
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(bytes[i] ^ (i * 29));
    writeBytes(graphicsPath(0x86fd35), bytes);
    const Bytes original = readBytes("rom.smc");
    EXPECT_EQ(insert({"-e", "-s", "e.smc", "-b", "e.bps"}).status, 0);
    EXPECT_EQ(insert({"-s", "full.smc", "-b", "full.bps"}).status, 0);
    return original;
}

}  // namespace

TEST_F(Shipping, BpsPatchesCopyWhatTheImageAlreadyHolds)
{
    const Bytes original = writeThreeEditPatches();
    expectPatchGives("e.bps", original, readBytes("e.smc"));
    expectPatchGives("full.bps", original, readBytes("full.smc"));
    // Pinned: a change in either is a change in what users download. The full run moves all
    // 165 blocks (0x17ab6 bytes): they are copied from where the image had them.
    EXPECT_EQ(fs::file_size("e.bps"), 2502u);
    EXPECT_EQ(fs::file_size("full.bps"), 3312u);
}

#ifndef _WIN32  // Flips is built from its source with the host's make, and runs in the host's builds
// Flips, the patcher most players use, applies both of those patches and makes none smaller.
TEST_F(Shipping, FlipsAppliesOurPatchesAndMakesNoSmallerOnes)
{
    writeThreeEditPatches();
    const std::optional<fs::path> program = flips();
    if (!program) MISSING_TOOL("Flips, which the build makes from its source beside the project (" FLIPS_PROGRAM ")");
    for (const char* name : {"e", "full"}) {
        SCOPED_TRACE(name);
        const std::string ours = std::string(name) + ".bps";
        const std::string theirs = std::string(name) + "-flips.bps";
        ASSERT_EQ(runFlips(*program, "--create --bps rom.smc " + std::string(name) + ".smc " + theirs), 0);
        EXPECT_LE(fs::file_size(ours), fs::file_size(theirs)) << "Flips makes a smaller patch of the same pair";
        ASSERT_EQ(runFlips(*program, "--apply " + ours + " rom.smc applied.smc"), 0);
        EXPECT_EQ(readBytes("applied.smc"), readBytes(std::string(name) + ".smc")) << "Flips applies it to another image";
    }
}

// On a table of edits (the first tile of 1, 3, 20 and every graphics file inverted; with -e and
// a full run), neither patch is larger than the one Flips makes of the same pair.
TEST_F(Shipping, PatchesAreNoLargerThanFlipsOnATableOfEdits)
{
    const std::optional<fs::path> program = flips();
    if (!program) MISSING_TOOL("Flips, which the build makes from its source beside the project (" FLIPS_PROGRAM ")");
    size_t done = 0;
    for (const uint32_t edited : {1u, 3u, 20u, kTableEntries}) {
        for (; done < edited; ++done) edit(tableEntryAddress(static_cast<uint32_t>(done)));
        for (const bool onlyEdited : {true, false}) {
            SCOPED_TRACE(std::to_string(edited) + (onlyEdited ? " edited, -e" : " edited, a full run"));
            for (const char* patch : {"ours.bps", "ours.ips"}) {
                std::vector<std::string> args = {"-s", "out.smc", "-b", patch};
                if (onlyEdited) args.insert(args.begin(), "-e");
                fs::remove("out.smc");
                ASSERT_EQ(insert(args).status, 0);
            }
            for (const char* format : {"bps", "ips"}) {
                const std::string theirs = std::string("flips.") + format;
                ASSERT_EQ(runFlips(*program, std::string("--create --") + format + " rom.smc out.smc " + theirs), 0);
                EXPECT_LE(fs::file_size(std::string("ours.") + format), fs::file_size(theirs)) << format;
            }
            expectPatchGives("ours.bps", readBytes("rom.smc"), readBytes("out.smc"));
            expectPatchGives("ours.ips", readBytes("rom.smc"), readBytes("out.smc"));
        }
    }
}
#endif

#ifndef _WIN32  // Flips is built from its source with the host's make, and runs in the host's builds
// Edits that make blocks grow and move, shrink, or change every byte (noise in half a file or in
// all of it, zeros, a pattern over it), each from the extraction as it was, alone and together,
// with -e and a full run: no BPS patch is larger than the one Flips makes of the same pair.
TEST_F(Shipping, PatchesAreNoLargerThanFlipsWhereBlocksGrowMoveOrShrink)
{
    const std::optional<fs::path> program = flips();
    if (!program) MISSING_TOOL("Flips, which the build makes from its source beside the project (" FLIPS_PROGRAM ")");
    enum class Kind { noise, halfNoise, zeros, pattern };
    struct Case {
        std::vector<std::pair<uint32_t, Kind>> edits;
    };
    const Case cases[] = {
        {{{0x86fa1a, Kind::noise}}},
        {{{0x86fd35, Kind::zeros}}},
        {{{0x86fa60, Kind::halfNoise}}},
        {{{0x86fa24, Kind::pattern}, {0x86fa01, Kind::halfNoise}, {0x86fa06, Kind::zeros}}},
    };
    const Bytes clean = readBytes("rom.smc");
    std::map<uint32_t, Bytes> extracted;
    for (const Case& c : cases)
        for (const auto& [entry, kind] : c.edits) extracted.emplace(entry, readBytes(graphicsPath(entry)));
    uint32_t seed = 1;
    for (const Case& c : cases) {
        for (const auto& [entry, bytes] : extracted) writeBytes(graphicsPath(entry), bytes);
        for (const auto& [entry, kind] : c.edits) {
            Bytes bytes = readBytes(graphicsPath(entry));
            for (size_t i = 0; i < bytes.size(); ++i) {
                seed = seed * 1103515245u + 12345u;
                const auto noise = static_cast<uint8_t>(seed >> 16);
                if (kind == Kind::noise || (kind == Kind::halfNoise && i < bytes.size() / 2)) bytes[i] = noise;
                if (kind == Kind::zeros) bytes[i] = 0;
                if (kind == Kind::pattern) bytes[i] = static_cast<uint8_t>(bytes[i] ^ (i * 29));
            }
            writeBytes(graphicsPath(entry), bytes);
        }
        for (const bool onlyEdited : {true, false}) {
            SCOPED_TRACE(std::to_string(c.edits.size()) + " edited from " + graphicsPath(c.edits.front().first) +
                         (onlyEdited ? ", -e" : ", a full run"));
            std::vector<std::string> args = {"-s", "out.smc", "-b", "ours.bps"};
            if (onlyEdited) args.insert(args.begin(), "-e");
            fs::remove("out.smc");
            ASSERT_EQ(insert(args).status, 0);
            ASSERT_EQ(runFlips(*program, "--create --bps rom.smc out.smc flips.bps"), 0);
            EXPECT_LE(fs::file_size("ours.bps"), fs::file_size("flips.bps"));
            expectPatchGives("ours.bps", clean, readBytes("out.smc"));
        }
    }
}
#endif

TEST_F(Shipping, SimulationWritesNothingAndPlansWhatARunDoes)
{
    edit(0x86fa01);
    // Bytes in the region that no block uses, amid padding that does not count.
    Bytes rom = readBytes("rom.smc");
    for (size_t i = 0; i < 16; ++i) rom[0xD0010 + i] = static_cast<uint8_t>(0x11 + i);
    rom[0xD0014] = 0x00;
    rom[0xD0015] = 0xFF;
    writeBytes("rom.smc", rom);
    const std::string warning = said(msg::kOverwritesUnused, 14, 0x0d0010);

    const Snapshot before = snapshot("rom.smc");
    const std::set<std::string> files = directoryListing();
    Outcome run = insert({"-n", "-s", "out.smc", "-b", "out.bps"});
    EXPECT_EQ(run.status, 0);
    // Every block moves into the region.
    const std::string planned = saidBare(msg::kPlannedEntry, "", 0, 0, 0);
    EXPECT_EQ(count(run.output, planned.substr(0, planned.find('0'))), 165u);  // its words before the first number
    EXPECT_EQ(run.output.find("posBuff"), std::string::npos);
    const std::string plan = run.output;
    expectUnchanged("rom.smc", before);
    EXPECT_EQ(directoryListing(), files) << "no image, patch or lock left";

    // The real run does what was planned.
    run = insert({});
    ASSERT_EQ(run.status, 0);
    EXPECT_NE(run.output.find(warning + said(msg::kCleanCopyKept, "rom.original.smc") + kSuccess), std::string::npos) << run.output;
    const std::string last = run.output.substr(run.output.rfind("posBuff: "));
    const uint32_t used = static_cast<uint32_t>(std::stoul(last.substr(last.find('[') + 1, 6), nullptr, 16));
    rom = readBytes("rom.smc");
    const uint32_t second = loRomToPc(pointerOf(rom, 1));
    EXPECT_NE(plan.find(planLine(0x86fa06, 909, 909, second)), std::string::npos);
    EXPECT_EQ(plan.substr(plan.find(summaryLine(1, 164))), summaryLine(1, 164) + regionLine(used) + warning);

    // Planned again, nothing would change.
    run = insert({"-n"});
    EXPECT_EQ(run.output, kBanner + summaryLine(0, 165) + regionLine(used));

    // A region too small: the plan says so, with status 1, and that -o would not help.
    const Snapshot now = snapshot("rom.smc");
    run = insert({"-n", "-p", "D0000", "1000"});
    EXPECT_EQ(run.status, 1);
    const std::string shortfall = saidBare(msg::kRegionFull, 0, "", 0, 0, "");
    EXPECT_NE(run.output.find(shortfall.substr(0, shortfall.find('\n') + 1)), std::string::npos);
    const std::string hint = said(msg::kOptimalDoesNotFit, 0);
    EXPECT_NE(run.output.find(hint.substr(hint.find(':'))), std::string::npos) << run.output;
    expectUnchanged("rom.smc", now);
}

// A plan only reads: a read-only ROM will do and a leftover of a killed run stays for the run
// that writes. An image grows only when a block is placed past its end. A ROM path written on
// Windows reads here too.
TEST_F(Shipping, APlanOnlyReadsAndOnlyAPlacedBlockGrowsTheImage)
{
    writeText("rom.smc.compressor-tmp-999999999-0", "a killed run's");
    fs::permissions("rom.smc", fs::perms::owner_read | fs::perms::group_read);
    Outcome run = insert({"-n"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(fs::exists("rom.smc.compressor-tmp-999999999-0"));
    fs::permissions("rom.smc", fs::perms::owner_read | fs::perms::owner_write);

    // An edit that fits over its own block: nothing goes to the region past the image's end.
    const uintmax_t size = fs::file_size("rom.smc");
    writeBytes(graphicsPath(0x86fa01), Bytes(readBytes(graphicsPath(0x86fa01)).size(), 0));
    run = insert({"-e", "-p", "3e8000", "8000", "-s", "same.smc"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(fs::file_size("same.smc"), size) << "nothing was placed past the end";

    fs::create_directory("sub");
    fs::rename("rom.smc", "sub/rom.smc");
    std::vector<std::string> lines = readLogLines();
    lines[0] = "sub\\rom.smc";
    writeText("log.txt", logText(lines));
    run = insert({"-n"});
    EXPECT_EQ(run.status, 0) << run.output;
}

// A name near the file system's limit still leaves room for its temporaries and lock file.
TEST_F(Shipping, ARomOfALongNameIsUpdatedAndPatched)
{
    const std::string name = std::string(236, 'r') + ".smc";
    fs::rename("rom.smc", name);
    std::vector<std::string> lines = readLogLines();
    lines[0] = name;
    writeText("log.txt", logText(lines));
    edit(0x86fa01);
    const std::set<std::string> before = directoryListing();
    const Bytes clean = readBytes(name);
    const std::string patch = std::string(240, 'p') + ".bps";
    const Outcome run = insert({"-e", "-b", patch});
    EXPECT_EQ(run.status, 0) << run.output;
    std::set<std::string> expected = before;
    expected.insert((fs::path(".") / patch).string());
    // The first update in place without a record keeps the clean ROM, and records it.
    expected.insert((fs::path(".") / (std::string(236, 'r') + ".original.smc")).string());
    expected.insert((fs::path("arquivos") / "registro.txt").string());
    EXPECT_EQ(directoryListing(), expected) << "no temporary or lock file left";
    expectPatchGives(patch, clean, readBytes(name));
}

// Without a work record nothing tells an edited picture from one written after its file: the
// file times guess wrong after every conversion, so nothing is said. With -e and nothing edited,
// -b still writes the patch (of no change); without an output asked for, nothing is written.
TEST_F(Shipping, WithoutARecordANewerPictureIsNoWarning)
{
    const fs::path file = graphicsPath(0x86fa60);
    fs::path picture = file;
    picture.replace_extension(".png");
    writeText(picture, "an edited picture");
    fs::last_write_time(picture, fs::last_write_time(file) + std::chrono::seconds(5));
    const Bytes before = readBytes("rom.smc");
    const Outcome plan = insert({"-n"});
    EXPECT_EQ(plan.status, 0);
    const std::string warning = saidBare(msg::kPictureEdited, "", "");
    EXPECT_EQ(plan.output.find(warning.substr(0, warning.find(':'))), std::string::npos) << plan.output;  // no warning at all
    EXPECT_EQ(insert({"-e"}).output, kBanner + said(msg::kNothingChanged));
    const Outcome patched = insert({"-e", "-b", "p.bps"});
    EXPECT_EQ(patched.status, 0);
    // The image comes out as it was read: only the patch is written, and it names the ROM itself.
    EXPECT_NE(patched.output.find(patchLine("p.bps", "rom.smc", before)), std::string::npos) << patched.output;
    EXPECT_FALSE(fs::exists("rom.original.smc"));
    expectPatchGives("p.bps", before, before);
    EXPECT_EQ(readBytes("rom.smc"), before);
}

TEST_F(Shipping, RefusalsWriteNeitherImageNorPatch)
{
    const size_t size = readBytes(graphicsPath(0x86fa01)).size();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string output;  // after the banner, "" to check only the status
        std::function<void()> prepare = [] {};
    };
    const Case cases[] = {
        {"a patch of another kind", {"-s", "out.smc", "-b", "out.xdelta"},
         said(msg::kBadPatchName, "out.xdelta") + kCompressorUsage},
        {"an edited file of another length", {"-s", "out.smc", "-b", "out.ips"},
         said(msg::kLengthMismatch, graphicsPath(0x86fa01), size + 1, static_cast<unsigned>(size)),
         [&] { writeBytes(graphicsPath(0x86fa01), Bytes(size + 1, 7)); }},
        {"a region too small", {"-p", "D0000", "100", "-s", "out.smc", "-b", "out.bps"}, ""},
        // Outputs that would land on an input or on each other.
        {"-s and -b one name", {"-e", "-s", "hack.bps", "-b", "hack.bps"},
         sameFile("hack.bps", "hack.bps")},
        {"-s log.txt", {"-s", "log.txt"}, sameFile("log.txt", "log.txt")},
        {"-s a graphics file", {"-s", graphicsPath(0x86fa60)},
         sameFile(graphicsPath(0x86fa60), graphicsPath(0x86fa60))},
        {"-b a hard link of the ROM", {"-b", "limpa.bps"},
         sameFile("limpa.bps", "rom.smc"),
         [] { fs::create_hard_link("rom.smc", "limpa.bps"); }},
        {"-s a hard link of the ROM", {"-s", "hack.smc"},
         said(msg::kAnotherNameOfTheRom, "hack.smc", "rom.smc"),
         [] { fs::create_hard_link("rom.smc", "hack.smc"); }},
        {"-s a folder", {"-s", "arquivos"}, noPlace("-s", "arquivos")},
        {"-s an empty name", {"-s", ""}, noPlace("-s", "")},
        {"-b a folder", {"-s", "out.smc", "-b", "old.bps"}, noPlace("-b", "old.bps"),
         [] { fs::create_directory("old.bps"); }},
#ifndef _WIN32  // links and devices as POSIX has them
        {"-b a link to the ROM", {"-e", "-b", "limpa.bps"},
         sameFile("limpa.bps", "rom.smc"),
         [] { fs::create_symlink("rom.smc", "limpa.bps"); }},
        {"-s a dangling link to the patch", {"-s", "new.smc", "-b", "new.bps"},
         sameFile("new.bps", "new.smc"),
         [] { fs::create_symlink("new.bps", "new.smc"); }},
        {"-s a device", {"-s", "/dev/null"}, noPlace("-s", "/dev/null")},
        {"the record a link to a graphics file", {"-s", "out.smc"},
         sameFile((fs::path("arquivos") / "registro.txt").string(), graphicsPath(0x86fa06)),
         [] { fs::create_symlink("grafico_86fa06.bin", fs::path("arquivos") / "registro.txt"); }},
#endif
    };
    const Snapshot before = snapshot("rom.smc");
    const Bytes first = readBytes(graphicsPath(0x86fa01));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"hack.smc", "limpa.bps", "new.smc", "old.bps"}) fs::remove_all(name);
        fs::remove(fs::path("arquivos") / "registro.txt");
        writeBytes(graphicsPath(0x86fa01), first);
        c.prepare();
        const std::set<std::string> files = directoryListing();
        const Outcome run = insert(c.args);
        EXPECT_EQ(run.status, 1);
        if (!c.output.empty()) {
            EXPECT_EQ(run.output, kBanner + c.output);
        }
        expectUnchanged("rom.smc", before);
        EXPECT_EQ(directoryListing(), files);
    }
}

TEST(Patches, EdgesOfTheFormats)
{
    struct Case {
        const char* what;
        Bytes source;
        Bytes target;
        size_t bpsAtMost = SIZE_MAX;  // a copy takes a few bytes, not a literal run
    };
    Bytes base(0x20000);
    for (size_t i = 0; i < base.size(); ++i) base[i] = static_cast<uint8_t>(i * 37 >> 3);
    auto changed = [&](std::initializer_list<std::pair<size_t, size_t>> stretches, size_t size) {
        Bytes target = base;
        target.resize(size, 0);
        for (const auto& [first, end] : stretches)
            for (size_t i = first; i < end; ++i) target[i] = static_cast<uint8_t>(target[i] ^ 0x5A);
        return target;
    };
    const Case cases[] = {
        {"no change", base, base},
        {"one byte at the start and at the end", base, changed({{0, 1}, {base.size() - 1, base.size()}}, base.size())},
        {"stretches with short and long equal gaps", base, changed({{100, 110}, {113, 120}, {200, 300}}, base.size())},
        {"a stretch longer than an IPS record", base, changed({{10, 0x18000}}, base.size())},
        {"grown with zeros", base, changed({}, base.size() + 0x8000)},
        {"grown with data past a gap", base, [&] {
             Bytes t = changed({}, base.size() + 0x10000);
             std::fill(t.end() - 16, t.end(), 0x99);
             return t;
         }()},
        {"every byte changed", base, changed({{0, base.size()}}, base.size())},
        {"a stretch moved elsewhere (a copy from the source)", base, [&] {
             Bytes t = base;
             std::copy(base.begin() + 0x100, base.begin() + 0x900, t.begin() + 0x4000);
             return t;
         }(), 40},
        {"a stretch written twice (a copy from the target, overlapping itself)", base, [&] {
             Bytes t = changed({{0x2000, 0x2003}}, base.size());
             for (size_t i = 0x2003; i < 0x2400; ++i) t[i] = t[i - 3];
             return t;
         }(), 40},
        {"shrunk", base, Bytes(base.begin(), base.begin() + 0x1000), 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes bps = makeBpsPatch(c.source, c.target);
        const std::optional<reference::BpsResult> fromBps = reference::applyBps(c.source, bps);
        ASSERT_TRUE(fromBps);
        EXPECT_EQ(fromBps->target, c.target);
        EXPECT_LE(bps.size(), c.bpsAtMost);
        // Each walk alone gives the target too, within the same bound, and the patch is the
        // shorter of theirs: neither can go wrong behind the other.
        size_t shortest = SIZE_MAX;
        for (const BpsWalk walk : {BpsWalk::greedy, BpsWalk::priced}) {
            const Bytes alone = makeBpsPatchBy(walk, c.source, c.target);
            const std::optional<reference::BpsResult> applied = reference::applyBps(c.source, alone);
            ASSERT_TRUE(applied) << static_cast<int>(walk);
            EXPECT_EQ(applied->target, c.target) << static_cast<int>(walk);
            EXPECT_LE(alone.size(), c.bpsAtMost) << static_cast<int>(walk);
            shortest = std::min(shortest, alone.size());
        }
        EXPECT_EQ(bps.size(), shortest);
        if (c.target.size() < c.source.size()) continue;  // IPS cannot shrink a file
        const std::optional<Bytes> ips = makeIpsPatch(c.source, c.target);
        ASSERT_TRUE(ips);
        EXPECT_EQ(reference::applyIps(c.source, *ips), c.target);
    }

    // A record at 0x454F46 would read as "EOF": it starts a byte earlier.
    Bytes large(0x460000, 0);
    Bytes edited = large;
    edited[0x454F46] = 1;
    const std::optional<Bytes> eof = makeIpsPatch(large, edited);
    ASSERT_TRUE(eof);
    EXPECT_EQ(reference::applyIps(large, *eof), edited);
    EXPECT_EQ(Bytes(eof->begin() + 5, eof->begin() + 8), hexBytes("45 4F 45"));

    // A record holds at most 0xFFFF bytes: a stretch of that many is one record, one byte more
    // is two.
    for (const size_t length : {size_t{0xFFFF}, size_t{0x10000}}) {
        Bytes plain(0x20000, 0);
        Bytes stretch = plain;
        // None the source has, no two alike in a row.
        for (size_t i = 0; i < length; ++i) stretch[0x100 + i] = static_cast<uint8_t>((i * 31 + 7) % 255 + 1);
        const std::optional<Bytes> records = makeIpsPatch(plain, stretch);
        ASSERT_TRUE(records);
        EXPECT_EQ(reference::applyIps(plain, *records), stretch);
        EXPECT_EQ(records->size(), 8 + (length > 0xFFFF ? 2 : 1) * 5 + length) << length;
    }

    // The last byte an IPS offset reaches, 0xFFFFFF, is written; one past it cannot be, and IPS
    // cannot shrink a file.
    Bytes full(0x1000000, 0);
    Bytes fullEdited = full;
    fullEdited.back() = 1;
    const std::optional<Bytes> last = makeIpsPatch(full, fullEdited);
    ASSERT_TRUE(last);
    EXPECT_EQ(*last, Bytes({'P', 'A', 'T', 'C', 'H', 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x01, 'E', 'O', 'F'}));
    Bytes huge(0x1000001, 0);
    Bytes hugeEdited = huge;
    hugeEdited.back() = 1;
    EXPECT_FALSE(makeIpsPatch(huge, hugeEdited));
    EXPECT_FALSE(makeIpsPatch(base, Bytes(base.begin(), base.end() - 1)));
}

// A refusal names its real cause: an IPS patch between a headered and an unheadered image says
// that the headers differ; an -e run whose region has bytes enough, but in pieces each too short
// for the block, names the largest piece.
TEST_F(Shipping, RefusalsNameTheirRealCause)
{
    const GameRom game = buildGameRom(11);
    writeBytes("plain.smc", game.image);
    fs::remove_all("arquivos");
    prepare(true);
    edit(0x86fa60);
    const Snapshot rom = snapshot("rom.smc");
    const Outcome headers = insert({"-e", "-s", "hack.smc", "-b", "hack.ips", "-a", "plain.smc"});
    EXPECT_EQ(headers.status, 1);
    EXPECT_NE(headers.output.find(said(msg::kIpsHeadersDiffer, "plain.smc", "hack.smc")), std::string::npos)
        << headers.output;
    expectUnchanged("rom.smc", rom);
    EXPECT_FALSE(fs::exists("hack.smc"));
    EXPECT_FALSE(fs::exists("hack.ips"));

    // A region around a kept block, its two free pieces each shorter than the edited block: entry
    // 100's block moved to the middle of the free stretch at D0000.
    Bytes noise(game.graphics[0].size());
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    const uint32_t length = static_cast<uint32_t>(compressed(noise, false).size());
    const uint32_t side = length * 3 / 4;
    const uint32_t base = 0xD0000;
    Bytes image = game.image;
    const uint32_t old = loRomToPc(game.pointers[100]);
    std::copy(image.begin() + old, image.begin() + old + game.blockLengths[100], image.begin() + base + side);
    writeTableEntry(image, 100, pcToLoRom(base + side), static_cast<uint16_t>(game.graphics[100].size()));
    writeBytes("rom.smc", image);
    fs::remove_all("arquivos");
    ASSERT_EQ(extractWithoutRecord({"-i", "rom.smc"}, "s").status, 0);
    writeBytes(graphicsPath(0x86fa01), noise);
    const uint32_t size = game.blockLengths[100] + 2 * side;
    const Outcome pieces = insert({"-e", "-p", formatted("%x", base), formatted("%x", size)});
    EXPECT_EQ(pieces.status, 1);
    EXPECT_NE(pieces.output.find(saidBare(msg::kEditedRegionInPieces, 0x86fa01, graphicsPath(0x86fa01), length, side, 2 * side, "")),
              std::string::npos)
        << pieces.output;
}

// The kept copy of the clean ROM is an input of every run: a patch may not go over it, even
// where the ROM's own name makes the copy's a patch's name.
TEST_F(Shipping, APatchNeverGoesOverTheCleanCopy)
{
    fs::rename("rom.smc", "jogo.bps");
    std::vector<std::string> lines = readLogLines();
    lines[0] = "jogo.bps";
    writeText("log.txt", logText(lines));
    const Bytes clean = readBytes("jogo.bps");
    edit(0x86fa01);
    ASSERT_EQ(insert({"-e"}).status, 0);
    ASSERT_EQ(readBytes("jogo.original.bps"), clean);
    edit(0x86fa06);
    const Outcome run = insert({"-e", "-b", "jogo.original.bps"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(sameFile("jogo.original.bps", "jogo.original.bps")), std::string::npos)
        << run.output;
    EXPECT_EQ(readBytes("jogo.original.bps"), clean);
}
