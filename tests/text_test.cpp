/*
 * Pins how Rom reads character tables and dictionaries, and how it prints and encodes text with
 * them. The tests write small files into the fixture's temporary directory, load them into a Rom
 * through its path setters, and compare the entries, the return codes and the text sent to a
 * stream. Entries stay in the Rom between calls, so most checks start from a fresh one, and those
 * about repeated loading keep the same one on purpose. A setter returns 0 for a file it read and 1
 * for a missing one.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "console.h"
#include "rom.h"
#include "support/program_texts.h"
#include "support/workspace.h"
#include "rom_builder.h"

namespace {

class Text : public Workspace {
protected:
    // A table file's entries, as (code, character) pairs.
    static std::vector<std::pair<int, char>> tableOf(const std::string& content)
    {
        writeText("table.tbl", content);
        Rom rom;
        std::ostringstream out;
        EXPECT_EQ(rom.setTablePath("table.tbl", out), 0);
        EXPECT_EQ(out.str(), "");
        std::vector<std::pair<int, char>> entries;
        // The codes and characters lie in two parallel arrays, of which the first tableCount
        // places are in use.
        for (int32_t i = 0; i < rom.tableCount; ++i)
            entries.emplace_back(rom.tableCodes[static_cast<size_t>(i)], rom.tableChars[static_cast<size_t>(i)]);
        return entries;
    }

    // The line printText shows for text bytes placed behind the pointer at 0xC28000.
    static std::string printed(const Bytes& textBytes, const std::string& table = "41=A\n42=B\n40=@\n")
    {
        // The filler is 0x41, an 'A' in the default table, so a reading that starts in the wrong
        // place or runs past the terminator shows up as extra letters.
        Bytes image(0x30000, 0x41);
        // The pointer is stored low byte first and holds no bank; the text is sought in the
        // pointer's own bank, 0xC2. Offsets here are addresses less 0xC00000: 0xC28000 is 0x28000,
        // and 0xC21234 is 0x21234.
        image[0x28000] = 0x34;  // pointer 0x1234: the text is at 0xC21234
        image[0x28001] = 0x12;
        std::copy(textBytes.begin(), textBytes.end(), image.begin() + 0x21234);
        writeInternalHeader(image, "TEXT", 0x20);
        writeBytes("text.smc", image);
        writeText("table.tbl", table);
        Rom rom;
        std::ostringstream out;
        rom.setPath("text.smc");
        rom.setTablePath("table.tbl", out);
        rom.printText(0xC28000, out);
        return out.str();
    }
};

}  // namespace

TEST_F(Text, CharacterTableFiles)
{
    using Entries = std::vector<std::pair<int, char>>;
    struct Case {
        const char* what;
        std::string file;
        Entries entries;
    };
    // In the order of the file, not of the codes: 0x40 stays last.
    const Entries abc{{0x41, 'A'}, {0x42, 'B'}, {0x40, '@'}};
    // Codes are hexadecimal and keep their low byte, so 1A3 becomes 0xA3. A line with no '=', no
    // code or a code that is not hexadecimal is skipped without ending the load, and one character
    // after the '=' is taken.
    const Case cases[] = {
        {"LF line ends", "41=A\n42=B\n40=@\n", abc},
        {"CR LF line ends", "41=A\r\n42=B\r\n40=@\r\n", abc},
        {"no final line end, blank lines between", "41=A\n\n\n42=B\r\n\r\n40=@", abc},
        {"a blank and an equals sign as characters", "20= \n3d==\n", {{0x20, ' '}, {0x3D, '='}}},
        {"three digits keep the low byte, either case", "1A3=x\nfF=y\n", {{0xA3, 'x'}, {0xFF, 'y'}}},
        {"lines that do not fit are skipped", "zz=A\n41=A\n42\n=C\n43=C\n", {{0x41, 'A'}, {0x43, 'C'}}},
        {"a stray character after an entry", "41=AB\n42=B\n", {{0x41, 'A'}, {0x42, 'B'}}},
        {"an empty file", "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(tableOf(c.file), c.entries) << c.what;

    std::string many;
    // The last entry kept is i = 255: code ff and, as 255 % 26 is 21, the character 'v'. Entries
    // from i = 256 on have codes such as 100, whose low byte would repeat 00.
    for (int i = 0; i < 300; ++i) many += formatted("%x=%c\n", i, 'a' + i % 26);
    const Entries first256 = tableOf(many);
    // ASSERT, since back() on an empty vector would be undefined.
    ASSERT_EQ(first256.size(), 256u) << "entries after the 256th are ignored";
    EXPECT_EQ(first256.back(), (std::pair<int, char>{0xFF, 'a' + 255 % 26}));
}

TEST_F(Text, LookupTakesTheFirstEntryAndAMissingFileKeepsTheTable)
{
    writeText("table.tbl", "41=A\n41=Z\n");
    Rom rom;
    std::ostringstream out;
    EXPECT_EQ(rom.lookupChar(0x41), '\0') << "no table yet";
    ASSERT_EQ(rom.setTablePath("table.tbl", out), 0);
    EXPECT_EQ(rom.lookupChar(0x41), 'A');
    EXPECT_EQ(rom.lookupChar(0x42), '\0');
    // The failed load still changes tablePath, while the two entries and their count stay.
    EXPECT_EQ(rom.setTablePath("missing.tbl", out), 1);
    EXPECT_EQ(out.str(), said(kOpenFileError, "missing.tbl"));
    EXPECT_EQ(rom.tablePath, "missing.tbl");
    EXPECT_EQ(rom.tableCount, 2);
    EXPECT_EQ(rom.lookupChar(0x41), 'A');
}

TEST_F(Text, PrintingFollowsThePointerWithinItsBank)
{
    struct Case {
        const char* what;
        Bytes bytes;
        std::string line;
    };
    // In the first case 41 42 give "AB", the unmapped 43 gives \xa7, 41 gives "A", and 40 ends the
    // text before the last 42. The literal is split after \xa7 because a hex escape would take the
    // following 'A' as another digit.
    const Case cases[] = {
        {"ends before the @ byte, unmapped bytes as \xa7", hexBytes("41 42 43 41 40 42"), "AB\xa7" "A\n"},
        {"the terminator first", hexBytes("40 41"), "\n"},
        {"at most 32 characters", Bytes(40, 0x42), std::string(32, 'B') + "\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(printed(c.bytes), c.line) << c.what;
}

TEST_F(Text, PrintingNeverLeavesTheImage)
{
    // The pointer leads to the image's last two bytes; no terminator follows them.
    Bytes image(0x8000, 0x00);
    // The bytes FE 7F at 0x100 make the pointer 0x7FFE, the last but one byte of an image of
    // 0x8000. Printing has to stop at the image's end, after two characters, although neither the
    // terminator nor the limit of 32 was reached.
    image[0x7FFE] = 0x41;
    image[0x7FFF] = 0x42;
    image[0x100] = 0xFE;
    image[0x101] = 0x7F;
    writeBytes("small.smc", image);
    writeText("table.tbl", "41=A\n42=B\n");
    Rom rom;
    std::ostringstream out;
    rom.setPath("small.smc");
    rom.setTablePath("table.tbl", out);
    rom.printText(0xC00100, out);
    // No internal header was written into this image, so the message comes first, yet the text is
    // still printed.
    EXPECT_EQ(out.str(), said(kInvalidRom) + "AB\n");

    Rom empty;
    std::ostringstream emptyOut;
    empty.setPath("missing.smc");
    empty.printText(0xC00100, emptyOut);
    // setPath has no stream to report to; the error comes out with printText, followed by the line
    // end of an empty text.
    EXPECT_EQ(emptyOut.str(), said(kOpenFileError, "missing.smc") + "\n");
}

TEST_F(Text, DictionaryFiles)
{
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::pair<int32_t, std::string>> entries;
    };
    const Case cases[] = {
        {"CR LF line ends", "0001 Sword\r\n0002 Shield\r\n", {{1, "Sword"}, {2, "Shield"}}},
        {"LF line ends", "0001 Sword\n0002 Shield\n", {{1, "Sword"}, {2, "Shield"}}},
        {"no final line end", "0100 the sword", {{0x100, "the sword"}}},
        {"blanks before the text go, inner and trailing blanks stay", "  00ff \t  a  b  \n", {{0xFF, "a  b  "}}},
        {"a text longer than 31 characters is kept whole", "7 " + std::string(50, 'x'), {{7, std::string(50, 'x')}}},
        {"lines without a code or a text add nothing", "\nSword\n0003\n0004   \n0005 ok\n", {{5, "ok"}}},
    };
    for (const Case& c : cases) {
        // Loads add to the dictionary, so each case needs a Rom of its own though the file name is
        // reused.
        writeText("dict.txt", c.file);
        Rom rom;
        std::ostringstream out;
        EXPECT_EQ(rom.setDictionaryPath("dict.txt", out), 0) << c.what;
        std::vector<std::pair<int32_t, std::string>> entries;
        for (const DictionaryEntry& e : rom.dictionary) entries.emplace_back(e.code, e.text);
        EXPECT_EQ(entries, c.entries) << c.what;
    }
}

TEST_F(Text, EncodingAppendsTheFirstTextOrAnEscape)
{
    // Code 2 is in both files with different texts, which shows below which of them is used.
    writeText("a.txt", "0001 Sword\r\n0002 Shield\r\n");
    writeText("b.txt", "0002 Escudo\n0003 Elmo\n");
    Rom rom;
    std::ostringstream out;
    ASSERT_EQ(rom.setDictionaryPath("a.txt", out), 0);
    ASSERT_EQ(rom.setDictionaryPath("b.txt", out), 0);
    EXPECT_EQ(rom.setDictionaryPath("missing.txt", out), 1);
    EXPECT_EQ(out.str(), said(kOpenFileError, "missing.txt"));
    EXPECT_EQ(rom.dictionary.size(), 4u) << "files accumulate; a missing one changes nothing";

    // Text already in the string shows that encodeValue appends and does not overwrite.
    std::string output = "0123456789";
    rom.encodeValue(2, output);
    EXPECT_EQ(output, "0123456789Shield") << "the entry loaded first wins";
    struct Case {
        int32_t code;
        const char* text;
    };
    // An escape holds the code in lower-case hexadecimal, padded to four digits but not cut to
    // them: 0x1A gives {001a} and 0x123456 gives {123456}. Code 3 is looked up in the loaded
    // dictionary and the rest in an empty one, so 1 gives {0001} here and not "Sword".
    const Case cases[] = {{3, "Elmo"}, {1, "{0001}"}, {0x1A, "{001a}"}, {0xABCD, "{abcd}"}, {0x123456, "{123456}"}, {0, "{0000}"}};
    Rom empty;
    for (const Case& c : cases) {
        std::string text;
        (c.code == 3 ? rom : empty).encodeValue(c.code, text);
        EXPECT_EQ(text, c.text);
    }
    ASSERT_EQ(rom.setDictionaryPath("a.txt", out), 0);
    std::string again;
    rom.encodeValue(2, again);
    EXPECT_EQ(again, "Shield") << "loading a file twice changes no result";
}
