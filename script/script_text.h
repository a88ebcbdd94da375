// A string of the ROM as the script shows it, and back. In the script a string is lines of text:
// each code as its table text, the line-break code as a line end, a byte of no code as {XX}; "{"
// begins an escape: {XX} a byte, {{ a "{" of the text, {} nothing (written before a line that
// would begin with "@" and after a line that ends in a blank or a carriage return, so that
// neither is taken for something else or lost by an editor). The end code ends the string and is not written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "message.h"
#include "text_table.h"

struct DecodedString {
    std::vector<std::string> lines;  // as the script writes them; none for an empty string
    size_t length = 0;               // the string's bytes, its end code included
};

// The string that begins at data[at], to its end code, at most `most` bytes; none when no end
// code comes within them (or before the data's end). Every string comes back to its bytes through
// encodeText: a code whose text the encoder would read otherwise (a longer entry's text made of
// it and what follows, or one text of two codes) is written as {XX} bytes, and a string with
// dozens of such codes has all of its codes written so.
std::optional<DecodedString> decodeString(std::span<const uint8_t> data, size_t at, const CodeBook& book, size_t most);

// Where an entry's text stands in the script, for the refusals: the file and its first line.
struct ScriptPlace {
    std::string file;
    size_t firstLine = 0;
};

// The bytes of a string's lines, its end code left out: each run of text as the longest table
// texts in turn, escapes as they say, a line-break code between the lines. kNotInTable names the
// line and the first character no entry begins with; kBadEscape a "{" that begins none.
Result<std::vector<uint8_t>> encodeText(std::span<const std::string> lines, const CodeBook& book, const ScriptPlace& place);
