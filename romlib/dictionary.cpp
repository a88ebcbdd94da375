// The dictionary: lines of a hexadecimal code and a text, and the encoding of codes through it.
#include <cstdio>
#include <string_view>

#include "hex.h"
#include "rom.h"
#include "text_file.h"
#include "text_lines.h"

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// A line "CODE TEXT": false when it gives no code or no text.
bool parseLine(std::string_view line, DictionaryEntry& entry)
{
    size_t at = 0;
    while (at < line.size() && isSpace(line[at])) ++at;
    unsigned code = 0;
    if (!readHexNumber(line, at, code)) return false;
    while (at < line.size() && isSpace(line[at])) ++at;
    if (at == line.size()) return false;
    entry.code = static_cast<int32_t>(code);
    entry.text = std::string(line.substr(at));
    return true;
}

}  // namespace

int Rom::setDictionaryPath(const std::string& filePath, std::ostream& out)
{
    dictionaryPath = filePath;
    return loadDictionary(out);
}

int Rom::loadDictionary(std::ostream& out)
{
    return loadTextFile(dictionaryPath, out, [this](std::string_view text) { readDictionary(text); });
}

void Rom::readDictionary(std::string_view text)
{
    TextLines lines(text);
    for (std::string_view line; lines.next(line);) {
        DictionaryEntry entry;
        if (parseLine(line, entry)) dictionary.push_back(std::move(entry));
    }
}

void Rom::encodeValue(int32_t code, std::string& output) const
{
    for (const DictionaryEntry& entry : dictionary) {
        if (entry.code == code) {
            output += entry.text;
            return;
        }
    }
    char escape[16];
    std::snprintf(escape, sizeof escape, "{%04x}", static_cast<unsigned>(code));
    output += escape;
}
