// The pieces every program shares: message texts checked against their values, the option
// table, and the log.txt format.
#include <gtest/gtest.h>

#include "extraction_log.h"
#include "options.h"
#include "support/workspace.h"

// A catalogue entry whose conversions do not fit its values does not compile: these are the
// checks its constructor makes.
static_assert(message_detail::fits<>("sem valores, 100%% certo"));
// Conversions are matched to the value types in order: %s to a string, %x to unsigned, %d to int
// and %zu to size_t. Zero padding and width, as in %06x, do not affect the match.
static_assert(message_detail::fits<std::string, unsigned, int, size_t>("%s %06x %d %zu"));
static_assert(message_detail::fits<unsigned, unsigned, unsigned>("#%02x%02x%02X"));
// The refusals, one rule each: a wrong type in either direction, more conversions than values,
// fewer conversions than values, a size_t without its z, and a percent sign with nothing after it.
static_assert(!message_detail::fits<unsigned>("%s"));
static_assert(!message_detail::fits<std::string>("%d"));
static_assert(!message_detail::fits<unsigned>("%x %x"));
static_assert(!message_detail::fits<unsigned, unsigned>("%x"));
static_assert(!message_detail::fits<size_t>("%x"));
static_assert(!message_detail::fits<unsigned>("%"));

namespace {

// One text for whatever language is set, so the expected string below does not depend on it.
constexpr Message<std::string, unsigned> kSample = AnyLanguage{"Arquivo [%s]: %06x"};

Status failsWhen(bool fail)
{
    if (fail) return Failure(kSample, "a.bin", 0xabcu);
    return {};
}

}  // namespace

TEST(Messages, AFailureCarriesItsMessageAndValues)
{
    EXPECT_TRUE(failsWhen(false).ok());
    const Status status = failsWhen(true);
    ASSERT_FALSE(status.ok());
    EXPECT_TRUE(status.failure().is(kSample));
    // The two messages are told apart as catalogue entries, so a caller can test for a reason
    // without comparing text.
    EXPECT_FALSE(status.failure().is(kUnknownOption));
    EXPECT_EQ(status.failure().text(), "Arquivo [a.bin]: 000abc");
}

namespace {

// What the table below sets.
struct Settings {
    std::vector<std::string> p;
    bool optimal = false;
};

// Each row ties an option's name, number of values and usage text to the function that stores it,
// so reading, applying and the usage line share one source. The extra true on -p lets longer words
// that begin with it count as -p, as "-pfoo" does in the cases below.
constexpr auto kTable = bindOptions<Settings>({
    {{"-p", 2, AnyLanguage{"[-p <base> <tamanho>]"}, true},
     [](Settings& settings, std::span<const std::string> values) -> Status {
         // Assigning replaces what an earlier -p left: after 1 2 and then 3 4 only 3 4 remain.
         settings.p.assign(values.begin(), values.end());
         return {};
     }},
    {{"-o", 0, AnyLanguage{"[-o]"}},
     [](Settings& settings, std::span<const std::string>) -> Status {
         settings.optimal = true;
         return {};
     }},
});

}  // namespace

