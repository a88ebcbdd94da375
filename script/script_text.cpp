#include "script_text.h"

#include <cstdio>

#include "hex.h"
#include "script_messages.h"

using namespace script_messages;

namespace {

// How many times a string is read back before its every code is written as bytes.
constexpr size_t kMostTries = 64;

// One piece of a decoded string: a code, or a byte of none.
struct Token {
    const CodeBook::Code* code = nullptr;  // none: a byte of no code
    size_t at = 0;                         // where its bytes begin
    size_t length = 0;
    bool raw = false;                      // written as {XX} bytes
};

std::string escapedByte(uint8_t byte)
{
    char text[5];
    std::snprintf(text, sizeof text, "{%02X}", static_cast<unsigned>(byte));
    return text;
}

// A table text as the script holds it: each "{" doubled.
std::string literal(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        out += c;
        if (c == '{') out += '{';
    }
    return out;
}

std::vector<std::string> render(std::span<const Token> tokens, std::span<const uint8_t> data)
{
    std::vector<std::string> lines(1);
    for (const Token& token : tokens) {
        if (token.raw || !token.code) {
            for (size_t i = 0; i < token.length; ++i) lines.back() += escapedByte(data[token.at + i]);
        } else if (token.code->kind == CodeBook::Kind::lineBreak) {
            lines.emplace_back();
        } else {
            lines.back() += literal(token.code->text);
        }
    }
    if (lines.size() == 1 && lines.front().empty()) lines.clear();
    for (std::string& line : lines) {
        if (!line.empty() && line.front() == '@') line.insert(0, "{}");
        if (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line += "{}";
    }
    return lines;
}

// A run of text or one byte, as encodeText reads a line.
struct Piece {
    std::string text;
    std::optional<uint8_t> byte;
};

Result<std::vector<Piece>> pieces(const std::string& line, const ScriptPlace& place, size_t lineNumber)
{
    std::vector<Piece> out(1);
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '{') {
            out.back().text += line[i];
            continue;
        }
        if (line.compare(i, 2, "{{") == 0) {
            out.back().text += '{';
            ++i;
        } else if (line.compare(i, 2, "{}") == 0) {
            ++i;
        } else if (i + 3 < line.size() && line[i + 3] == '}' && hexDigitValue(line[i + 1]) >= 0 && hexDigitValue(line[i + 2]) >= 0) {
            out.push_back({"", static_cast<uint8_t>(hexDigitValue(line[i + 1]) << 4 | hexDigitValue(line[i + 2]))});
            out.emplace_back();
            i += 3;
        } else {
            return Failure(kScriptLine, place.file, lineNumber, kBadEscape.format());
        }
    }
    return out;
}

// The UTF-8 character that begins the text.
std::string firstCharacter(std::string_view text)
{
    size_t length = 1;
    while (length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) ++length;
    return std::string(text.substr(0, length));
}

}  // namespace

std::optional<DecodedString> decodeString(std::span<const uint8_t> data, size_t at, const CodeBook& book, size_t most)
{
    std::vector<Token> tokens;
    const size_t limit = std::min(data.size(), at + most);
    size_t position = at;
    bool ended = false;
    while (position < limit) {
        const CodeBook::Code* code = book.longestAt(data.data() + position, limit - position);
        if (code && code->kind == CodeBook::Kind::end) {
            position += code->bytes.size();
            ended = true;
            break;
        }
        const size_t length = code ? code->bytes.size() : 1;
        tokens.push_back({code, position, length, false});
        position += length;
    }
    if (!ended) return std::nullopt;
    // What the encoder reads back: where it differs, the token there is written as its bytes.
    const std::span<const uint8_t> bytes = data.subspan(at, position - at - book.end()->bytes.size());
    for (size_t tries = 0; tries <= tokens.size(); ++tries) {
        // Each try reads the whole string again: past a few, every code is written as its bytes,
        // which always read back, so that no string costs more than a few passes.
        if (tries == kMostTries)
            for (Token& token : tokens) token.raw = true;
        const std::vector<std::string> lines = render(tokens, data);
        const Result<std::vector<uint8_t>> back = encodeText(lines, book, {});
        if (back.ok() && std::equal(back->begin(), back->end(), bytes.begin(), bytes.end())) return DecodedString{lines, position - at};
        size_t differs = 0;
        if (back.ok()) differs = static_cast<size_t>(std::mismatch(back->begin(), back->end(), bytes.begin(), bytes.end()).second - bytes.begin());
        // The token that holds the first byte that came back otherwise (or, unreadable, the first not yet raw).
        for (Token& token : tokens) {
            if (token.raw || !token.code) continue;
            if (!back.ok() || token.at + token.length > at + differs) {
                token.raw = true;
                break;
            }
        }
    }
    return std::nullopt;
}

Result<std::vector<uint8_t>> encodeText(std::span<const std::string> lines, const CodeBook& book, const ScriptPlace& place)
{
    std::vector<uint8_t> bytes;
    for (size_t n = 0; n < lines.size(); ++n) {
        const size_t lineNumber = place.firstLine + n;
        if (n > 0) {
            if (!book.lineBreak()) return Failure(kScriptLine, place.file, lineNumber, kNoLineBreak.format());
            bytes.insert(bytes.end(), book.lineBreak()->bytes.begin(), book.lineBreak()->bytes.end());
        }
        Result<std::vector<Piece>> parts = pieces(lines[n], place, lineNumber);
        if (!parts.ok()) return parts.failure();
        for (const Piece& piece : *parts) {
            if (piece.byte) {
                bytes.push_back(*piece.byte);
                continue;
            }
            std::string_view text = piece.text;
            while (!text.empty()) {
                const CodeBook::Code* code = book.longestTextAt(text);
                if (!code) return Failure(kNotInTable, place.file, lineNumber, firstCharacter(text));
                bytes.insert(bytes.end(), code->bytes.begin(), code->bytes.end());
                text.remove_prefix(code->text.size());
            }
        }
    }
    return bytes;
}
