/*
 * Turns a table file into two ordered lists of codes, one searched by bytes for decoding and one
 * by text for encoding. The text, once a BOM is dropped, is tried first as the library's character
 * table; a single line that does not fit makes it be read again from its start as .tbl lines.
 * Either way no code stands twice in the TextTable, and CodeBook sorts the entries so that a plain
 * scan can stop at its first match.
 */
#include "text_table.h"

#include <algorithm>

#include "file_io.h"
#include "hex.h"
#include "script_messages.h"
#include "text_lines.h"

using namespace script_messages;

namespace {

// Far past any table: 65536 entries of a few bytes.
constexpr uintmax_t kMaxTableFile = 4 << 20;
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Whether the text is well-formed UTF-8 (no overlong forms, no surrogates).
bool isUtf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the length; a continuation byte (10xxxxxx) fits no case
        // and gets 0, so it cannot begin a character.
        size_t length = byte < 0x80 ? 1 : (byte >> 5) == 6 ? 2 : (byte >> 4) == 14 ? 3 : (byte >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        // The mask keeps the lead byte's own bits of the value: 0x1F, 0x0F or 0x07 for lengths 2,
        // 3 and 4. C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
        unsigned value = length == 1 ? byte : byte & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next >> 6) != 2) return false;
            value = value << 6 | (next & 0x3F);
        }
        // The least value that needs each length, indexed by length: C0 AF decodes to 0x2F, below
        // 0x80, so it is refused as overlong.
        static constexpr unsigned kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (value < kLeast[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

// "41", "8140": whole bytes of hex, one to four of them.
std::optional<std::vector<uint8_t>> parseCode(std::string_view text)
{
    if (text.empty() || text.size() % 2 != 0 || text.size() > 2 * kMaxCodeBytes) return std::nullopt;
    std::vector<uint8_t> code;
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = hexDigitValue(text[i]), low = hexDigitValue(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        code.push_back(static_cast<uint8_t>(high << 4 | low));
    }
    return code;
}

// The library's tables are of single bytes, read as Latin-1: a character above 0x7F as UTF-8.
std::string latin1ToUtf8(char character)
{
    const auto byte = static_cast<unsigned char>(character);
    if (byte < 0x80) return std::string(1, character);
    return {static_cast<char>(0xC0 | byte >> 6), static_cast<char>(0x80 | (byte & 0x3F))};
}

// A line of the library's own character table: blanks, hex digits (their low byte the code),
// "=", one byte of text, and only white space after it; none for another line.
struct CharacterLine {
    uint8_t code = 0;
    char character = 0;
};
std::optional<CharacterLine> characterLine(std::string_view line)
{
    size_t at = line.find_first_not_of(" \t");
    unsigned value = 0;
    if (at == std::string_view::npos || !readHexNumber(line, at, value) || at + 1 >= line.size() || line[at] != '=')
        return std::nullopt;
    // The search starts after the character, which may itself be a blank. A second byte of text,
    // as in "41=AB", makes the line none, and so the whole file no character table.
    if (line.find_first_not_of(" \t", at + 2) != std::string_view::npos) return std::nullopt;
    return CharacterLine{static_cast<uint8_t>(value), line[at + 1]};
}

// The library's character table, when every line that is not blank is one and a "@" entry ends
// the strings: each code's first entry, the "@" one the end.
std::optional<TextTable> characterTable(std::string_view text)
{
    TextTable table;
    TextLines lines(text);
    std::string_view line;
    std::vector<bool> seen(256, false);
    while (lines.next(line)) {
        if (trimmed(line, " \t").empty()) continue;
        const std::optional<CharacterLine> entry = characterLine(line);
        if (!entry) return std::nullopt;
        if (seen[entry->code]) continue;
        // Marked even when the entry adds nothing: a second "@" under another code is dropped, and
        // so are later lines of that code.
        seen[entry->code] = true;
        if (entry->character == '@' && !table.end) table.end = TableEntry{{entry->code}, ""};
        else if (entry->character != '@') table.entries.push_back({{entry->code}, latin1ToUtf8(entry->character)});
    }
    if (!table.end) return std::nullopt;
    return table;
}

}  // namespace

Result<TextTable> parseTextTable(std::string_view text, const std::string& name)
{
    if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
    // This must come first: "00=@" is also a good .tbl line, and would be read there as the text
    // "@", leaving no end code.
    if (std::optional<TextTable> characters = characterTable(text)) return std::move(*characters);
    TextTable table;
    std::vector<std::vector<uint8_t>> codes;
    TextLines lines(text);
    std::string_view line;
    for (size_t number = 1; lines.next(line); ++number) {
        auto refuse = [&](const Message<>& why) { return Failure(kTableLine, name, number, why.format()); };
        // Tested before the UTF-8 check, so a "#" line may hold any bytes. Skipped lines still
        // count in the number a refusal gives.
        if (trimmed(line, " \t").empty() || line.front() == '#') continue;
        if (!isUtf8(line)) return refuse(kNotUtf8);
        const char kind = line.front() == '/' || line.front() == '*' ? line.front() : '\0';
        const std::string_view body = kind ? line.substr(1) : line;
        const size_t equals = body.find('=');
        if (!kind && equals == std::string_view::npos) return refuse(kNotATableLine);
        const std::optional<std::vector<uint8_t>> code = parseCode(body.substr(0, equals));
        if (!code) return refuse(kCodeNotHex);
        if (std::find(codes.begin(), codes.end(), *code) != codes.end()) return refuse(kCodeTwice);
        codes.push_back(*code);
        const std::string shown(equals == std::string_view::npos ? std::string_view{} : body.substr(equals + 1));
        if (kind == '/') {
            if (table.end) return refuse(kSecondEnd);
            table.end = TableEntry{*code, shown};
        } else if (kind == '*') {
            if (table.lineBreak) return refuse(kSecondLineBreak);
            table.lineBreak = TableEntry{*code, shown};
        } else {
            // An empty text would match at every position, and encodeText, which moves on by the
            // text's length, would never finish.
            if (shown.empty()) return refuse(kNoText);
            table.entries.push_back({*code, shown});
        }
    }
    return table;
}

Result<TextTable> readTextTable(const std::string& path)
{
    std::vector<uint8_t> bytes;
    std::error_code error;
    const std::filesystem::path file = pathFromUtf8(path);
    if (!std::filesystem::is_regular_file(file, error) || !readWholeFile(file, bytes, kMaxTableFile))
        return Failure(kTableUnreadable, path);
    return parseTextTable(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), path);
}

CodeBook::CodeBook(const TextTable& table)
{
    for (const TableEntry& entry : table.entries) codes_.push_back({entry.code, entry.text, Kind::text});
    if (table.end) codes_.push_back({table.end->code, table.end->text, Kind::end});
    if (table.lineBreak) codes_.push_back({table.lineBreak->code, table.lineBreak->text, Kind::lineBreak});
    std::stable_sort(codes_.begin(), codes_.end(), [](const Code& a, const Code& b) { return a.bytes.size() > b.bytes.size(); });
    // Pointers into codes_ are taken only now: adding to it or sorting it would leave them on
    // other codes or on freed memory.
    for (const Code& code : codes_) {
        if (code.kind == Kind::end) end_ = &code;
        if (code.kind == Kind::lineBreak) lineBreak_ = &code;
        if (code.kind == Kind::text) byText_.push_back(&code);
    }
    // Longest text first; among texts of one length, the file's first entry.
    std::stable_sort(byText_.begin(), byText_.end(), [&](const Code* a, const Code* b) {
        if (a->text.size() != b->text.size()) return a->text.size() > b->text.size();
        const auto order = [&](const Code* c) {
            return std::find_if(table.entries.begin(), table.entries.end(), [&](const TableEntry& e) { return e.code == c->bytes; });
        };
        // The sort by code length has already lost the file's order, so it is looked up again by
        // code, which is unique. With "41=A" before "8140=A", codes_ holds 8140 first, but "A"
        // must encode as 41.
        return order(a) < order(b);
    });
}

const CodeBook::Code* CodeBook::longestAt(const uint8_t* bytes, size_t size) const
{
    // Codes of all kinds compete here. With 81 and 8140 in the table, the bytes 81 40 give 8140;
    // with size 1 that code is passed over before its bytes are compared, and 81 is found.
    for (const Code& code : codes_)
        if (code.bytes.size() <= size && std::equal(code.bytes.begin(), code.bytes.end(), bytes)) return &code;
    return nullptr;
}

const CodeBook::Code* CodeBook::longestTextAt(std::string_view text) const
{
    for (const Code* code : byText_)
        if (text.substr(0, code->text.size()) == code->text) return code;
    return nullptr;
}
