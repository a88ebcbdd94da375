// What every program's command line shares: --version and -h.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <sstream>

#include "console_host.h"
#include "extract.h"
#include "file_io.h"
#include "insert.h"
#include "rom_builder.h"
#include "text_run.h"
#include "support/program_texts.h"
#include "support/workspace.h"
#ifdef HAVE_CONVERSOR
#include "convert.h"
#endif

namespace {

struct Program {
    const char* name;
    std::vector<std::string> work;  // arguments of a run that would read and write files
    std::function<int(const std::vector<std::string>&, std::ostream&)> run;
    const char* valued;             // an option that takes a value
    const char* banner;             // the first line of every run but --version: pinned here, once
};

std::vector<Program> programs()
{
    std::vector<Program> all = {
        {"descompressor", {"-i", "rom.smc"},
         [](const std::vector<std::string>& args, std::ostream& out) {
             std::istringstream in;
             return runDescompressor(args, in, out);
         },
         "-i", "Descompressor v1.0\n"},
        {"compressor", {"-n"}, [](const std::vector<std::string>& args, std::ostream& out) { return runCompressor(args, out); },
         "-p", "Compressor v1.0\n"},
        {"texto", {"-d", "rom.smc", "-t", "t.tbl", "-p", "808000", "1"},
         [](const std::vector<std::string>& args, std::ostream& out) { return runTexto(args, out); }, "-t", "Texto v1.0\n"},
    };
#ifdef HAVE_CONVERSOR
    all.push_back({"conversor", {"arquivos"}, [](const std::vector<std::string>& args, std::ostream& out) { return runConversor(args, out); },
                   "-b", "Conversor v1.0\n"});
#endif
    return all;
}

class CommandLine : public Workspace {};

}  // namespace

TEST_F(CommandLine, VersionIsOneLineOfItsOwnAndNothingIsDone)
{
    const std::string expected = std::string("mmx2gfx ") + MMX2GFX_VERSION + "\n";
    ASSERT_TRUE(std::regex_match(expected, std::regex("mmx2gfx [0-9]+\\.[0-9]+\\.[0-9]+\n")));
    for (const Program& program : programs()) {
        for (const bool withWork : {false, true}) {
            std::vector<std::string> args{program.name, "--version"};
            if (withWork) args.insert(args.end(), program.work.begin(), program.work.end());
            SCOPED_TRACE(testing::PrintToString(args));
            std::ostringstream out;
            EXPECT_EQ(program.run(args, out), 0);
            EXPECT_EQ(out.str(), expected);
        }
    }
    EXPECT_EQ(directoryListing(), std::set<std::string>{}) << "--version reads and writes nothing";
}

// --version answers only a command line that reads: beside an unknown option or an option short
// of its value, the run is refused with the usage, as without it.
TEST_F(CommandLine, VersionDoesNotAnswerACommandLineThatIsRefused)
{
    for (const Program& program : programs()) {
        for (const std::vector<std::string>& refused :
             {std::vector<std::string>{"--version", "-Z"}, std::vector<std::string>{"--version", program.valued}}) {
            std::vector<std::string> args{program.name};
            args.insert(args.end(), refused.begin(), refused.end());
            SCOPED_TRACE(testing::PrintToString(args));
            std::ostringstream out;
            EXPECT_EQ(program.run(args, out), 1);
            EXPECT_TRUE(out.str().starts_with(program.banner)) << out.str();
            EXPECT_NE(out.str().find(std::string(1, '\n').append(saidBare(kUsage, ""))), std::string::npos) << out.str();
        }
    }
}

TEST_F(CommandLine, HelpListsEveryOptionVersionIncluded)
{
    for (const Program& program : programs()) {
        SCOPED_TRACE(program.name);
        std::ostringstream out;
        EXPECT_EQ(program.run({program.name, "-h"}, out), 0);
        const std::string text = out.str();
        EXPECT_TRUE(text.starts_with(program.banner)) << text;
        EXPECT_NE(text.find(std::string(1, '\n').append(saidBare(kUsage, ""))), std::string::npos);
        EXPECT_NE(text.find("\n  --version"), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("(mmx2gfx ") + MMX2GFX_VERSION + ") e sai\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\n  -h, --help"), std::string::npos) << text;
    }
}

