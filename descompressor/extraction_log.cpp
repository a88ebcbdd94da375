/*
 * Writes and reads the text log of an extraction: the ROM path on the first line, the entry count
 * on the second, then one line for each graphics file. The format functions build these pieces as
 * strings, and the parser walks them in the same order, stopping at the first bad line with a
 * failure that carries its number. From an entry line it takes only the name, whose digits give
 * back the table entry's address.
 */
#include "extraction_log.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "hex.h"
#include "rom.h"
#include "text_lines.h"

namespace {

constexpr std::string_view kNamePrefix = "grafico_";
constexpr std::string_view kNameSuffix = ".bin";
constexpr int kFirstEntryLine = 3;
constexpr size_t kMaxAddressDigits = 8;

constexpr std::string_view kBlanks = " \t\r\n\v\f";

std::string_view trim(std::string_view text)
{
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    // Both ends are positions, hence the +1: " 165\r" gives 1 and 3, so three characters stay.
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::string hex(uint32_t value, int width)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%0*x", width, static_cast<unsigned>(value));
    return digits;
}

bool parseCount(std::string_view line, int& count)
{
    std::string_view digits = trim(line);
    // std::from_chars accepts a minus sign but not a plus.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    // The number must fill the whole text: "165x" fails, and so does a value too large for an int.
    return !digits.empty() && error == std::errc{} && end == digits.data() + digits.size();
}

// The entry address that follows the prefix; whatever follows its digits is not examined.
bool parseName(std::string_view name, uint32_t& address)
{
    if (name.substr(0, kNamePrefix.size()) != kNamePrefix) return false;
    // A separator or ".." could lead out of the folder that graphicsFilePath joins names to.
    if (name.find_first_of("/\\") != std::string_view::npos || name.find("..") != std::string_view::npos)
        return false;
    std::string_view digits = name.substr(kNamePrefix.size());
    size_t count = 0;
    while (count < digits.size() && hexDigitValue(digits[count]) >= 0) ++count;
    digits = digits.substr(0, count);
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    // Leading zeros are already gone, so at most eight significant digits remain and the 32-bit
    // address cannot overflow.
    if (digits.empty() || digits.size() > kMaxAddressDigits) return false;
    std::from_chars(digits.data(), digits.data() + digits.size(), address, 16);
    return true;
}

}  // namespace

std::string graphicsFileName(uint32_t entryAddress)
{
    return std::string(kNamePrefix) + hex(entryAddress, 6) + std::string(kNameSuffix);
}

std::filesystem::path graphicsFilePath(std::string_view fileName)
{
    std::filesystem::path path = kGraphicsDirectory;
    return path /= fileName;
}

std::string formatLogHead(std::string_view romPath, uint32_t entryCount)
{
    return std::string(romPath) + '\n' + std::to_string(entryCount) + '\n';
}

std::string formatLogEntry(uint32_t entryAddress, uint32_t pointer, uint32_t blockLength)
{
    // The last field is the file offset just past the block. Widths are minimums: a length of
    // 0x12345 prints all five digits.
    return graphicsFileName(entryAddress) + ' ' + hex(pointer, 6) + ' ' + hex(blockLength, 4) + ' ' +
           hex(loRomToPc(pointer + blockLength), 6);
}

Result<ExtractionLog> parseExtractionLog(std::string_view text)
{
    TextLines lines(text);
    std::string_view line;
    ExtractionLog log;
    if (lines.next(line)) log.romPath = std::string(line);

    int count = 0;
    if (!lines.next(line) || !parseCount(line, count)) return Failure(kLogBadCount, 2);
    for (int index = 0; index < count; ++index) {
        const int lineNumber = kFirstEntryLine + index;
        if (!lines.next(line)) return Failure(kLogMissingLine, lineNumber, count);
        const std::string_view fields = trim(line);
        LogEntry entry;
        entry.name = std::string(fields.substr(0, fields.find_first_of(kBlanks)));
        entry.line = lineNumber;
        if (!parseName(entry.name, entry.entryAddress)) return Failure(kLogBadName, lineNumber, entry.name);
        log.entries.push_back(std::move(entry));
    }
    return log;
}

Result<ExtractionLog> readExtractionLog(const std::filesystem::path& filePath)
{
    std::ifstream file(filePath, std::ios::binary);
    std::ostringstream text;
    // An empty file sets the fail bit of `text`, not of `file`, so it reaches the parser and fails
    // there for want of a count.
    if (file.is_open()) text << file.rdbuf();
    if (!file.is_open() || file.bad()) return Failure(kLogReadError);
    return parseExtractionLog(text.str());
}
