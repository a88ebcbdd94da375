// The character table (lines "%x=%c") and the text printer that reads through it.
#include <string_view>

#include "console.h"
#include "hex.h"
#include "rom.h"
#include "text_file.h"

namespace {

constexpr size_t kMaxTextLength = 32;
constexpr char kTextTerminator = '@';
constexpr std::string_view kUnmappedByte = "§";

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// One "%x=%c" entry at `at`, white space before and after it consumed. False when the text
// there does not fit; `at` then stands past the end of that line.
bool readEntry(std::string_view text, size_t& at, uint8_t& code, char& character)
{
    auto skipLine = [&] {
        const size_t end = text.find('\n', at);
        at = end == std::string_view::npos ? text.size() : end + 1;
        return false;
    };
    unsigned value = 0;
    if (!readHexNumber(text, at, value) || at + 1 >= text.size() || text[at] != '=') return skipLine();
    code = static_cast<uint8_t>(value);
    character = text[at + 1];
    at += 2;
    while (at < text.size() && isBlank(text[at])) ++at;
    return true;
}

}  // namespace

int Rom::setTablePath(const std::string& filePath, std::ostream& out)
{
    tablePath = filePath;
    return loadTable(out);
}

int Rom::loadTable(std::ostream& out)
{
    return loadTextFile(tablePath, out, [this](std::string_view text) { readTable(text); });
}

void Rom::readTable(std::string_view text)
{
    tableCount = 0;
    size_t at = 0;
    while (at < text.size() && isBlank(text[at])) ++at;
    while (at < text.size()) {
        uint8_t code = 0;
        char character = 0;
        // Entries past the table's room are read over and dropped.
        if (readEntry(text, at, code, character) && static_cast<size_t>(tableCount) < tableCodes.size()) {
            tableCodes[static_cast<size_t>(tableCount)] = code;
            tableChars[static_cast<size_t>(tableCount)] = character;
            ++tableCount;
        }
        while (at < text.size() && isBlank(text[at])) ++at;
    }
}

char Rom::lookupChar(uint8_t code) const
{
    for (int32_t i = 0; i < tableCount; ++i)
        if (tableCodes[static_cast<size_t>(i)] == code) return tableChars[static_cast<size_t>(i)];
    return '\0';
}

void Rom::printText(uint32_t address, std::ostream& out)
{
    load(out);
    printLoadedText(address, out);
}

void Rom::printLoadedText(uint32_t address, std::ostream& out)
{
    std::string text;
    if (!image.empty()) {
        seek(address, ADDR_HIROM);
        const uint32_t pointer = readWord();
        seek((address & 0xFF0000) | pointer, ADDR_HIROM);
        while (text.size() < kMaxTextLength && cursor < image.size()) {
            const char character = lookupChar(readByte());
            if (character == kTextTerminator) break;
            if (character == '\0')
                text += localText(kUnmappedByte);
            else
                text += character;
        }
    }
    out << text << '\n';
}
