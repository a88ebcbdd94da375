#include "console_host.h"

#include <array>
#include <ostream>

#include "console.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace {

// Windows-1252's 0x80-0x9F; 0 where the byte is unassigned.
constexpr std::array<char16_t, 32> kC1Range = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

#ifdef _WIN32
bool isConsole(HANDLE handle)
{
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// Collects the program's bytes and hands them to the console as UTF-16 on each flush (the
// stream is flushed before every question and at the end).
class WideConsoleBuffer : public std::streambuf {
public:
    explicit WideConsoleBuffer(HANDLE console) : console_(console) { setp(bytes_.data(), bytes_.data() + bytes_.size()); }
    ~WideConsoleBuffer() override { sync(); }

protected:
    int_type overflow(int_type c) override
    {
        if (sync() != 0) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override
    {
        const std::u16string wide = windows1252ToUtf16({pbase(), static_cast<size_t>(pptr() - pbase())});
        setp(bytes_.data(), bytes_.data() + bytes_.size());
        size_t done = 0;
        while (done < wide.size()) {
            DWORD written = 0;
            const auto count = static_cast<DWORD>(wide.size() - done);
            if (!WriteConsoleW(console_, reinterpret_cast<const wchar_t*>(wide.data() + done), count, &written, nullptr) ||
                written == 0)
                return -1;
            done += written;
        }
        return 0;
    }

private:
    HANDLE console_;
    std::array<char, 4096> bytes_{};
};
#endif

}  // namespace

std::u16string windows1252ToUtf16(std::string_view text)
{
    std::u16string wide;
    wide.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool c1 = byte >= 0x80 && byte < 0xA0;
        wide += c1 && kC1Range[byte - 0x80] != 0 ? kC1Range[byte - 0x80] : static_cast<char16_t>(byte);
    }
    return wide;
}

std::string utf16ToUtf8(std::u16string_view text)
{
    std::string utf8;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | c >> 6);
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += static_cast<char>(0xE0 | c >> 12);
            utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | c >> 18);
            utf8 += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

std::vector<std::u16string> splitWindowsCommandLine(std::u16string_view line)
{
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    std::vector<std::u16string> arguments;
    size_t at = 0;
    // The program's name.
    std::u16string name;
    if (at < line.size() && line[at] == u'"') {
        for (++at; at < line.size() && line[at] != u'"'; ++at) name += line[at];
        if (at < line.size()) ++at;
    } else {
        for (; at < line.size() && !blank(line[at]); ++at) name += line[at];
    }
    arguments.push_back(std::move(name));
    for (;;) {
        while (at < line.size() && blank(line[at])) ++at;
        if (at >= line.size()) break;
        std::u16string argument;
        bool quoted = false;
        while (at < line.size() && (quoted || !blank(line[at]))) {
            size_t backslashes = 0;
            while (at < line.size() && line[at] == u'\\') ++backslashes, ++at;
            if (at < line.size() && line[at] == u'"') {
                argument.append(backslashes / 2, u'\\');
                if (backslashes % 2 == 1) {
                    argument += u'"';
                } else if (quoted && at + 1 < line.size() && line[at + 1] == u'"') {
                    argument += u'"';
                    ++at;
                } else {
                    quoted = !quoted;
                }
                ++at;
            } else {
                argument.append(backslashes, u'\\');
                if (at < line.size() && (quoted || !blank(line[at]))) argument += line[at++];
            }
        }
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

std::vector<std::string> commandLineArguments([[maybe_unused]] int argc, [[maybe_unused]] char** argv)
{
    std::vector<std::string> arguments;
#ifdef _WIN32
    const auto* line = reinterpret_cast<const char16_t*>(GetCommandLineW());
    for (const std::u16string& argument : splitWindowsCommandLine(line)) arguments.push_back(utf16ToUtf8(argument));
#else
    arguments.assign(argv, argv + argc);
#endif
    return arguments;
}

bool shouldPauseAtExit(unsigned processesOnConsole, bool inputIsConsole)
{
    return processesOnConsole == 1 && inputIsConsole;
}

bool standardOutputIsConsole()
{
#ifdef _WIN32
    return isConsole(GetStdHandle(STD_OUTPUT_HANDLE));
#else
    return false;
#endif
}

ConsoleSession::ConsoleSession(std::ostream& out) : out_(out)
{
    // Each message reaches the console as it is printed: a run stopped midway has shown all it said.
    out_ << std::unitbuf;
#ifdef _WIN32
    if (standardOutputIsConsole()) {
        console_ = std::make_unique<WideConsoleBuffer>(GetStdHandle(STD_OUTPUT_HANDLE));
        original_ = out_.rdbuf(console_.get());
    }
#endif
}

ConsoleSession::~ConsoleSession()
{
    out_.flush();
    if (console_) out_.rdbuf(original_);
}

int ConsoleSession::finish(int status, [[maybe_unused]] const Message<>& whatToDo, [[maybe_unused]] bool startedAlone)
{
#ifdef _WIN32
    DWORD processes[2];
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (shouldPauseAtExit(GetConsoleProcessList(processes, 2), isConsole(input))) {
        if (outputLineOpen()) out_ << '\n';
        if (startedAlone && status != 0) print(out_, whatToDo);
        print(out_, kPressEnter);
        out_.flush();
        // What was typed ahead (the rest of an earlier answer's line) does not count as Enter.
        FlushConsoleInputBuffer(input);
        wchar_t line[256];
        DWORD read = 0;
        ReadConsoleW(input, line, 256, &read, nullptr);
    }
#endif
    out_.flush();
    return status;
}
