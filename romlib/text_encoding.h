// How message text leaves the program. Messages are written in the sources as UTF-8 and leave
// as UTF-8 or as single-byte Windows-1252, whichever the user's terminal expects.
#pragma once

#include <string>
#include <string_view>

enum class TextEncoding { windows1252, utf8 };

// What the environment asks for: UTF-8 when the first of LC_ALL, LC_CTYPE and LANG that is
// set names UTF-8 (POSIX); Windows-1252 otherwise and always on Windows.
TextEncoding encodingFromEnvironment();
// The encoding in force; taken from the environment until set.
TextEncoding consoleEncoding();
void setConsoleEncoding(TextEncoding encoding);

// Whether the bytes are well-formed UTF-8: each sequence 1 to 4 bytes, its continuation bytes
// 10xxxxxx.
bool isUtf8(std::string_view text);

// A UTF-8 message text in the encoding in force (Latin-1 characters only).
std::string localText(std::string_view utf8);
