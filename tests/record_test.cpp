// The work record through the three programs: the edit cycle as a user runs it, from a clean
// ROM to a patch for players, with what each program says on the way.
#include <gtest/gtest.h>

#include <filesystem>

#include "convert.h"
#include "graphics_table.h"
#include "reference/patch_apply.h"
#include "support/program_texts.h"
#include "support/workspace.h"
#include "work_record.h"

namespace fs = std::filesystem;
namespace msg = compressor_messages;

namespace {

const fs::path kRecord = fs::path("arquivos") / "registro.txt";

Outcome convert(const std::vector<std::string>& arguments)
{
    return runProgram("conversor", arguments, runConversor);
}

bool says(const Outcome& run, const std::string& line)
{
    return run.output.find(line + "\n") != std::string::npos;
}

size_t countOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// The ROM data the BPS patch makes of `source`; none when it does not apply to it.
std::optional<Bytes> patched(const fs::path& patch, const Bytes& source)
{
    const std::optional<reference::BpsResult> applied = reference::applyBps(source, readBytes(patch));
    if (!applied) return std::nullopt;
    return applied->target;
}

class Record : public Workspace {
protected:
    void SetUp() override
    {
        Workspace::SetUp();
        clean_ = placeGame(11).image;
        ASSERT_EQ(extract({"-i", "rom.smc"}).status, 0);
    }

    // A graphics file changed as an editor would: the same length, other bytes.
    static void editFile(uint32_t entryAddress, uint8_t value)
    {
        Bytes bytes = readBytes(graphicsPath(entryAddress));
        std::fill(bytes.begin(), bytes.begin() + 64, value);
        writeBytes(graphicsPath(entryAddress), bytes);
    }

    // An edit made in the entry's picture: another graphic's picture saved over it, as an editor
    // would. Returns the graphics file the edited picture stands for.
    static Bytes editPicture(uint32_t entryAddress)
    {
        Bytes edited = readBytes(graphicsPath(entryAddress));
        std::fill(edited.begin(), edited.begin() + 32, 0x5a);
        writeBytes("edit.bin", edited);
        EXPECT_EQ(convert({"edit.bin"}).status, 0);
        fs::path picture = graphicsPath(entryAddress);
        writeBytes(picture.replace_extension(".png"), readBytes("edit.png"));
        return edited;
    }

    Bytes clean_;
};

const std::string kWarning = "Aten\xe7\xe3o: ";

}  // namespace

