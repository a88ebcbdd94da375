/*
 * Settles whether message text leaves as UTF-8 or Windows-1252 and converts it. The choice is held
 * in chosenEncoding: the first call of consoleEncoding fills it from the environment, and
 * setConsoleEncoding replaces it at any time. localText asks consoleEncoding on each call, so a
 * change affects the texts converted after it. isUtf8 checks bytes without touching that state.
 */
#include "text_encoding.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

std::optional<TextEncoding> chosenEncoding;

[[maybe_unused]] bool namesUtf8(std::string value)
{
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return value.find("utf-8") != std::string::npos || value.find("utf8") != std::string::npos;
}

}  // namespace

TextEncoding encodingFromEnvironment()
{
#ifdef _WIN32
    return TextEncoding::windows1252;
#else
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        // An empty variable counts as unset, so the next name is asked.
        if (value != nullptr && *value != '\0')
            return namesUtf8(value) ? TextEncoding::utf8 : TextEncoding::windows1252;
    }
    return TextEncoding::windows1252;
#endif
}

TextEncoding consoleEncoding()
{
    if (!chosenEncoding) chosenEncoding = encodingFromEnvironment();
    return *chosenEncoding;
}

void setConsoleEncoding(TextEncoding encoding)
{
    chosenEncoding = encoding;
}

std::string localText(std::string_view utf8)
{
    if (consoleEncoding() == TextEncoding::utf8) return std::string(utf8);
    // The messages hold only Latin-1 letters, whose two-byte UTF-8 forms start with C2 or C3;
    // their code points are the Windows-1252 bytes.
    std::string text;
    text.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if ((lead == 0xC2 || lead == 0xC3) && i + 1 < utf8.size()) {
            const auto tail = static_cast<unsigned char>(utf8[i + 1]);
            // For C3 A7, (3 << 6) | 0x27 gives E7, the ç of Windows-1252. A lead byte at the very
            // end has no tail and is copied as it is.
            text += static_cast<char>(((lead & 0x03) << 6) | (tail & 0x3F));
            ++i;
        } else {
            text += utf8[i];
        }
    }
    return text;
}

bool isUtf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<uint8_t>(text[i]);
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        // Length 0 marks a byte that cannot start a sequence, such as 0x80; the second test keeps
        // the loop below inside the text.
        if (length == 0 || i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<uint8_t>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}
