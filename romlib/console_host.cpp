#include "console_host.h"

#include <algorithm>
#include <array>
#include <ostream>

#include "console.h"
#include "language.h"
#include "text_encoding.h"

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
CRITICAL_SECTION outputLock;
// Defined for its side effect: the comma expression initialises the lock during static
// initialisation. It has to stay below outputLock and run before the first sync enters it.
const bool outputLockReady = (InitializeCriticalSection(&outputLock), true);

bool isConsole(HANDLE handle)
{
    DWORD mode = 0;
    // GetConsoleMode succeeds on console handles alone, so a file or a pipe gives false, as does a
    // missing handle.
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// The one encoding of each stream. The program's text is UTF-8, names included; on each flush
// (the stream is flushed after every message) it goes to the console as UTF-16, or, redirected,
// to the file or pipe in the console's output code page when there is a console, else in
// Windows-1252, with "?" for what that code page lacks. A character cut by the buffer's end waits
// for its other bytes.
class RecodingBuffer : public std::streambuf {
public:
    explicit RecodingBuffer(HANDLE console) : console_(console) { setp(bytes_.data(), bytes_.data() + bytes_.size()); }
    RecodingBuffer(std::streambuf* file, unsigned codePage) : file_(file), codePage_(codePage)
    {
        setp(bytes_.data(), bytes_.data() + bytes_.size());
    }
    // Inside a destructor the call resolves to this class's own sync. Bytes of a character still
    // unfinished at this point are dropped.
    ~RecodingBuffer() override { sync(); }

protected:
    int_type overflow(int_type c) override
    {
        // A successful sync leaves at most three bytes of a cut character, so the new byte has
        // room.
        if (sync() != 0 || pptr() == epptr()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override
    {
        // Held over conversion and writing together, so a thread that took the lock through
        // stopOtherOutput stops this one before its text goes out, not halfway.
        EnterCriticalSection(&outputLock);
        const int status = sendHeld();
        LeaveCriticalSection(&outputLock);
        return status;
    }

private:
    int sendHeld()
    {
        const size_t held = static_cast<size_t>(pptr() - pbase());
        const size_t whole = wholeCharacters({pbase(), held});
        const int status = send({pbase(), whole});
        // The bytes of a character not yet whole move to the start.
        std::copy(pbase() + whole, pptr(), bytes_.data());
        // setp also moves pptr back to the start, so the copy above must come first and pbump must
        // then step over the kept bytes. This happens even when send failed: that text is dropped,
        // not sent again by the next flush.
        setp(bytes_.data(), bytes_.data() + bytes_.size());
        pbump(static_cast<int>(held - whole));
        if (file_ && file_->pubsync() != 0) return -1;
        return status;
    }

    // How many of the bytes end on a character's last byte.
    static size_t wholeCharacters(std::string_view bytes)
    {
        size_t end = bytes.size();
        // Three steps back are enough, as a cut UTF-8 character has at most three of its four
        // bytes. With E2 82 at the end, 82 is passed over, E2 announces 3 bytes but only 2 are
        // there, so both are held; with E2 82 AC nothing is.
        for (size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
            const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
            if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
            const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            if (length > back) end = bytes.size() - back;
            break;
        }
        return end;
    }

    int send(std::string_view utf8)
    {
        if (utf8.empty()) return 0;
        const int size = static_cast<int>(utf8.size());
        // The first call only measures and the second fills. Empty text has returned already,
        // because a size of zero is an error to this function.
        std::wstring wide(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0)), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), static_cast<int>(wide.size()));
        if (!file_) {
            size_t done = 0;
            // WriteConsoleW may take fewer units than it was given, so the rest is offered again;
            // a write of zero units counts as a failure, or the loop would not end.
            while (done < wide.size()) {
                DWORD written = 0;
                if (!WriteConsoleW(console_, wide.data() + done, static_cast<DWORD>(wide.size() - done), &written, nullptr) ||
                    written == 0)
                    return -1;
                done += written;
            }
            return 0;
        }
        const int wideSize = static_cast<int>(wide.size());
        // For UTF-8 the default character must be null, otherwise WideCharToMultiByte fails.
        const bool utf8Page = codePage_ == CP_UTF8;
        std::string encoded(static_cast<size_t>(WideCharToMultiByte(codePage_, 0, wide.data(), wideSize, nullptr, 0,
                                                                    utf8Page ? nullptr : "?", nullptr)),
                            '\0');
        WideCharToMultiByte(codePage_, 0, wide.data(), wideSize, encoded.data(), static_cast<int>(encoded.size()),
                            utf8Page ? nullptr : "?", nullptr);
        return file_->sputn(encoded.data(), static_cast<std::streamsize>(encoded.size())) ==
                       static_cast<std::streamsize>(encoded.size())
                   ? 0
                   : -1;
    }

    HANDLE console_ = nullptr;
    // Null selects the console path in send; otherwise the stream's earlier buffer, borrowed and
    // not owned.
    std::streambuf* file_ = nullptr;
    unsigned codePage_ = 0;
    std::array<char, 4096> bytes_{};
};