TEST(Options, OneTableReadsEveryCommandLine)
{
    struct Case {
        std::vector<std::string> args;
        const char* failure;  // the failure's text, or null
        std::vector<std::string> operands;
        std::vector<std::string> lastP;  // empty: no -p
        bool optimal;
        bool help;
    };
    // A value is taken without looking at it, so in "-p -o 5" the -o is a value and optimal stays
    // false. A lone "-" is an operand, names are case-sensitive, and an unknown option is refused
    // even after an operand.
    const Case cases[] = {
        {{}, nullptr, {}, {}, false, false},
        {{"-o", "x.bin"}, nullptr, {"x.bin"}, {}, true, false},
        {{"-p", "1", "2", "-pfoo", "3", "4"}, nullptr, {}, {"3", "4"}, false, false},
        {{"-p", "-o", "5"}, nullptr, {}, {"-o", "5"}, false, false},  // values are taken as they come
        {{"-h"}, nullptr, {}, {}, false, true},
        {{"-o", "--help"}, nullptr, {}, {}, true, true},
        {{"-"}, nullptr, {"-"}, {}, false, false},
        {{"-O"}, "Op\xc3\xa7\xc3\xa3o desconhecida: -O", {}, {}, false, false},
        {{"extra", "--verbose"}, "Op\xc3\xa7\xc3\xa3o desconhecida: --verbose", {}, {}, false, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"program"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Result<Arguments> parsed = parseArguments(kTable.options, args);
        ASSERT_EQ(parsed.ok(), c.failure == nullptr);
        if (!parsed.ok()) {
            // Failure texts are UTF-8 inside the program, with c3 a7 for the c with a cedilla; the
            // Windows-1252 bytes appear only in printed output.
            EXPECT_EQ(parsed.failure().text(), c.failure);
            continue;
        }
        EXPECT_EQ(parsed->operands, c.operands);
        Settings settings;
        // Parsing only collects the options; the table's functions run here, on fresh settings for
        // each case.
        ASSERT_TRUE(applyOptions(*parsed, kTable, settings).ok());
        EXPECT_EQ(settings.p, c.lastP) << "a later -p overrides an earlier one";
        EXPECT_EQ(settings.optimal, c.optimal);
        EXPECT_EQ(parsed->help, c.help);
    }
    // An option short of its values stops the reading; what was read before it stays.
    const std::vector<std::string> cut{"program", "-o", "-p", "1"};
    // Here -p needs two values and finds one. Parsing still succeeds but sets shortOfValues, so a
    // caller has to check that flag as well as ok(); only -o is in the list.
    const Result<Arguments> shortOfValues = parseArguments(kTable.options, cut);
    ASSERT_TRUE(shortOfValues.ok());
    EXPECT_TRUE(shortOfValues->shortOfValues);
    EXPECT_EQ(shortOfValues->options.size(), 1u);
    EXPECT_EQ(usageLine("compressor.exe", kTable.options), "compressor.exe [-p <base> <tamanho>] [-o]");
    EXPECT_EQ(usageLine("conversor", kTable.options, "ARQUIVO..."), "conversor [-p <base> <tamanho>] [-o] ARQUIVO...");
}

TEST(ExtractionLog, WhatOneProgramWritesTheOtherReads)
{
    EXPECT_EQ(graphicsFileName(0x86fa01), "grafico_86fa01.bin");
    EXPECT_EQ(graphicsFilePath("grafico_86fa01.bin"), std::filesystem::path("arquivos") / "grafico_86fa01.bin");
    const std::string end(kLogLineEnd);  // LF, or CR LF on Windows
    EXPECT_EQ(formatLogHead("my rom.smc", 165), "my rom.smc" + end + "165" + end);
    EXPECT_EQ(formatLogEntry(0x86fa01, 0x1a8000, 0xabc), "grafico_86fa01.bin 1a8000 0abc 0d0abc");
    // The last column adds the length to the pointer and then maps the sum as a LoROM address:
    // 0x9a8000 + 0x12345 = 0x9ba345, and bank 0x1b times 0x8000 plus 0x2345 is 0x0da345.
    EXPECT_EQ(formatLogEntry(0x86fd35, 0x9a8000, 0x12345), "grafico_86fd35.bin 9a8000 12345 0da345");

    // Mixes the platform's line end with CR LF and LF, all of which the reader must accept, so
    // that a log can move between systems.
    const std::string text = formatLogHead("dir/my rom.smc", 2) + formatLogEntry(0x86fa01, 0x1a8000, 0xabc) + "\r\n" +
                             formatLogEntry(0x86fd35, 0x9a8000, 0x10) + "\n";
    const Result<ExtractionLog> log = parseExtractionLog(text);
    ASSERT_TRUE(log.ok()) << log.failure().text();
    EXPECT_EQ(log->romPath, "dir/my rom.smc");
    ASSERT_EQ(log->entries.size(), 2u);
    EXPECT_EQ(log->entries[0].name, "grafico_86fa01.bin");
    // The log line has no column for this address; it is read back from the hex digits in the file
    // name.
    EXPECT_EQ(log->entries[0].entryAddress, 0x86fa01u);
    EXPECT_EQ(log->entries[0].line, 3);
    EXPECT_EQ(log->entries[0].pointer, 0x1a8000u);
    EXPECT_EQ(log->entries[0].blockLength, 0xabcu);
    EXPECT_EQ(log->entries[1].entryAddress, 0x86fd35u);
    EXPECT_EQ(log->entries[1].line, 4);

    const Result<ExtractionLog> bad = parseExtractionLog("rom\n1\nimagem.bin\n");
    ASSERT_FALSE(bad.ok());
    EXPECT_TRUE(bad.failure().is(kLogBadName));
}
