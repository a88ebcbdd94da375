// A text table: which bytes of the ROM stand for which text. Read from a .tbl file:
//   XX=text      a code of one to four bytes (2 to 8 hexadecimal digits) and its text, one or
//                more characters of UTF-8
//   /XX, /XX=t   the end code (which ends a string), with the text shown for it or none
//   *XX, *XX=t   the line-break code, shown as a line end
// in UTF-8 with or without a BOM, LF or CR LF; blank lines and lines that begin with "#" are
// skipped. A code given twice, a code that is not whole bytes of hex, a line that is none of
// these: refused with the file's line (kTableLine). The library's own character table (lines
// "%x=%c", one byte of text each, "@" the end, the first of a code winning) is read as a table
// too: a file of only such lines, with no end code of its own, whose "@" entry is the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "message.h"

// The longest code a table may give, in bytes.
inline constexpr size_t kMaxCodeBytes = 4;

struct TableEntry {
    std::vector<uint8_t> code;
    std::string text;  // UTF-8; empty only for the end and line-break codes
};

struct TextTable {
    std::vector<TableEntry> entries;  // in the file's order
    std::optional<TableEntry> end;
    std::optional<TableEntry> lineBreak;
};

// The table of a file's text; `name` is what refusals call the file.
Result<TextTable> parseTextTable(std::string_view text, const std::string& name);
// The table of the file at the path (UTF-8), read whole.
Result<TextTable> readTextTable(const std::string& path);

// The whole table's codes, by kind, for the decoder and the encoder.
struct CodeBook {
    explicit CodeBook(const TextTable& table);

    enum class Kind { text, end, lineBreak };
    struct Code {
        std::vector<uint8_t> bytes;
        std::string text;
        Kind kind = Kind::text;
    };
    // The longest code at bytes[at...], none when no code begins there.
    const Code* longestAt(const uint8_t* bytes, size_t size) const;
    // The longest text entry at text[at...] (the first entry of the file among those of one text),
    // none when no entry's text begins there.
    const Code* longestTextAt(std::string_view text) const;
    const Code* end() const { return end_; }
    const Code* lineBreak() const { return lineBreak_; }

private:
    std::vector<Code> codes_;  // by length of code, longest first; then by the file's order
    std::vector<const Code*> byText_;  // text entries by length of text, longest first
    const Code* end_ = nullptr;
    const Code* lineBreak_ = nullptr;
};