// The code page that redirected output is written in: the console's, when the program has one
// (so that "| find" in that console reads it), else Windows-1252.
unsigned redirectedCodePage()
{
    const unsigned console = GetConsoleOutputCP();
    return console != 0 ? console : 1252;
}
#endif

}  // namespace

std::u16string windows1252ToUtf16(std::string_view text)
{
    std::u16string wide;
    wide.reserve(text.size());
    for (const char c : text) {
        // Through unsigned char first: where char is signed, 0xE9 would otherwise widen to 0xFFE9
        // instead of 0x00E9.
        const auto byte = static_cast<unsigned char>(c);
        const bool c1 = byte >= 0x80 && byte < 0xA0;
        // 0x80 takes entry 0, U+20AC; 0x81 finds a 0 there and stays U+0081.
        wide += c1 && kC1Range[byte - 0x80] != 0 ? kC1Range[byte - 0x80] : static_cast<char16_t>(byte);
    }
    return wide;
}

std::string utf16ToUtf8(std::u16string_view text)
{
    std::string utf8;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F 98 80. The
        // ++i consumes the second unit; a surrogate without its partner falls to the next branch.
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
    // Pushed even when empty, so the result has at least one element, also for an empty line.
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
                // Backslashes are halved only before a quote: a\\"b c" gives a\b c, and a\"b gives
                // a"b.
                argument.append(backslashes / 2, u'\\');
                if (backslashes % 2 == 1) {
                    argument += u'"';
                } else if (quoted && at + 1 < line.size() && line[at + 1] == u'"') {
                    // The pair yields one quote and the quoted part stays open.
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
        // Pushed without a test for emptiness, so "" on the line arrives as an empty argument. An
        // unclosed quote takes the rest of the line.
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
    // A count of 0, which Windows reports when the list cannot be read, means no pause.
    return processesOnConsole == 1 && inputIsConsole;
}

bool ownsItsConsole()
{
#ifdef _WIN32
    DWORD processes[2];
    return shouldPauseAtExit(GetConsoleProcessList(processes, 2), isConsole(GetStdHandle(STD_INPUT_HANDLE)));
#else
    return false;
#endif
}

bool standardOutputIsConsole()
{
#ifdef _WIN32
    return isConsole(GetStdHandle(STD_OUTPUT_HANDLE));
#else
    return false;
#endif
}

void stopOtherOutput()
{
#ifdef _WIN32
    // Entered and deliberately not left. It first waits for a flush in progress on another thread;
    // the calling thread can still print, as a critical section is recursive for its owner.
    EnterCriticalSection(&outputLock);
#endif
}

ConsoleSession::ConsoleSession(std::ostream& out) : out_(out)
{
    // Before the first word: every message from here on is in the user's language.
    setMessageLanguage(userLanguage());
    // Each message reaches the console as it is printed: a run stopped midway has shown all it said.
    out_ << std::unitbuf;
#ifdef _WIN32
    // The text stays UTF-8 to the stream, which puts it in the one encoding of where it goes.
    setConsoleEncoding(TextEncoding::utf8);
    if (standardOutputIsConsole())
        console_ = std::make_unique<RecodingBuffer>(GetStdHandle(STD_OUTPUT_HANDLE));
    else
        console_ = std::make_unique<RecodingBuffer>(out_.rdbuf(), redirectedCodePage());
    original_ = out_.rdbuf(console_.get());
#endif
}

ConsoleSession::~ConsoleSession()
{
    // Flushed while the recoding buffer is still in place. The original goes back before console_
    // is destroyed, after this body, so the stream is not left pointing at a freed buffer.
    out_.flush();
    if (console_) out_.rdbuf(original_);
}

int ConsoleSession::finish(int status, [[maybe_unused]] const Message<>& whatToDo, [[maybe_unused]] bool startedAlone)
{
#ifdef _WIN32
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (ownsItsConsole()) {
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
