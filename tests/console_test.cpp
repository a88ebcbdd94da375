#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "console.h"

namespace {

class EnvironmentGuard {
public:
    EnvironmentGuard()
    {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    ~EnvironmentGuard()
    {
        for (const auto& [name, value] : saved_) set(name, value ? value->c_str() : nullptr);
        setConsoleEncoding(TextEncoding::windows1252);
    }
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
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

}  // namespace

TEST(Console, MessagesLeaveAsWindows1252OrUtf8)
{
    setConsoleEncoding(TextEncoding::windows1252);
    EXPECT_EQ(localText("Arquivo não encontrado."), "Arquivo n\xe3o encontrado.");
    static constexpr Message<std::string, unsigned> kSample = "Você [%s] %06x";
    std::ostringstream out;
    print(out, kSample, "caminho", 0xabcU);
    EXPECT_EQ(out.str(), "Voc\xea [caminho] 000abc");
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
    EnvironmentGuard guard;
    for (const Case& c : cases) {
        EnvironmentGuard::set("LC_ALL", c.lcAll);
        EnvironmentGuard::set("LC_CTYPE", c.lcCtype);
        EnvironmentGuard::set("LANG", c.lang);
        EXPECT_EQ(encodingFromEnvironment(), c.expected)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcCtype ? c.lcCtype : "-") << " " << (c.lang ? c.lang : "-");
    }
}

TEST(Console, AFailedAllocationEndsTheRunWithAMessage)
{
    setConsoleEncoding(TextEncoding::windows1252);
    std::ostringstream out;
    EXPECT_EQ(runReportingMemory(out, []() -> int { throw std::bad_alloc(); }), 1);
    EXPECT_EQ(out.str(), "Mem\xf3ria insuficiente.\n");
    EXPECT_EQ(runReportingMemory(out, [] { return 0; }), 0);
}
