#include "extraction_log.h"

#include <array>
#include <charconv>
#include <cstdio>

#include "graphics_table.h"
#include "file_io.h"
#include "hex.h"
#include "rom.h"
#include "text_lines.h"

namespace {

constexpr std::string_view kNamePrefix = "grafico_";
constexpr std::string_view kNameSuffix = ".bin";
constexpr int kFirstEntryLine = 3;
// Far past the 167 lines of any log descompressor writes.
constexpr uintmax_t kMaxLogSize = 1 << 20;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

constexpr std::string_view kBlanks = " \t\r\n\v\f";

std::string_view trim(std::string_view text)
{
    return trimmed(text, kBlanks);
}

std::string hex(uint32_t value, int width)
{
    std::string digits;
    appendHex(digits, value, width);
    return digits;
}

bool parseCount(std::string_view line, int& count)
{
    std::string_view digits = trim(line);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    return !digits.empty() && error == std::errc{} && end == digits.data() + digits.size();
}

// The entry address in a name as descompressor writes it: the prefix, six hexadecimal digits
// (in either case) of one of the table's entries, the suffix.
bool parseName(std::string_view name, uint32_t& address)
{
    constexpr size_t kDigits = 6;
    if (name.size() != kNamePrefix.size() + kDigits + kNameSuffix.size() || !name.starts_with(kNamePrefix) ||
        !name.ends_with(kNameSuffix))
        return false;
    const std::string_view digits = name.substr(kNamePrefix.size(), kDigits);
    uint32_t value = 0;
    for (const char digit : digits) {
        if (hexDigitValue(digit) < 0) return false;
        value = value << 4 | static_cast<uint32_t>(hexDigitValue(digit));
    }
    if (!tableEntryIndex(value)) return false;
    address = value;
    return true;
}

// The pointer and the block length after the name, each a whole hexadecimal token; left unset
// where the line does not have them so.
void readNotes(std::string_view rest, LogEntry& entry)
{
    std::optional<uint32_t> values[2];
    for (std::optional<uint32_t>& value : values) {
        rest = trim(rest);
        const std::string_view token = rest.substr(0, rest.find_first_of(kBlanks));
        unsigned number = 0;
        size_t at = 0;
        if (token.empty() || token.size() > 8 || !readHexNumber(token, at, number) || at != token.size()) return;
        value = number;
        rest.remove_prefix(token.size());
    }
    entry.pointer = values[0];
    entry.blockLength = values[1];
}

}  // namespace

std::string graphicsFileName(uint32_t entryAddress)
{
    std::string name(kNamePrefix);
    appendHex(name, entryAddress, 6);
    name += kNameSuffix;
    return name;
}

std::filesystem::path graphicsFilePath(std::string_view fileName)
{
    // A plain name is joined as text: one path built, not two and a join (a run builds 165).
    if (fileName.find_first_of("/\\:") == std::string_view::npos) {
        std::string joined(kGraphicsDirectory);
        joined += static_cast<char>(std::filesystem::path::preferred_separator);
        joined += fileName;
        return std::filesystem::path(std::move(joined));
    }
    std::filesystem::path path = kGraphicsDirectory;
    return path /= fileName;
}

std::string formatLogHead(std::string_view romPath, uint32_t entryCount)
{
    return std::string(romPath) + std::string(kLogLineEnd) + std::to_string(entryCount) + std::string(kLogLineEnd);
}

std::string formatLogEntry(uint32_t entryAddress, uint32_t pointer, uint32_t blockLength)
{
    return graphicsFileName(entryAddress) + ' ' + hex(pointer, 6) + ' ' + hex(blockLength, 4) + ' ' +
           hex(loRomToPc(pointer + blockLength), 6);
}

Result<ExtractionLog> parseExtractionLog(std::string_view text)
{
    TextLines lines(text);
    std::string_view line;
    ExtractionLog log;
    if (lines.next(line)) log.romPath = std::string(line);
    if (log.romPath.find('\0') != std::string::npos) return Failure(kLogNulInRomPath);

    int count = 0;
    if (!lines.next(line) || !parseCount(line, count) || count < 0) return Failure(kLogBadCount, 2);
    std::array<int, kTableEntries> lineOf{};  // where each table entry was listed, 0 for not yet
    for (int index = 0; index < count; ++index) {
        const int lineNumber = kFirstEntryLine + index;
        if (!lines.next(line)) return Failure(kLogMissingLine, lineNumber, count);
        const std::string_view fields = trim(line);
        LogEntry entry;
        entry.name = std::string(fields.substr(0, fields.find_first_of(kBlanks)));
        entry.line = lineNumber;
        if (!parseName(entry.name, entry.entryAddress)) return Failure(kLogBadName, lineNumber, entry.name);
        readNotes(fields.substr(entry.name.size()), entry);
        // Two lines for one entry would pack two blocks for one pointer: one of them is lost room,
        // and which one wins depends on the order.
        int& seen = lineOf[*tableEntryIndex(entry.entryAddress)];
        if (seen != 0) return Failure(kLogRepeatedEntry, lineNumber, entry.name, seen);
        seen = lineNumber;
        log.entries.push_back(std::move(entry));
    }
    // More lines than the count says: the count no longer tells what the log lists.
    for (int lineNumber = kFirstEntryLine + count; lines.next(line); ++lineNumber)
        if (!trim(line).empty()) return Failure(kLogExtraLine, lineNumber, count);
    return log;
}

Result<ExtractionLog> readExtractionLog(const std::filesystem::path& filePath)
{
    std::vector<uint8_t> bytes;
    std::error_code error;
    if (std::filesystem::is_regular_file(filePath, error) && std::filesystem::file_size(filePath, error) > kMaxLogSize)
        return Failure(kLogTooLarge, static_cast<unsigned>(kMaxLogSize >> 10));
    if (!readWholeFile(filePath, bytes, kMaxLogSize)) return Failure(kLogReadError);
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // A log saved again by a Windows editor may begin with a UTF-8 BOM, which is no part of the path.
    if (text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
    return parseExtractionLog(text);
}
