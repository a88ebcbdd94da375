// texto through the program, on images of our own making: tables in their forms and refusals, and
// the dump of every kind of string as a plain model of the table reads it.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "checksum.h"
#include "graphics_table.h"
#include "rom.h"
#include "rom_builder.h"
#include "script_text.h"
#include "text_run.h"
#include "text_table.h"

#include "support/program_texts.h"
#include "support/workspace.h"
#include "texto_messages.h"

namespace fs = std::filesystem;
namespace msg = texto_messages;

namespace {

// What an insertion that moved texts into the region 0xc000-0xc0ff says of them.
std::string inserted(size_t changed, size_t kept, size_t used, size_t free)
{
    return localText(msg::kInserted.format(msg::kChangedTexts.format(changed), msg::kKeptTexts.format(kept)) +
                     msg::kRegionUse.format(0xc000, 0xc0ff, used, free) + ".") + "\n";
}

class Texto : public Workspace {};

Outcome texto(const std::vector<std::string>& arguments)
{
    return runProgram("texto", arguments, runTexto);
}

// A LoROM image of 256 KiB with the internal header, and bytes placed at ROM-data offsets.
Bytes loRomImage()
{
    Bytes image(0x40000, 0xEE);
    writeInternalHeader(image, "TEXT", 0x20);
    return image;
}

void place(Bytes& image, size_t offset, const Bytes& bytes)
{
    std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(offset));
}

const std::string kTable =
    "# a table with a two-byte code, a line break and an end\n"
    "41=A\n42=B\n43=C\n20= \n8140=é\n7B={\n*FE\n/FF\n";

}  // namespace

// Every form a table may take, and each line that is refused with the file's line.
TEST(TextTable, FormsAndRefusals)
{
    const Result<TextTable> table = parseTextTable("\xEF\xBB\xBF" "41=A\r\n\r\n# comment\r\n8140=ção\r\n/FF=<fim>\r\n*FE\r\n", "t.tbl");
    ASSERT_TRUE(table.ok()) << table.failure().text();
    ASSERT_EQ(table->entries.size(), 2u);
    EXPECT_EQ(table->entries[1].code, (std::vector<uint8_t>{0x81, 0x40}));
    EXPECT_EQ(table->entries[1].text, "ção");
    EXPECT_EQ(table->end->code, std::vector<uint8_t>{0xFF});
    EXPECT_EQ(table->end->text, "<fim>");
    EXPECT_EQ(table->lineBreak->code, std::vector<uint8_t>{0xFE});
    // The library's own character table: one byte each, "@" the end, the first of a code winning.
    const Result<TextTable> characters = parseTextTable("41=A\n20= \n41=Z\n1A3=x\n40=@\n", "c.tbl");
    ASSERT_TRUE(characters.ok()) << characters.failure().text();
    ASSERT_EQ(characters->entries.size(), 3u);
    EXPECT_EQ(characters->entries[0].text, "A");
    EXPECT_EQ(characters->entries[1].text, " ");
    EXPECT_EQ(characters->entries[2].code, std::vector<uint8_t>{0xA3});
    EXPECT_EQ(characters->end->code, std::vector<uint8_t>{0x40});

    struct Refused {
        const char* text;
        size_t line;
        const Message<>& why;
    };
    const Refused refused[] = {
        {"41=A\n41=B\n", 2, msg::kCodeTwice},
        {"4G=A\n", 1, msg::kCodeNotHex},
        {"414=A\n", 1, msg::kCodeNotHex},
        {"0102030405=A\n", 1, msg::kCodeNotHex},
        {"41\n", 1, msg::kNotATableLine},
        {"41=\n", 1, msg::kNoText},
        {"/FF\n/FE\n", 2, msg::kSecondEnd},
        {"*FE\n*FD\n", 2, msg::kSecondLineBreak},
        {"41=\xE9\n", 1, msg::kNotUtf8},
        {"/FF\n41=A\nFF=B\n", 3, msg::kCodeTwice},
    };
    for (const Refused& r : refused) {
        const Result<TextTable> bad = parseTextTable(r.text, "t.tbl");
        ASSERT_FALSE(bad.ok()) << r.text;
        EXPECT_TRUE(bad.failure().is(msg::kTableLine)) << r.text;
        EXPECT_EQ(bad.failure().text(), msg::kTableLine.format("t.tbl", r.line, r.why.format())) << r.text;
    }
}

