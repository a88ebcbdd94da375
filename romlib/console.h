// Console text of the programs. Messages are written in the sources as UTF-8 and leave as
// UTF-8 or as single-byte Windows-1252, whichever the user's terminal expects.
#pragma once

#include <cstdio>
#include <new>
#include <ostream>
#include <string>
#include <string_view>

enum class TextEncoding { windows1252, utf8 };

// What the environment asks for: UTF-8 when the first of LC_ALL, LC_CTYPE and LANG that is
// set names UTF-8 (POSIX); Windows-1252 otherwise and always on Windows.
TextEncoding encodingFromEnvironment();
// The encoding in force; taken from the environment until set.
TextEncoding consoleEncoding();
void setConsoleEncoding(TextEncoding encoding);

// A UTF-8 message text in the encoding in force (Latin-1 characters only).
std::string localText(std::string_view utf8);

// printf-style formatting of a message text; the arguments (paths, say) pass unconverted.
template <class... Args>
std::string formatText(std::string_view format, Args... args)
{
    const std::string local = localText(format);
    if constexpr (sizeof...(Args) == 0) {
        return local;
    } else {
        const int length = std::snprintf(nullptr, 0, local.c_str(), args...);
        if (length <= 0) return {};
        std::string text(static_cast<size_t>(length) + 1, '\0');
        std::snprintf(text.data(), text.size(), local.c_str(), args...);
        text.resize(static_cast<size_t>(length));
        return text;
    }
}

template <class... Args>
void print(std::ostream& out, std::string_view format, Args... args)
{
    out << formatText(format, args...);
}

// A message text followed by one line end.
inline void printLine(std::ostream& out, std::string_view text)
{
    out << localText(text) << '\n';
}

// Every program starts so: the locale of all categories set to "Portuguese" (the result does
// not matter; on POSIX there is usually no such locale), then its banner as a line.
void beginProgram(std::ostream& out, std::string_view banner);

// Runs a program's body; a failed allocation ends it with a message and status 1, not an abort.
template <class Body>
int runReportingMemory(std::ostream& out, Body&& body)
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        printLine(out, "Memória insuficiente.");
        return 1;
    }
}

// The directory separator of paths shown to the user and opened.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif
