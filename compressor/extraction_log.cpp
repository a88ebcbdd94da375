/*
 * Turns the text of log.txt into an ExtractionLog, or prints one message and returns 1 at the
 * first line that does not fit. readExtractionLog loads the whole file and passes its text to
 * parseExtractionLog, which takes the lines strictly in order: path, count, entries. After a
 * failure the log may hold the entries before the bad line, so the return value decides whether it
 * can be used.
 */
#include "extraction_log.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "romlib/console.h"
#include "romlib/hex.h"
#include "romlib/text_lines.h"

namespace {

constexpr std::string_view kReadError = "Erro de leitura do arquivo log.txt";
constexpr std::string_view kBadCount = "log.txt, linha %d: número de entradas inválido.\n";
constexpr std::string_view kMissingLine = "log.txt, linha %d: entrada ausente (o arquivo anuncia %d).\n";
constexpr std::string_view kBadName = "log.txt, linha %d: nome de arquivo inválido [%s].\n";
constexpr std::string_view kNamePrefix = "grafico_";
constexpr int kFirstEntryLine = 3;
constexpr size_t kMaxAddressDigits = 8;

constexpr std::string_view kBlanks = " \t\r\n\v\f";

std::string_view trim(std::string_view text)
{
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    // A first non-blank exists here, so the search from the end finds one too.
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool parseCount(std::string_view line, int& count)
{
    std::string_view digits = trim(line);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    // from_chars takes no plus sign, hence the removal above. It stops at the first non-digit, so
    // "12 x" is refused by the `end` test.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    return !digits.empty() && error == std::errc{} && end == digits.data() + digits.size();
}

// The entry address that follows "grafico_"; whatever follows its digits is not examined.
bool parseName(std::string_view name, uint32_t& address)
{
    if (name.substr(0, kNamePrefix.size()) != kNamePrefix) return false;
    if (name.find_first_of("/\\") != std::string_view::npos || name.find("..") != std::string_view::npos)
        return false;
    std::string_view digits = name.substr(kNamePrefix.size());
    size_t count = 0;
    while (count < digits.size() && hexDigitValue(digits[count]) >= 0) ++count;
    // Leading zeros go before the length test: "0000018000" counts as five digits. One digit is
    // kept, so "0" gives address 0.
    digits = digits.substr(0, count);
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    if (digits.empty() || digits.size() > kMaxAddressDigits) return false;
    // Eight hexadecimal digits reach at most FFFFFFFF, which fits `address`, so the conversion
    // cannot fail.
    std::from_chars(digits.data(), digits.data() + digits.size(), address, 16);
    return true;
}

}  // namespace

int parseExtractionLog(std::string_view text, ExtractionLog& log, std::ostream& out)
{
    TextLines lines(text);
    std::string_view line;
    log = {};
    if (lines.next(line)) log.romPath = std::string(line);

    int count = 0;
    if (!lines.next(line) || !parseCount(line, count)) {
        print(out, kBadCount, 2);
        return 1;
    }
    for (int index = 0; index < count; ++index) {
        const int lineNumber = kFirstEntryLine + index;
        if (!lines.next(line)) {
            print(out, kMissingLine, lineNumber, count);
            return 1;
        }
        const std::string_view fields = trim(line);
        LogEntry entry;
        // With no blank the whole line is the name; a blank line gives an empty name, which
        // parseName refuses.
        entry.name = std::string(fields.substr(0, fields.find_first_of(kBlanks)));
        entry.line = lineNumber;
        if (!parseName(entry.name, entry.entryAddress)) {
            print(out, kBadName, lineNumber, entry.name.c_str());
            return 1;
        }
        log.entries.push_back(std::move(entry));
    }
    return 0;
}

int readExtractionLog(const std::string& filePath, ExtractionLog& log, std::ostream& out)
{
    std::ifstream file(filePath, std::ios::binary);
    std::ostringstream text;
    if (file.is_open()) text << file.rdbuf();
    // An empty file marks only `text` as failed, so it passes here and the parser reports its
    // missing count.
    if (!file.is_open() || file.bad()) {
        out << localText(kReadError);
        return 1;
    }
    return parseExtractionLog(text.str(), log, out);
}