// Every string comes back to its bytes through the script: random strings of a table whose texts
// overlap ("AB" is a code, and so are "A" and "B"; two codes share one text), bytes of no code,
// "{" and "@" and blanks at the ends of lines.
TEST(TextTable, EveryStringComesBackToItsBytes)
{
    const Result<TextTable> table = parseTextTable("41=A\n42=B\n43=AB\n44=A\n7B={\n40=@\n20= \n*FE\n/FF\n", "t.tbl");
    ASSERT_TRUE(table.ok());
    const CodeBook book(*table);
    const uint8_t alphabet[] = {0x41, 0x42, 0x43, 0x44, 0x7B, 0x40, 0x20, 0xFE, 0x00, 0x99};
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        Bytes string;
        const size_t length = random() % 12;
        for (size_t i = 0; i < length; ++i) string.push_back(alphabet[random() % sizeof alphabet]);
        Bytes data = string;
        data.push_back(0xFF);
        const std::optional<DecodedString> decoded = decodeString(data, 0, book, data.size());
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->length, data.size());
        const Result<std::vector<uint8_t>> back = encodeText(decoded->lines, book, {"r.txt", 1});
        ASSERT_TRUE(back.ok()) << back.failure().text();
        EXPECT_EQ(*back, string);
        for (const std::string& line : decoded->lines)
            EXPECT_FALSE(!line.empty() && (line.front() == '@' || line.back() == ' ')) << line;
    }
}

// A long string that a greedy reading of the table would misread at every other code still comes
// back to its bytes, in few passes (each code then written as its bytes).
TEST(TextTable, AStringMisreadEverywhereStillComesBack)
{
    const Result<TextTable> table = parseTextTable("41=A\n42=B\n43=AB\n/FF\n", "t.tbl");
    ASSERT_TRUE(table.ok());
    const CodeBook book(*table);
    Bytes data;
    for (int i = 0; i < 20000; ++i) data.push_back(i % 2 ? 0x42 : 0x41);
    data.push_back(0xFF);
    const std::optional<DecodedString> decoded = decodeString(data, 0, book, data.size());
    ASSERT_TRUE(decoded);
    const Result<std::vector<uint8_t>> back = encodeText(decoded->lines, book, {"r.txt", 1});
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, Bytes(data.begin(), data.end() - 1));
}