// The command line Windows hands over, split as its C runtime splits it into argv.
TEST(WindowsCommandLine, IsSplitAsTheRuntimeSplitsIt)
{
    struct Case {
        std::u16string line;
        std::vector<std::u16string> arguments;
    };
    const Case cases[] = {
        {u"compressor.exe -e -s hack.smc", {u"compressor.exe", u"-e", u"-s", u"hack.smc"}},
        {u"\"C:\\Program Files\\mmx2gfx\\conversor.exe\"  \t a.bin", {u"C:\\Program Files\\mmx2gfx\\conversor.exe", u"a.bin"}},
        {u"d -i \"Mega Man X2 (Brasil).smc\"", {u"d", u"-i", u"Mega Man X2 (Brasil).smc"}},
        {u"d a\\\\b c\\d\\", {u"d", u"a\\\\b", u"c\\d\\"}},              // backslashes before no quote stay
        {u"d \"a\\\\\" b", {u"d", u"a\\", u"b"}},                        // 2n and a quote: n, the quote closes
        {u"d a\\\"b", {u"d", u"a\"b"}},                                  // 2n+1: n and a quote
        {u"d \"say \"\"hi\"\"\"", {u"d", u"say \"hi\""}},                // "" inside quotes
        {u"d \"\" x", {u"d", u"", u"x"}},                                // an empty argument
        {u"d ROM\u00e7\u00e3o\u2603.smc", {u"d", u"ROM\u00e7\u00e3o\u2603.smc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.line));
        EXPECT_EQ(splitWindowsCommandLine(c.line), c.arguments);
    }
    EXPECT_EQ(utf16ToUtf8(u"a\u00e7\u2603\U0001F600"), "a\xc3\xa7\xe2\x98\x83\xf0\x9f\x98\x80");
}

// A name outside every ANSI code page, given as UTF-8 (as the command line arrives), names one
// file for all three programs.
TEST_F(CommandLine, ANameOfAnyCharactersIsOneFile)
{
    const std::string rom = "Mega\xc3\xa7\xe2\x98\x83.smc";  // "Megaç☃.smc"
    writeBytes(pathFromUtf8(rom), buildGameRom(11).image);
    std::istringstream in;
    std::ostringstream said;
    ASSERT_EQ(runDescompressor(std::vector<std::string>{"descompressor", "-i", rom}, in, said), 0) << said.str();
    const std::string hack = "hack\xe2\x98\x83.smc";
    ASSERT_EQ(runCompressor(std::vector<std::string>{"compressor", "-s", hack, "-b", "p\xe2\x98\x83.bps"}, said), 0) << said.str();
    EXPECT_TRUE(std::filesystem::is_regular_file(pathFromUtf8(hack)));
    EXPECT_TRUE(std::filesystem::is_regular_file(pathFromUtf8("p\xe2\x98\x83.bps")));
#ifdef HAVE_CONVERSOR
    writeText(pathFromUtf8("paleta\xe2\x98\x83.pal"), "JASC-PAL\n0100\n4\n0 0 0\n1 1 1\n2 2 2\n3 3 3\n");
    writeBytes(pathFromUtf8("g\xe2\x98\x83.bin"), Bytes(64, 1));
    ASSERT_EQ(runConversor(std::vector<std::string>{"conversor", "-b", "2", "-p", "paleta\xe2\x98\x83.pal", "g\xe2\x98\x83.bin"}, said), 0)
        << said.str();
    EXPECT_TRUE(std::filesystem::is_regular_file(pathFromUtf8("g\xe2\x98\x83.png")));
#endif
}
