// What every program's command line shares: --version and -h.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <sstream>

#include "extract.h"
#include "insert.h"
#include "support/workspace.h"
#ifdef HAVE_CONVERSOR
#include "convert.h"
#endif

namespace {

struct Program {
    const char* name;
    std::vector<std::string> work;  // arguments of a run that would read and write files
    std::function<int(const std::vector<std::string>&, std::ostream&)> run;
};

std::vector<Program> programs()
{
    std::vector<Program> all = {
        {"descompressor", {"-i", "rom.smc"},
         [](const std::vector<std::string>& args, std::ostream& out) {
             std::istringstream in;
             return runDescompressor(args, in, out);
         }},
        {"compressor", {"-n"}, [](const std::vector<std::string>& args, std::ostream& out) { return runCompressor(args, out); }},
    };
#ifdef HAVE_CONVERSOR
    all.push_back({"conversor", {"arquivos"}, [](const std::vector<std::string>& args, std::ostream& out) { return runConversor(args, out); }});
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

TEST_F(CommandLine, HelpListsEveryOptionVersionIncluded)
{
    for (const Program& program : programs()) {
        SCOPED_TRACE(program.name);
        std::ostringstream out;
        EXPECT_EQ(program.run({program.name, "-h"}, out), 0);
        const std::string text = out.str();
        EXPECT_NE(text.find("\nUso:\n"), std::string::npos);
        EXPECT_NE(text.find("\n  --version"), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("(mmx2gfx ") + MMX2GFX_VERSION + ") e sai\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\n  -h, --help"), std::string::npos) << text;
    }
}