// The dump of each kind of string, as the table reads it: codes of two bytes, line breaks, bytes
// of no code, "{" in a text, pointers that share a string, 24-bit pointers, a copier header, HiROM.
TEST_F(Texto, DumpsEachStringAsTheTableReadsIt)
{
    writeText("t.tbl", kTable);
    // 16-bit pointers at bus 0x818000 (LoROM bank 0x81 holds ROM-data offsets 0x8000-0xFFFF).
    Bytes image = loRomImage();
    place(image, 0x8000, {0x10, 0x80, 0x20, 0x80, 0x10, 0x80, 0x30, 0x80});  // strings at 818010, 818020, 818010, 818030
    place(image, 0x8010, {0x41, 0x81, 0x40, 0x20, 0x42, 0xFE, 0x43, 0xFF});   // "Aé B", break, "C"
    place(image, 0x8020, {0x41, 0x99, 0x7B, 0xFF});                             // "A", a byte of no code, "{"
    place(image, 0x8030, {0xFF});                                               // empty
    writeBytes("rom.smc", image);
    const Outcome run = texto({"-d", "rom.smc", "-t", "t.tbl", "-p", "818000", "4"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, said(msg::kBanner) + said(msg::kScriptWritten, "roteiro.txt", msg::kPointers.format(4), msg::kTexts.format(3)));
    const std::string script = readText("roteiro.txt");
    const std::string entries = script.substr(script.find("\n@") + 1);
    EXPECT_EQ(entries, "@818000\nAé B\nC\n@818002\nA{99}{{\n@818004\nAé B\nC\n@818006\n");
    EXPECT_EQ(script.substr(0, script.find('\n', script.find("# ponteiros"))),
              "# mmx2gfx roteiro 1\n# rom 262144 " + formatted("%08x", crc32Of(image)) + " rom.smc\n# tabela t.tbl\n"
              "# ponteiros 818000 4 16");

    // A 24-bit pointer at 828000 (offset 0x10000) into another bank, 838000 (offset 0x18000), with
    // a copier header before the image.
    Bytes longImage = loRomImage();
    place(longImage, 0x10000, {0x00, 0x80, 0x83});
    place(longImage, 0x18000, {0x41, 0x42, 0xFF});
    writeBytes("header.smc", withCopierHeader(longImage));
    const Outcome longRun = texto({"-d", "header.smc", "-t", "t.tbl", "-p", "828000", "1", "-3", "-o", "longos.txt"});
    ASSERT_EQ(longRun.status, 0) << longRun.output;
    EXPECT_EQ(longRun.output, said(msg::kBanner) + said(msg::kScriptWritten, "longos.txt", msg::kPointers.format(1), msg::kTexts.format(1)))
        << "one in the singular";
    const std::string longScript = readText("longos.txt");
    EXPECT_EQ(longScript.substr(longScript.find("\n@") + 1), "@828000\nAB\n");
    EXPECT_NE(longScript.find("# ponteiros 828000 1 24"), std::string::npos);

    // HiROM: banks 0xC0 on hold the data whole; the header at 0xFFC0 says so.
    Bytes hiRom(0x20000, 0xEE);
    writeInternalHeader(hiRom, "TEXT", 0x21, 0xFFC0);
    place(hiRom, 0x12000, {0x00, 0x30});  // pointer at C12000 -> C13000
    place(hiRom, 0x13000, {0x43, 0xFE, 0xFE, 0x41, 0xFF});
    writeBytes("hirom.smc", hiRom);
    const Outcome hiRun = texto({"-d", "hirom.smc", "-t", "t.tbl", "-p", "c12000", "1", "-o", "hi.txt"});
    ASSERT_EQ(hiRun.status, 0) << hiRun.output;
    const std::string hiScript = readText("hi.txt");
    EXPECT_EQ(hiScript.substr(hiScript.find("\n@") + 1), "@c12000\nC\n\nA\n");
}

// What a dump refuses, writing nothing: a pointer that leads out of the ROM, a string with no end,
// a table without an end code, a script of that name that holds another text.
TEST_F(Texto, DumpRefusals)
{
    writeText("t.tbl", kTable);
    Bytes image = loRomImage();
    place(image, 0x8000, {0x10, 0x80, 0x00, 0x10});  // the second leads to 811000: RAM in LoROM
    place(image, 0x8010, {0x41, 0xFF});
    writeBytes("rom.smc", image);
    const Outcome outside = texto({"-d", "rom.smc", "-t", "t.tbl", "-p", "818000", "2"});
    EXPECT_EQ(outside.status, 1);
    EXPECT_NE(outside.output.find("o ponteiro em 818002 leva a 811000, fora da ROM"), std::string::npos) << outside.output;
    EXPECT_FALSE(fs::exists("roteiro.txt"));

    Bytes endless = loRomImage();
    place(endless, 0x8000, {0x10, 0x80});
    for (size_t i = 0x8010; i < 0x10000; ++i) endless[i] = 0x41;
    for (size_t i = 0x10000; i < 0x20000; ++i) endless[i] = 0x41;
    writeBytes("sem-fim.smc", endless);
    const Outcome noEnd = texto({"-d", "sem-fim.smc", "-t", "t.tbl", "-p", "818000", "1"});
    EXPECT_EQ(noEnd.status, 1);
    EXPECT_NE(noEnd.output.find("(em 818010)"), std::string::npos) << noEnd.output;

    writeText("sem.tbl", "41=A\n");
    const Outcome noEndCode = texto({"-d", "rom.smc", "-t", "sem.tbl", "-p", "818000", "1"});
    EXPECT_EQ(noEndCode.status, 1);
    EXPECT_NE(noEndCode.output.find(said(msg::kTableWithoutEnd, "sem.tbl")), std::string::npos) << noEndCode.output;

    writeText("roteiro.txt", "as minhas edições\n");
    const Outcome exists = texto({"-d", "rom.smc", "-t", "t.tbl", "-p", "818000", "1"});
    EXPECT_EQ(exists.status, 1);
    EXPECT_EQ(readText("roteiro.txt"), "as minhas edições\n");
    for (const auto& args : std::vector<std::vector<std::string>>{
             {}, {"-d", "rom.smc"}, {"-d", "rom.smc", "-t", "t.tbl", "-p", "xyz", "1"}, {"-t", "t.tbl", "-p", "818000", "1"},
             {"-d", "rom.smc", "-t", "t.tbl", "-p", "818000", "0"}}) {
        const Outcome run = texto(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find(saidBare(kUsage, "texto ")), std::string::npos) << run.output;
    }
    // A file given alone, as when a ROM is dropped on the program: which option takes it.
    const Outcome dropped = texto({"rom.smc"});
    EXPECT_EQ(dropped.status, 1);
    EXPECT_TRUE(dropped.output.starts_with(said(msg::kBanner) + said(msg::kOperandNotTaken, "rom.smc") + saidBare(kUsage, "texto ")))
        << dropped.output;
}

namespace {

// A LoROM image with a table of five 16-bit pointers at 818000, two sharing a string, and a
// free stretch of the pointers' bank at 0xC000 (bus 81c000) for the region.
Bytes scriptImage()
{
    Bytes image = loRomImage();
    place(image, 0x8000, {0x20, 0x80, 0x30, 0x80, 0x20, 0x80, 0x40, 0x80, 0x50, 0x80});
    place(image, 0x8020, {0x41, 0x42, 0x43, 0x41, 0xFF});        // "ABCA", shared by 818000 and 818004
    place(image, 0x8030, {0x43, 0x20, 0x42, 0xFE, 0x41, 0xFF});  // "C B", break, "A"
    place(image, 0x8040, {0x42, 0x42, 0xFF});                    // "BB"
    place(image, 0x8050, {0x41, 0xFF});                          // "A"
    for (size_t i = 0xC000; i < 0xD000; ++i) image[i] = 0;
    return image;
}

// The script's entries, from its first "@" line on.
std::string entriesOf(const std::string& script)
{
    return script.substr(script.find("\n@") + 1);
}

// The script with one entry's text replaced.
std::string withEntry(std::string script, const std::string& pointer, const std::string& lines)
{
    const size_t at = script.find("@" + pointer + "\n");
    const size_t textAt = at + pointer.size() + 2;
    const size_t next = script.find("\n@", textAt - 1);
    script.replace(textAt, (next == std::string::npos ? script.size() : next + 1) - textAt, lines);
    return script;
}

// Whether the two images differ only inside the stretches given (ROM-data offsets, no header).
bool differOnlyIn(const Bytes& a, const Bytes& b, const std::vector<std::pair<size_t, size_t>>& stretches)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        const bool inside = std::any_of(stretches.begin(), stretches.end(), [&](const auto& s) { return i >= s.first && i < s.first + s.second; });
        if (!inside) return false;
    }
    return true;
}

}  // namespace