TEST(WorkRecordText, ReadsBackWhatItWritesAndRefusesWhatIsNotOne)
{
    WorkRecord record;
    record.cleanRom = RecordedRom{{1572864, 0x1a2b3c4d}, "pasta com espa\xc3\xa7o/limpa.smc", true};
    record.written = {{1572864, 0x01020304}, {1572864, 0x05060708}};
    record.cleanCopy = "pasta com espa\xc3\xa7o/limpa.original.smc";
    record.extracted["grafico_86fa01.bin"] = {{2048, 0xdeadbeef}, {2048, 0x00000001}};
    RecordedPicture& picture = record.pictures["grafico_86fa01.png"];
    picture.file = "grafico_86fa01.bin";
    picture.depth = 4;
    picture.tilesPerRow = 16;
    picture.pictureHash = {5120, 0x12345678};
    picture.fileHash = {2048, 0xdeadbeef};
    picture.colours = "000000 ffffff";
    const std::string text = formatWorkRecord(record);
    const std::optional<WorkRecord> back = parseWorkRecord(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(formatWorkRecord(*back), text);
    EXPECT_EQ(back->cleanRom->path, record.cleanRom->path);
    EXPECT_TRUE(back->cleanRom->unconfirmed);
    EXPECT_EQ(back->written, record.written);
    EXPECT_EQ(back->extracted.at("grafico_86fa01.bin").size(), 2u);
    EXPECT_EQ(back->pictures.at("grafico_86fa01.png").colours, "000000 ffffff");

    // Named fields: an arrangement's facts, a field of a later version kept (its entry then
    // describes nothing), and the line of the first version read as the same entry.
    const std::optional<WorkRecord> named = parseWorkRecord(
        "mmx2gfx registro 1\nimagem a.png a.bin bpp=2 linha=4 png=1:00000001 bin=1:00000002 objeto=16x16 parte=0+4 "
        "futuro=1 cores=000000 ffffff 000000 ffffff\n"
        "imagem b.png b.bin 4 16 1:00000001 1:00000002 000000\n");
    ASSERT_TRUE(named);
    const RecordedPicture& a = named->pictures.at("a.png");
    EXPECT_EQ(a.depth, 2u);
    EXPECT_EQ(a.tilesPerRow, 4u);
    EXPECT_EQ(a.object, "16x16");
    EXPECT_EQ(a.part, "0+4");
    EXPECT_EQ(a.unknownFields, std::vector<std::string>{"futuro=1"});
    EXPECT_EQ(a.colours, "000000 ffffff 000000 ffffff");
    EXPECT_EQ(named->pictures.at("b.png").fileHash, (ContentHash{1, 2}));
    EXPECT_NE(formatWorkRecord(*named).find(" futuro=1 cores="), std::string::npos);
    EXPECT_NE(formatWorkRecord(*named).find("imagem b.png b.bin bpp=4 linha=16 png=1:00000001 bin=1:00000002 cores=000000"),
              std::string::npos);

    // A picture's stamp, a time before 1970 included, reads back as it was written.
    const std::optional<WorkRecord> stamped = parseWorkRecord(
        "mmx2gfx registro 1\nimagem a.png a.bin bpp=4 linha=16 png=1:00000001 bin=1:00000002 gravada=1 pngmarca=1234:-5 cores=000000\n");
    ASSERT_TRUE(stamped);
    EXPECT_EQ(stamped->pictures.at("a.png").pictureStamp, (FileStamp{1234, -5}));
    EXPECT_NE(formatWorkRecord(*stamped).find(" gravada=1 pngmarca=1234:-5 cores=000000"), std::string::npos);

    const char* damaged[] = {
        "",
        "mmx2gfx registro 2\n",
        "mmx2gfx registro 1\nlimpa 10:0000000g rom.smc\n",
        "mmx2gfx registro 1\nlimpa 10:00000001\n",
        "mmx2gfx registro 1\nextraido grafico_86fa01.bin\n",
        "mmx2gfx registro 1\nextraido grafico_86fa01.bin 1:00000001\nextraido grafico_86fa01.bin 1:00000002\n",
        "mmx2gfx registro 1\nimagem a.png a.bin 4 x 1:00000001 1:00000001 \n",
        "mmx2gfx registro 1\noutra coisa\n",
        // Values out of range, which a program would otherwise trust.
        "mmx2gfx registro 1\nimagem a.png a.bin 4 2305843009213693952 1:00000001 1:00000001 000000\n",
        "mmx2gfx registro 1\nimagem a.png a.bin 4 0 1:00000001 1:00000001 000000\n",
        "mmx2gfx registro 1\nimagem a.png a.bin 3 16 1:00000001 1:00000001 000000\n",
        "mmx2gfx registro 1\nimagem ../a.png a.bin 4 16 1:00000001 1:00000001 000000\n",
        "mmx2gfx registro 1\nimagem a.png sub/a.bin 4 16 1:00000001 1:00000001 000000\n",
        "mmx2gfx registro 1\nimagem a.png a.bin 4 16 1:00000001 1:00000001 00000g\n",
        "mmx2gfx registro 1\nimagem A.png a.bin 4 16 1:00000001 1:00000001 000000\n",
        "mmx2gfx registro 1\nextraido ../x.bin 1:00000001\n",
        "mmx2gfx registro 1\nextraido a.bin 99999999999999:00000001\n",
        "mmx2gfx registro 1\nlimpa 10:00000001 rom\x01.smc\n",
        "mmx2gfx registro 1\ngravada 10:0000001\n",
        "mmx2gfx registro 1\ngravada 10:000000001\n",
        "mmx2gfx registro 1\nincerta\n",
        // A fact that stands once, given twice.
        "mmx2gfx registro 1\nlimpa 10:00000001 a.smc\nlimpa 10:00000001 a.smc\n",
        "mmx2gfx registro 1\nlimpa 10:00000001 a.smc\nincerta\nincerta\n",
        "mmx2gfx registro 1\ncopia a.original.smc\ncopia a.original.smc\n",
        "mmx2gfx registro 1\nimagem a.png a.bin 4 16 1:00000001 1:00000001 000000\nimagem a.png a.bin 4 16 1:00000001 1:00000001 000000\n",
        "mmx2gfx registro 1\nmmx2gfx registro 1\n",
        // Named fields: one given twice, one missing, a value with a control character, no colours.
        "mmx2gfx registro 1\nimagem a.png a.bin bpp=4 bpp=4 linha=16 png=1:00000001 bin=1:00000001 cores=000000\n",
        "mmx2gfx registro 1\nimagem a.png a.bin bpp=4 png=1:00000001 bin=1:00000001 cores=000000\n",
        "mmx2gfx registro 1\nimagem a.png a.bin bpp=4 linha=16 png=1:00000001 bin=1:00000001 mapa=a\x01 cores=000000\n",
        "mmx2gfx registro 1\nimagem a.png a.bin bpp=4 linha=16 png=1:00000001 bin=1:00000001\n",
        "mmx2gfx registro 1\nimagem a.png a.bin bpp=4 linha=16 png=1:00000001 bin=1:00000001 mapahash=1 cores=000000\n",
    };
    for (const char* text : damaged) EXPECT_FALSE(parseWorkRecord(text)) << text;
    // A stamp that is not two whole decimal numbers, or of a size no picture has.
    for (const char* stamp : {"1", "1:", ":1", "01:1", "1:01", "1:-0", "1:+1", "-1:1", "1:x", "1:2:3", "4294967297:1",
                              "1:9223372036854775808"}) {
        const std::string text = std::string("mmx2gfx registro 1\nimagem a.png a.bin bpp=4 linha=16 png=1:00000001 bin=1:00000001 pngmarca=") +
                                 stamp + " cores=000000\n";
        EXPECT_FALSE(parseWorkRecord(text)) << stamp;
    }
}

// Warnings by content: after the gallery step every picture is as conversor wrote it and nothing
// is said; the one picture edited and not converted back is named, until it is converted back.
TEST_F(Record, OnlyAPictureEditedAndNotConvertedBackIsPointedOut)
{
    ASSERT_EQ(convert({"-g", "galeria.html", "arquivos"}).status, 0);
    EXPECT_EQ(countOf(insert({"-n"}).output, kWarning), 0u);

    const fs::path picture = fs::path("arquivos") / "grafico_86fa60.png";
    const Bytes edited = editPicture(0x86fa60);

    for (const std::vector<std::string>& args : {std::vector<std::string>{"-n"}, std::vector<std::string>{"-e", "-n"}}) {
        const Outcome plan = insert(args);
        EXPECT_EQ(countOf(plan.output, kWarning), 1u) << plan.output;
        EXPECT_TRUE(says(plan, saidBare(msg::kPictureEdited, "grafico_86fa60.png", "grafico_86fa60.bin")))
            << plan.output;
    }
    ASSERT_EQ(convert({picture.string()}).status, 0);
    EXPECT_EQ(readBytes(graphicsPath(0x86fa60)), edited);
    EXPECT_EQ(countOf(insert({"-n"}).output, kWarning), 0u);
}

// The clean ROM is kept before it is first written over, and every patch applies to it: made in
// place, with -s, after a re-extraction from the hack, and with -a.
TEST_F(Record, TheCleanRomIsKeptAndEveryPatchAppliesToIt)
{
    editFile(0x86fa01, 0x11);
    const Outcome inPlace = insert({"-e"});
    ASSERT_EQ(inPlace.status, 0) << inPlace.output;
    const fs::path copy = "rom.original.smc";
    EXPECT_TRUE(says(inPlace, saidBare(msg::kCleanCopyKept, copy.string()))) << inPlace.output;
    EXPECT_TRUE(says(inPlace, "ROM atualizada: rom.smc")) << inPlace.output;
    EXPECT_EQ(readBytes(copy), clean_);
    const Bytes firstHack = readBytes("rom.smc");

    // A later update keeps the copy as it is; its patch turns the clean ROM into the new image.
    editFile(0x86fa06, 0x22);
    const Outcome second = insert({"-e", "-b", "hack.bps"});
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_FALSE(says(second, saidBare(msg::kCleanCopyKept, copy.string())));
    EXPECT_NE(second.output.find(patchLine("hack.bps", copy.string(), clean_)), std::string::npos) << second.output;
    EXPECT_EQ(patched("hack.bps", clean_), readBytes("rom.smc"));
    EXPECT_EQ(readBytes(copy), clean_);

    // Extracted again from the hack: the record keeps the clean ROM, the patch still applies to it.
    ASSERT_EQ(extract({"-i", "rom.smc"}, "s").status, 0);
    editFile(0x86fa0b, 0x33);
    const Outcome fromHack = insert({"-e", "-s", "hack2.smc", "-b", "hack2.bps"});
    ASSERT_EQ(fromHack.status, 0) << fromHack.output;
    EXPECT_NE(fromHack.output.find(patchLine("hack2.bps", copy.string(), clean_)), std::string::npos) << fromHack.output;
    EXPECT_EQ(patched("hack2.bps", clean_), readBytes("hack2.smc"));

    // -a names the source: here the first hack, for a patch from one version to the next.
    writeBytes("v1.smc", firstHack);
    const Outcome named = insert({"-e", "-s", "hack3.smc", "-b", "v1-v2.bps", "-a", "v1.smc"});
    ASSERT_EQ(named.status, 0) << named.output;
    EXPECT_NE(named.output.find(patchLine("v1-v2.bps", "v1.smc", firstHack)), std::string::npos) << named.output;
    EXPECT_EQ(patched("v1-v2.bps", firstHack), readBytes("hack3.smc"));
}

// Nothing edited: -s and -b still write the image as it is and the patch from the clean ROM to it.
// A clean ROM that is gone makes the patch from the log's image, and says so.
TEST_F(Record, OutputsAskedForAreWrittenAndALostCleanRomIsSaid)
{
    const Outcome same = insert({"-e", "-s", "copy.smc", "-b", "none.bps"});
    ASSERT_EQ(same.status, 0) << same.output;
    EXPECT_TRUE(says(same, saidBare(msg::kNothingChanged)));
    EXPECT_EQ(readBytes("copy.smc"), clean_);
    EXPECT_EQ(patched("none.bps", clean_), clean_);

    editFile(0x86fa01, 0x44);
    ASSERT_EQ(insert({"-e", "-s", "hack.smc"}).status, 0);
    ASSERT_EQ(extract({"-i", "hack.smc"}, "s").status, 0);
    fs::remove("rom.smc");
    editFile(0x86fa06, 0x55);
    const Outcome lost = insert({"-e", "-s", "hack2.smc", "-b", "hack2.bps"});
    ASSERT_EQ(lost.status, 0) << lost.output;
    EXPECT_TRUE(says(lost, saidBare(msg::kCleanRomMissing, "rom.smc", "hack.smc")))
        << lost.output;
    EXPECT_EQ(patched("hack2.bps", readBytes("hack.smc")), readBytes("hack2.smc"));

    const Outcome alone = insert({"-a", "hack.smc"});
    EXPECT_EQ(alone.status, 1);
    EXPECT_TRUE(says(alone, saidBare(msg::kSourceWithoutPatch))) << alone.output;
}

// A record that is not one is said once and ignored: each program does what it does without one.
TEST_F(Record, ADamagedRecordIsIgnoredWithOneWarning)
{
    writeText(kRecord, "not a record\n");
    const std::string ignored = saidBare(kRecordIgnored, kRecord.string());
    const Outcome plan = insert({"-n"});
    EXPECT_EQ(plan.status, 0);
    EXPECT_EQ(countOf(plan.output, kWarning), 1u) << plan.output;
    EXPECT_TRUE(says(plan, ignored)) << plan.output;

    const Outcome converted = convert({graphicsPath(0x86fa01)});
    EXPECT_EQ(converted.status, 0);
    EXPECT_TRUE(says(converted, ignored)) << converted.output;
    EXPECT_EQ(readText(kRecord), "not a record\n");

    // An extraction writes a new one, this image its clean ROM.
    const Outcome again = extract({"-i", "rom.smc"}, "s");
    EXPECT_EQ(again.status, 0);
    EXPECT_TRUE(says(again, ignored)) << again.output;
    const FolderRecord record = readWorkRecord("arquivos");
    ASSERT_EQ(record.state, FolderRecord::State::read);
    EXPECT_EQ(record.record.cleanRom->path, "rom.smc");
    EXPECT_EQ(record.record.extracted.size(), kTableEntries);
}

// The natural sequence that once lost the only clean copy: update in place (the copy kept),
// extract again from that copy, update in place again. The copy the record names is now the
// file written, so a new copy is kept before it is overwritten.
TEST_F(Record, TheCleanCopyIsNeverTheFileWritten)
{
    editFile(0x86fa01, 0x11);
    ASSERT_EQ(insert({"-e"}).status, 0);
    ASSERT_EQ(readBytes("rom.original.smc"), clean_);
    ASSERT_EQ(extract({"-i", "rom.original.smc"}, "s").status, 0);
    editFile(0x86fa06, 0x22);
    const Outcome again = insert({"-e", "-b", "hack.bps"});
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_TRUE(says(again, saidBare(msg::kCleanCopyKept, "rom.original.original.smc"))) << again.output;
    EXPECT_EQ(readBytes("rom.original.original.smc"), clean_);
    EXPECT_EQ(patched("hack.bps", clean_), readBytes("rom.original.smc"));
}

// Without a usable record the first update in place keeps the image before it overwrites it and
// records it; later patches apply to that copy, found by its name when the record is gone again.
// With no copy either, the patch is made from the log's image and the run says it may not be clean.
TEST_F(Record, WithoutARecordTheCleanRomIsKeptAndNamed)
{
    fs::remove(kRecord);
    editFile(0x86fa01, 0x11);
    const Outcome first = insert({"-e"});
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_TRUE(says(first, saidBare(msg::kCleanCopyKept, "rom.original.smc"))) << first.output;
    EXPECT_EQ(readBytes("rom.original.smc"), clean_);
    const FolderRecord recorded = readWorkRecord("arquivos");
    ASSERT_EQ(recorded.state, FolderRecord::State::read);
    EXPECT_EQ(recorded.record.cleanCopy, "rom.original.smc");

    struct Case {
        const char* what;
        const char* record;  // what registro.txt holds, or nothing
        std::string says;
    };
    const Case cases[] = {
        {"the record gone", nullptr, saidBare(msg::kPatchFromKeptCopy, "rom.original.smc", "rom.smc")},
        {"the record damaged", "not a record\n", saidBare(msg::kPatchFromKeptCopy, "rom.original.smc", "rom.smc")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(kRecord);
        if (c.record) writeText(kRecord, c.record);
        editFile(0x86fa06, 0x22);
        const Outcome run = insert({"-e", "-s", "hack.smc", "-b", "hack.bps"});
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(patchLine("hack.bps", "rom.original.smc", clean_)), std::string::npos) << run.output;
        EXPECT_EQ(patched("hack.bps", clean_), readBytes("hack.smc"));
        EXPECT_EQ(readBytes("rom.original.smc"), clean_);
    }

    fs::remove(kRecord);
    fs::remove("rom.original.smc");
    const Bytes hack = readBytes("rom.smc");
    const Outcome unknown = insert({"-e", "-s", "hack2.smc", "-b", "hack2.bps"});
    ASSERT_EQ(unknown.status, 0) << unknown.output;
    EXPECT_TRUE(says(unknown, saidBare(msg::kPatchMaybeNotClean, "rom.smc")))
        << unknown.output;
    EXPECT_NE(unknown.output.find(patchLine("hack2.bps", "rom.smc", hack)), std::string::npos) << unknown.output;
}

// Every check that can refuse a run comes before its first write: an -a that names nothing
// leaves no clean copy and no record behind.
TEST_F(Record, ARefusedPatchSourceWritesNothing)
{
    editFile(0x86fa01, 0x11);
    const Snapshot rom = snapshot("rom.smc");
    const Snapshot record = snapshot(kRecord);
    const Outcome run = insert({"-e", "-b", "hack.bps", "-a", "nada.smc"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(says(run, saidBare(msg::kPatchSourceUnreadable, "nada.smc"))) << run.output;
    expectUnchanged("rom.smc", rom);
    expectUnchanged(kRecord, record);
    EXPECT_FALSE(fs::exists("rom.original.smc"));
    EXPECT_FALSE(fs::exists("hack.bps"));
}

// Extracted again from the hack with no record left: the copy kept beside it is recorded as the
// clean ROM, not the hack, and the next patch applies to it.
TEST_F(Record, AReExtractionWithoutARecordTakesTheKeptCopyAsClean)
{
    editFile(0x86fa01, 0x11);
    ASSERT_EQ(insert({"-e"}).status, 0);
    fs::remove(kRecord);
    const Outcome again = extract({"-i", "rom.smc"}, "s");
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_TRUE(says(again, saidBare(descompressor_messages::kCleanRomFromKeptCopy, "rom.original.smc", "rom.smc")))
        << again.output;
    const FolderRecord record = readWorkRecord("arquivos");
    ASSERT_EQ(record.state, FolderRecord::State::read);
    EXPECT_EQ(record.record.cleanRom->path, "rom.original.smc");
    EXPECT_EQ(record.record.cleanRom->hash, contentHashOf(clean_));
    editFile(0x86fa06, 0x22);
    ASSERT_EQ(insert({"-e", "-s", "hack.smc", "-b", "hack.bps"}).status, 0);
    EXPECT_EQ(patched("hack.bps", clean_), readBytes("hack.smc"));
}

// Warnings follow content, whatever the record says of how a picture came to be: pictures a run
// wrote and did not record (killed before its record, here at another depth) give their files
// back and are not named; an edit converted back and then displaced by a re-extraction is named,
// and conversor, which will not write over that picture, agrees.
TEST_F(Record, WarningsFollowWhatThePicturesHold)
{
    ASSERT_EQ(convert({"arquivos"}).status, 0);
    const std::string recorded = readText(kRecord);
    ASSERT_EQ(convert({"-f", "-b", "2", "-l", "8", "arquivos"}).status, 0);
    writeText(kRecord, recorded);  // as a run killed before it wrote its record leaves it
    const Outcome quiet = insert({"-n"});
    EXPECT_EQ(countOf(quiet.output, kWarning), 0u) << quiet.output;

    ASSERT_EQ(convert({"-f", "arquivos"}).status, 0);
    const fs::path picture = fs::path("arquivos") / "grafico_86fa60.png";
    const Bytes edited = editPicture(0x86fa60);
    ASSERT_EQ(convert({picture.string()}).status, 0);
    ASSERT_EQ(readBytes(graphicsPath(0x86fa60)), edited);
    ASSERT_EQ(extract({"-i", "rom.smc"}, "s").status, 0);
    ASSERT_NE(readBytes(graphicsPath(0x86fa60)), edited) << "the re-extraction put the ROM's file back";

    for (const std::vector<std::string>& args : {std::vector<std::string>{"-n"}, std::vector<std::string>{"-e", "-n"}}) {
        const Outcome plan = insert(args);
        EXPECT_EQ(countOf(plan.output, kWarning), 1u) << plan.output;
        EXPECT_TRUE(says(plan, saidBare(msg::kPictureOutdated, "grafico_86fa60.png", "grafico_86fa60.bin")))
            << plan.output;
    }
    const Outcome refused = convert({graphicsPath(0x86fa60)});
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_EQ(readBytes(picture), readBytes("edit.png"));
}

// While nothing vouches for the clean ROM (the record was lost and made again), no image that may
// be it is written over before a copy of it is kept: the images compressor wrote need none, and
// one kept once is not kept again.
TEST_F(Record, WhileTheCleanRomIsUnconfirmedEveryOtherImageIsKeptFirst)
{
    fs::remove(kRecord);
    editFile(0x86fa01, 0x11);
    ASSERT_EQ(insert({"-e"}).status, 0);
    ASSERT_EQ(readBytes("rom.original.smc"), clean_);
    const FolderRecord unconfirmed = readWorkRecord("arquivos");
    ASSERT_EQ(unconfirmed.state, FolderRecord::State::read);
    EXPECT_TRUE(unconfirmed.record.cleanRom->unconfirmed);
    EXPECT_EQ(unconfirmed.record.written, std::vector<ContentHash>{contentHashOf(readBytes("rom.smc"))});

    editFile(0x86fa06, 0x22);
    const Outcome again = insert({"-e"});
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_FALSE(says(again, saidBare(msg::kCleanCopyKept, "rom.original-2.smc"))) << "the image it wrote needs no copy";

    // Another image of the game put in its place, which may be the clean ROM for all anyone knows.
    const Bytes other = buildGameRom(12).image;
    writeBytes("rom.smc", other);
    ASSERT_EQ(extract({"-i", "rom.smc"}, "s").status, 0);
    editFile(0x86fa0b, 0x33);
    const Outcome over = insert({"-e"});
    ASSERT_EQ(over.status, 0) << over.output;
    EXPECT_TRUE(says(over, saidBare(msg::kCleanCopyKept, "rom.original-2.smc"))) << over.output;
    EXPECT_EQ(readBytes("rom.original-2.smc"), other);
    EXPECT_EQ(readBytes("rom.original.smc"), clean_);
}

// In place, a patch made from the image as read (the clean ROM lost) applies to bytes the run
// overwrites: a copy of them is kept first, and the patch line names it.
TEST_F(Record, APatchFromTheImageReadInPlaceNamesACopyOfIt)
{
    editFile(0x86fa01, 0x44);
    ASSERT_EQ(insert({"-e", "-s", "hack.smc"}).status, 0);
    ASSERT_EQ(extract({"-i", "hack.smc"}, "s").status, 0);
    fs::remove("rom.smc");
    const Bytes before = readBytes("hack.smc");
    editFile(0x86fa06, 0x55);
    const Outcome run = insert({"-e", "-b", "p.bps"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(says(run, saidBare(msg::kPatchSourceCopyKept, "hack.original.smc"))) << run.output;
    EXPECT_NE(run.output.find(patchLine("p.bps", "hack.original.smc", before)), std::string::npos) << run.output;
    EXPECT_EQ(readBytes("hack.original.smc"), before);
    EXPECT_EQ(patched("p.bps", before), readBytes("hack.smc"));
}
