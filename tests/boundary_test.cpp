// The edges that a comparison one off would move: each case sits exactly on its boundary, with
// its neighbour on the other side where that shows the fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "extraction_log.h"
#include "file_io.h"
#include "layout.h"
#include "region.h"
#include "rom.h"
#include "support/workspace.h"
#include "text_encoding.h"

namespace fs = std::filesystem;

namespace {

// An image of `size` bytes with a LoROM internal header's map mode where the header belongs.
Bytes imageWithHeader(size_t size)
{
    Bytes image(size, 0);
    const size_t mode = kLoRomHeaderOffset + kMapModeField;
    if (mode < image.size()) image[mode] = 0x20;
    return image;
}

}  // namespace

TEST(Boundaries, AnInternalHeaderThatEndsWithTheImageIsFound)
{
    const size_t end = kLoRomHeaderOffset + kInternalHeaderSize;
    EXPECT_EQ(findInternalHeader(imageWithHeader(end), false), kLoRomHeaderOffset);
    EXPECT_EQ(findInternalHeader(imageWithHeader(end - 1), false), std::nullopt);
}

TEST(Boundaries, AnImageGrownToAPowerOfTwoDeclaresExactlyThat)
{
    struct Case {
        uint64_t romDataEnd;
        uint8_t sizeByte;  // 1 KiB << it
    };
    const Case cases[] = {
        {uint64_t{4} << 20, 12},         // exactly 4 MiB: 0x0C, not the 8 MiB of 0x0D
        {(uint64_t{4} << 20) + 1, 13},   // a byte more needs the next power
        {uint64_t{2} << 20, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.romDataEnd);
        Bytes image = imageWithHeader(0x100000);
        image[kLoRomHeaderOffset + kRomSizeField] = 10;  // 1 MiB
        growToHold(image, c.romDataEnd);
        EXPECT_EQ(image[kLoRomHeaderOffset + kRomSizeField], c.sizeByte);
    }
}

TEST(Boundaries, ALogCountMayCarryAPlusSign)
{
    // As a count written by hand or by another tool may read; the entry it counts must follow.
    const Result<ExtractionLog> log = parseExtractionLog("rom.smc\n+1\ngrafico_86fa01.bin 9a8000 0123 0d0123\n");
    ASSERT_TRUE(log.ok()) << log.failure().text();
    EXPECT_EQ(log->entries.size(), 1u);
    EXPECT_FALSE(parseExtractionLog("rom.smc\n+-1\n").ok());
    EXPECT_FALSE(parseExtractionLog("rom.smc\n++1\ngrafico_86fa01.bin 9a8000 0123 0d0123\n").ok());
}

class BoundaryFiles : public Workspace {};

#ifndef _WIN32  // POSIX file systems count a name's bytes; Windows names are UTF-16 and bound by MAX_PATH
TEST_F(BoundaryFiles, ATemporaryOfALongNameOutsideAsciiIsValidUtf8)
{
    // Two-byte characters from the first byte on, so that the cut falls at a character's start
    // only if it is moved back to one: at every length that cuts.
    for (const size_t prefix : {0u, 1u}) {
        SCOPED_TRACE(prefix);
        std::string name(prefix, 'a');
        while (name.size() < 240) name += "\xc3\xa1";  // á
        name += ".bin";
        const fs::path file = pathFromUtf8(name);
        auto pending = std::make_unique<PendingFile>(file, Bytes(4, 1), "test-tmp");
        ASSERT_TRUE(pending->ready());
        size_t temporaries = 0;
        for (const auto& entry : fs::directory_iterator(".")) {
            const std::string found = utf8FromPath(entry.path().filename());
            if (found.find(".test-tmp-") == std::string::npos) continue;
            ++temporaries;
            EXPECT_TRUE(isUtf8(found)) << found;
            EXPECT_LE(found.size(), 255u);
        }
        EXPECT_EQ(temporaries, 1u);
        pending.reset();  // the temporary goes with it
    }
}
#endif

// A census answers as fileIdentity and isPlaceForAFile do, name by name, for every kind of name
// a run's outputs may have: missing beside files, missing in a folder that is not there, a file,
// a folder, a name in the other case, a name outside ASCII, and (where links are made) a link,
// a hard link and a link to nothing; asked in any order, a folder listed before or after.
TEST_F(BoundaryFiles, ACensusAnswersAsEachNameLookedAtAlone)
{
    fs::create_directories("f/d.bin");
    writeBytes("f/a.bin", Bytes(3, 1));
    writeBytes(pathFromUtf8("f/\xc3\xa9.bin"), Bytes(1, 2));
    std::vector<fs::path> names = {"f/m.bin",  "f/A.BIN", "f/a.bin", "f/d.bin", pathFromUtf8("f/\xc3\xa9.bin"),
                                   "g/z.bin",  "z.bin",   "f/../f/a.bin", "f/./m.bin", "f"};
#ifndef _WIN32
    fs::create_symlink("a.bin", "f/l.bin");
    fs::create_hard_link("f/a.bin", "f/h.bin");
    fs::create_symlink("nothing.bin", "f/x.bin");
    fs::create_symlink("f", "lf");
    names.insert(names.end(), {"f/l.bin", "f/h.bin", "f/x.bin", "lf/a.bin", "lf/m.bin"});
#endif
    for (const bool reversed : {false, true}) {
        if (reversed) std::reverse(names.begin(), names.end());
        FileCensus census;
        for (const fs::path& name : names) {
            SCOPED_TRACE(name.string());
            const FileCensus::Facts facts = census.of(name);
            EXPECT_EQ(facts.identity, fileIdentity(name));
            EXPECT_EQ(facts.placeForAFile, isPlaceForAFile(name));
            std::error_code error;
            EXPECT_EQ(facts.missing, fs::symlink_status(name, error).type() == fs::file_type::not_found);
        }
    }
}