// Dump, then insert: nothing changed writes nothing; a shorter text goes in place, a longer one
// into the region, the pointers that shared a string and still share its text share the new one;
// each dumped back is the edited script, and no other byte changed.
TEST_F(Texto, InsertsEditedTextsWhereTheyFit)
{
    writeText("t.tbl", kTable);
    const Bytes original = scriptImage();
    writeBytes("rom.smc", original);
    ASSERT_EQ(texto({"-d", "rom.smc", "-t", "t.tbl", "-p", "818000", "5"}).status, 0);
    const std::string dumped = readText("roteiro.txt");
    EXPECT_EQ(entriesOf(dumped), "@818000\nABCA\n@818002\nC B\nA\n@818004\nABCA\n@818006\nBB\n@818008\nA\n");

    const Outcome same = texto({"-i", "roteiro.txt"});
    ASSERT_EQ(same.status, 0) << same.output;
    EXPECT_EQ(same.output, said(msg::kBanner) + said(msg::kNothingChanged));
    EXPECT_EQ(readBytes("rom.smc"), original);
    EXPECT_FALSE(fs::exists("rom.original.smc")) << "nothing written, nothing kept";

    // 818006 shorter: in place. 818000 and 818004 longer, the same text: one string in the region.
    std::string edited = withEntry(dumped, "818006", "C\n");
    edited = withEntry(edited, "818000", "ABCABC\n");
    edited = withEntry(edited, "818004", "ABCABC\n");
    writeText("roteiro.txt", edited);
    const Outcome moved = texto({"-i", "roteiro.txt", "-r", "c000", "100"});
    ASSERT_EQ(moved.status, 0) << moved.output;
    EXPECT_NE(moved.output.find(inserted(3, 2, 7, 249)), std::string::npos)
        << moved.output;
    const Bytes after = readBytes("rom.smc");
    EXPECT_TRUE(differOnlyIn(original, after, {{0x8000, 6}, {0x8040, 3}, {0xC000, 7}, {0x7FDC, 4}}));
    EXPECT_EQ(after[0x8000], 0x00);
    EXPECT_EQ(after[0x8001], 0xC0);
    EXPECT_EQ(after[0x8004], 0x00) << "the pointers that shared a text share its new string";
    EXPECT_EQ(after[0x8005], 0xC0);
    EXPECT_EQ(fs::exists("rom.original.smc") ? readBytes("rom.original.smc") : Bytes(), original) << "the clean ROM kept";
    // Dumped back, the edited script; and it needs no -a now: its header names the image as it is.
    ASSERT_EQ(texto({"-d", "rom.smc", "-t", "t.tbl", "-p", "818000", "5", "-o", "de-novo.txt"}).status, 0);
    EXPECT_EQ(entriesOf(readText("de-novo.txt")), entriesOf(edited));
    const Outcome again = texto({"-i", "roteiro.txt", "-r", "c000", "100"});
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(again.output, said(msg::kBanner) + said(msg::kNothingChanged));
    // Another change beside the shared string in the region: it is counted once.
    writeText("roteiro.txt", withEntry(readText("roteiro.txt"), "818008", "ABCABCABCA\n"));
    const Outcome beside = texto({"-i", "roteiro.txt", "-r", "c000", "100"});
    ASSERT_EQ(beside.status, 0) << beside.output;
    EXPECT_NE(beside.output.find(inserted(1, 4, 18, 238)),
              std::string::npos)
        << beside.output;

    // One of the two sharing the new string changes again: it moves on, the other keeps the string.
    writeText("roteiro.txt", withEntry(readText("roteiro.txt"), "818004", "CCCCCCCC\n"));
    const Outcome split = texto({"-i", "roteiro.txt", "-r", "c000", "100"});
    ASSERT_EQ(split.status, 0) << split.output;
    ASSERT_EQ(texto({"-d", "rom.smc", "-t", "t.tbl", "-p", "818000", "5", "-o", "terceiro.txt"}).status, 0);
    EXPECT_EQ(entriesOf(readText("terceiro.txt")),
              "@818000\nABCABC\n@818002\nC B\nA\n@818004\nCCCCCCCC\n@818006\nC\n@818008\nABCABCABCA\n");
}

