/*
 * Checks how the programs' text reaches the console: which encoding is chosen, how messages are
 * converted and ended, and what happens when memory runs out or the program exits. The encoding
 * and the message language outlive the test that sets them, so a test that depends on the encoding
 * sets it first, and those that change either put back Windows-1252 or Portuguese for the tests
 * that follow. Output goes to string streams, so the expected results are exact bytes. Most
 * decisions are checked through tables of cases, with the inputs streamed into the failure text.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#ifdef _WIN32
#include <io.h>
#endif

#include "console.h"
#include "console_host.h"

namespace {

class EnvironmentGuard {
public:
    // Copies each value into a string, because the pointer getenv returns may not survive a later
    // change to the environment. An unset variable is kept as nullopt, apart from one set to an
    // empty string.
    EnvironmentGuard()
    {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    // Puts back the saved values, unsetting what was unset, and leaves the encoding at
    // Windows-1252 whatever it was before the guard.
    ~EnvironmentGuard()
    {
        for (const auto& [name, value] : saved_) set(name, value ? value->c_str() : nullptr);
        setConsoleEncoding(TextEncoding::windows1252);
    }
    // A null value removes the variable. On Windows an empty string given to _putenv_s removes it
    // too, so empty and unset are the same there; elsewhere they stay distinct.
    static void set(const char* name, const char* value)
    {
#ifdef _WIN32
        _putenv_s(name, value ? value : "");
#else
        if (value) setenv(name, value, 1); else unsetenv(name);
#endif
    }
    static constexpr const char* kNames[] = {"LC_ALL", "LC_CTYPE", "LANG"};

private:
    // The names are bare pointers, valid because they point to the string literals in kNames.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

}  // namespace

TEST(Console, MessagesLeaveAsWindows1252OrUtf8)
{
    setConsoleEncoding(TextEncoding::windows1252);
    // "ã" is two bytes in this UTF-8 source and the single byte E3 in Windows-1252.
    EXPECT_EQ(localText("Arquivo não encontrado."), "Arquivo n\xe3o encontrado.");
    // The printer adds the ending that the message gives, after the text in the console's encoding.
    static constexpr Message<std::string, unsigned> kSample = AnyLanguage{"Você [%s] %06x"};
    static constexpr Message<> kBare = {AnyLanguage{"Sem fim de linha"}, Ending::none};
    static constexpr Message<std::string> kParagraph = {AnyLanguage{"Uso:\n%s"}, Ending::paragraph};
    std::ostringstream out;
    print(out, kSample, "caminho", 0xabcU);
    print(out, kBare);
    print(out, kParagraph, "programa -x");
    print(out, Failure(kBare));
    print(out, Failure(kSample, "b", 1U));
    // A message ends in one newline by default, kBare in none and kParagraph in two. A Failure
    // prints as its message does with the arguments it holds. %06x pads 0xabc to 000abc.
    EXPECT_EQ(out.str(), "Voc\xea [caminho] 000abc\nSem fim de linhaUso:\nprograma -x\n\nSem fim de linhaVoc\xea [b] 000001\n");
    setConsoleEncoding(TextEncoding::utf8);
    EXPECT_EQ(localText("Compressão"), "Compressão");
    setConsoleEncoding(TextEncoding::windows1252);
}

TEST(Console, TheFirstLocaleVariableSetDecides)
{
    struct Case {
        const char* lcAll;
        const char* lcCtype;
        const char* lang;
        TextEncoding expected;
    };
#ifdef _WIN32
    // The Windows console takes the Windows-1252 bytes whatever the variables say.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, TextEncoding::windows1252},
        {nullptr, nullptr, "pt_BR.UTF-8", TextEncoding::windows1252},
        {"en_US.UTF-8", nullptr, nullptr, TextEncoding::windows1252},
    };
#else
    // The order is LC_ALL, LC_CTYPE, LANG. An empty value counts as unset, so {"", "en_US.UTF-8",
    // "C"} is decided by LC_CTYPE and gives UTF-8, while a "C" in an earlier variable hides a
    // UTF-8 locale in a later one.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, TextEncoding::windows1252},
        {nullptr, nullptr, "pt_BR.UTF-8", TextEncoding::utf8},
        {nullptr, nullptr, "pt_BR.utf8", TextEncoding::utf8},
        {nullptr, nullptr, "pt_BR.ISO-8859-1", TextEncoding::windows1252},
        {nullptr, "C", "pt_BR.UTF-8", TextEncoding::windows1252},
        {"", "en_US.UTF-8", "C", TextEncoding::utf8},
        {"C", "en_US.UTF-8", "en_US.UTF-8", TextEncoding::windows1252},
    };
#endif
    // Must come before the first set(), since its constructor records the values to restore.
    EnvironmentGuard guard;
    for (const Case& c : cases) {
        EnvironmentGuard::set("LC_ALL", c.lcAll);
        EnvironmentGuard::set("LC_CTYPE", c.lcCtype);
        EnvironmentGuard::set("LANG", c.lang);
        // Null values are shown as "-" because streaming a null char pointer is undefined.
        EXPECT_EQ(encodingFromEnvironment(), c.expected)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcCtype ? c.lcCtype : "-") << " " << (c.lang ? c.lang : "-");
    }
}

TEST(Console, AFailedAllocationEndsTheRunWithAMessage)
{
    setConsoleEncoding(TextEncoding::windows1252);
    std::ostringstream out;
    // The lambda needs its explicit int: with only a throw in its body, its return type would be
    // deduced as void.
    EXPECT_EQ(runReportingMemory(out, []() -> int { throw std::bad_alloc(); }), 1);
    EXPECT_EQ(out.str(), "Mem\xf3ria insuficiente.\n");
    EXPECT_EQ(runReportingMemory(out, [] { return 0; }), 0);
}

TEST(Console, Windows1252BytesBecomeTheirUtf16Characters)
{
    struct Case {
        std::string bytes;
        std::u16string wide;
    };
    // Bytes 80 to 9F are where Windows-1252 departs from Latin-1, as 80 becoming U+20AC; from A0
    // up the byte is the code point. The strings with an embedded NUL give their length, or they
    // would end at "a".
    const Case cases[] = {
        {"Voc\xea j\xe1 extraiu", u"Você já extraiu"},
        {"Compress\xe3o insuficiente.", u"Compressão insuficiente."},
        {"\x80\x8a\x93\x94\x9f", u"€Š“”Ÿ"},
        {"\x81\x8d\x8f\x90\x9d", u"\u0081\u008d\u008f\u0090\u009d"},  // unassigned: the C1 controls
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"\xa0\xff", u"\u00a0ÿ"},
    };
    for (const Case& c : cases) EXPECT_EQ(windows1252ToUtf16(c.bytes), c.wide) << c.bytes;
}

TEST(Console, AProgramWaitsForEnterOnlyInAConsoleOfItsOwn)
{
    struct Case {
        unsigned processes;
        bool inputIsConsole;
        bool pauses;
    };
    // A pause takes both console input and a count of exactly 1, so a count of 0 must not pass as
    // "fewer than two".
    const Case cases[] = {
        {1, true, true},    // started from Explorer: the window would close with the program
        {2, true, false},   // run from cmd or PowerShell
        {3, true, false},   // from a script run in cmd
        {1, false, false},  // standard input closed or redirected
        {0, true, false},   // the count could not be had
    };
    for (const Case& c : cases)
        EXPECT_EQ(shouldPauseAtExit(c.processes, c.inputIsConsole), c.pauses) << c.processes << " " << c.inputIsConsole;
}

TEST(Console, RedirectedOutputIsInOneEncoding)
{
#ifdef _WIN32
    // A character device that is no console (NUL) counts as none; a pipe or a file neither.
    if (_isatty(_fileno(stdout))) GTEST_SKIP() << "run from a console: ctest's pipe is what this checks";
#endif
    EXPECT_FALSE(standardOutputIsConsole());
    std::ostringstream out;
    std::streambuf* const buffer = out.rdbuf();
    {
        // The inner block ends the session before the stream's buffer is compared again, so that
        // check covers what the destructor leaves behind.
        ConsoleSession session(out);
#ifdef _WIN32
        // The program's UTF-8, names included, in one code page: Windows-1252 with no console,
        // "?" for what it lacks.
        out << "Voc\xc3\xaa \xe3\x83\x8f\xe3\x83\x83\xe3\x82\xaf.bps";
#else
        EXPECT_EQ(out.rdbuf(), buffer) << "a stream that is no console is written as it is";
        // A lone EA is not valid UTF-8, so finding it unchanged at the end shows that nothing
        // converted it.
        out << "Voc\xea";
#endif
        // finish hands back the exit status it was given.
        EXPECT_EQ(session.finish(3, kPressEnter, true), 3);
    }
    setMessageLanguage(Language::portuguese);  // the session took the machine's; the tests after it speak Portuguese
    EXPECT_EQ(out.rdbuf(), buffer);
#ifdef _WIN32
    // Each of the three katakana is three bytes of UTF-8 but becomes a single "?", so the
    // replacement goes by character; C3 AA becomes EA.
    EXPECT_EQ(out.str(), "Voc\xea ???.bps");
#else
    EXPECT_EQ(out.str(), "Voc\xea");
#endif
}