// What an insertion refuses, writing nothing: a character the table lacks (the script's line and
// the character), a script of another ROM without -a, a text that needs a region when there is
// none or more than it has, a region outside the pointers' bank or over compressor's own.
TEST_F(Texto, InsertRefusals)
{
    writeText("t.tbl", kTable);
    const Bytes original = scriptImage();
    writeBytes("rom.smc", original);
    ASSERT_EQ(texto({"-d", "rom.smc", "-t", "t.tbl", "-p", "818000", "5"}).status, 0);
    const std::string dumped = readText("roteiro.txt");
    struct Case {
        std::string script;
        std::vector<std::string> args;
        std::string said;
    };
    const size_t line = static_cast<size_t>(std::count(dumped.begin(), dumped.begin() + static_cast<std::ptrdiff_t>(dumped.find("@818006")), '\n')) + 2;
    const Case cases[] = {
        {withEntry(dumped, "818006", "BXB\n"), {}, saidBare(msg::kNotInTable, "roteiro.txt", line, "X")},
        {withEntry(dumped, "818006", "B{4}\n"), {}, saidBare(msg::kScriptLine, "roteiro.txt", line, msg::kBadEscape.format())},
        {withEntry(dumped, "818008", "ABCABCABC\n"), {}, saidBare(msg::kOneNeedsRegion, 10)},
        {withEntry(dumped, "818008", "ABCABCABC\n"), {"-r", "c000", "4"}, saidBare(msg::kRegionTooSmall, 6, 10)},
        {withEntry(dumped, "818008", "ABCABCABC\n"), {"-r", "1c000", "100"}, "banco 81"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        writeText("roteiro.txt", c.script);
        std::vector<std::string> args = {"-i", "roteiro.txt"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome run = texto(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
        EXPECT_EQ(readBytes("rom.smc"), original);
        EXPECT_FALSE(fs::exists("rom.original.smc"));
    }
    // An output that is an input: the new image named as the script.
    writeText("roteiro.txt", withEntry(dumped, "818006", "B\n"));
    const Outcome onScript = texto({"-i", "roteiro.txt", "-s", "roteiro.txt"});
    EXPECT_EQ(onScript.status, 1);
    EXPECT_NE(onScript.output.find(said(kOutputIsAnotherFile, "roteiro.txt", "roteiro.txt")), std::string::npos)
        << onScript.output;
    EXPECT_EQ(readText("roteiro.txt"), withEntry(dumped, "818006", "B\n"));
    // Another ROM: its CRC is not the script's.
    Bytes other = original;
    other[0x100] ^= 1;
    writeBytes("rom.smc", other);
    writeText("roteiro.txt", withEntry(dumped, "818006", "B\n"));
    const Outcome another = texto({"-i", "roteiro.txt"});
    EXPECT_EQ(another.status, 1);
    EXPECT_NE(another.output.find("d\xea -a rom.smc"), std::string::npos) << another.output;
    EXPECT_EQ(readBytes("rom.smc"), other);
    const Outcome confirmed = texto({"-i", "roteiro.txt", "-a", "rom.smc"});
    EXPECT_EQ(confirmed.status, 0) << confirmed.output;
}

#ifdef _WIN32
// An emulator that keeps the ROM open and lets nothing else write it: the insertion is refused
// before anything is written, and says so.
TEST_F(Texto, ARomHeldOpenByAnotherProgramIsNamedSo)
{
    writeText("t.tbl", kTable);
    writeBytes("rom.smc", scriptImage());
    ASSERT_EQ(texto({"-d", "rom.smc", "-t", "t.tbl", "-p", "818000", "5"}).status, 0);
    writeText("roteiro.txt", withEntry(readText("roteiro.txt"), "818006", "B\n"));
    const HANDLE held = CreateFileW(L"rom.smc", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const Outcome run = texto({"-i", "roteiro.txt"});
    CloseHandle(held);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(said(kRomHeldOpen, "rom.smc")), std::string::npos)
        << run.output;
    EXPECT_EQ(readBytes("rom.smc"), scriptImage());
    EXPECT_FALSE(fs::exists("rom.original.smc"));
}
#endif

#ifndef _WIN32  // Flips is built and run here with the host's make and shell
#include "support/flips.h"
#endif

// In the game's folder: texto and compressor never write over each other (texto's region off the
// graphics blocks and compressor's region, compressor's off the strings texto moved, as the record
// keeps them), the clean ROM is kept and the patch, made from it, applies with Flips.
TEST_F(Texto, ShareTheCycleWithCompressor)
{
    GameRom game = buildGameRom(3);
    // Five strings behind a table at bus ac8000 (ROM-data offset 0x160000), free space after.
    place(game.image, 0x160000, {0x20, 0x80, 0x30, 0x80, 0x20, 0x80, 0x40, 0x80, 0x50, 0x80});
    place(game.image, 0x160020, {0x41, 0x42, 0x43, 0x41, 0xFF});
    place(game.image, 0x160030, {0x43, 0xFF});
    place(game.image, 0x160040, {0x42, 0xFF});
    place(game.image, 0x160050, {0x41, 0xFF});
    writeBytes("rom.smc", game.image);
    const Bytes clean = game.image;
    ASSERT_EQ(extract({"-i", "rom.smc"}, "s\n").status, 0);
    writeText("t.tbl", kTable);
    ASSERT_EQ(texto({"-d", "rom.smc", "-t", "t.tbl", "-p", "ac8000", "5"}).status, 0);
    writeText("roteiro.txt", withEntry(readText("roteiro.txt"), "ac8002", "CCCCCCCCCCCC\n"));
    // Over a graphics block, and over compressor's region: refused, nothing written.
    const uint32_t block = loRomToPc(game.pointers[7]);
    for (const auto& [base, said] : std::vector<std::pair<uint32_t, std::string>>{{block, "blocos de gr"}, {kDefaultRegionBase, "onde o compressor"}}) {
        const Outcome over = texto({"-i", "roteiro.txt", "-r", formatted("%x", base), "100"});
        EXPECT_EQ(over.status, 1);
        EXPECT_NE(over.output.find(said), std::string::npos) << over.output;
        EXPECT_EQ(readBytes("rom.smc"), clean);
    }
    const Outcome inserted = texto({"-i", "roteiro.txt", "-r", "164000", "1000", "-b", "texto.bps"});
    ASSERT_EQ(inserted.status, 0) << inserted.output;
    const std::string patchWritten = saidBare(update_messages::kPatchWrittenFor, "texto.bps", "", 0);
    EXPECT_NE(inserted.output.find(patchWritten.substr(0, patchWritten.find(", CRC32"))), std::string::npos) << inserted.output;
    const std::string record = readText("arquivos/registro.txt");
    // The record's line ends are the system's.
    EXPECT_TRUE(record.find("\ntexto 164000 d\n") != std::string::npos || record.find("\ntexto 164000 d\r\n") != std::string::npos)
        << record;
    // compressor keeps off the strings: a region over them is refused; its own region works.
    const Outcome packed = insert({"-e", "-p", "160000", "10000"});
    EXPECT_EQ(packed.status, 1);
    EXPECT_NE(packed.output.find("textos que o texto p"), std::string::npos) << packed.output;
    Bytes graphics = readBytes(graphicsPath(0x86fa01));
    graphics[0] ^= 0xFF;
    writeBytes(graphicsPath(0x86fa01), graphics);
    ASSERT_EQ(insert({"-e"}).status, 0);
    ASSERT_EQ(texto({"-d", "rom.smc", "-t", "t.tbl", "-p", "ac8000", "5", "-o", "depois.txt"}).status, 0);
    EXPECT_EQ(entriesOf(readText("depois.txt")), entriesOf(readText("roteiro.txt")));
#ifndef _WIN32
    const std::optional<fs::path> flips = builtFlips();
    if (!flips) MISSING_TOOL("Flips, which the build makes from its source beside the project (" FLIPS_PROGRAM ")");
    Bytes kept;
    for (const fs::directory_entry& entry : fs::directory_iterator("."))
        if (entry.path().filename().string().starts_with("rom.original")) kept = readBytes(entry.path());
    EXPECT_EQ(kept, clean) << "the clean ROM kept beside";
    // compressor changed the ROM since: -a says it is the same ROM; no text changes, the outputs are written.
    const Outcome outputs = texto({"-i", "roteiro.txt", "-a", "rom.smc", "-s", "hack.smc", "-b", "hack.bps"});
    ASSERT_EQ(outputs.status, 0) << outputs.output;
    ASSERT_EQ(runFlips(*flips, "--apply hack.bps rom.original.smc aplicado.smc"), 0);
    EXPECT_EQ(readBytes("aplicado.smc"), readBytes("hack.smc"));
#endif
}
