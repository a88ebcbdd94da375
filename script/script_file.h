// The script texto writes and reads: UTF-8, lines "#" first, saying what the dump read, then
// each pointer's entry:
//   # mmx2gfx roteiro 1
//   # rom <size> <crc32> <path>          the image dumped (its size in decimal, CRC-32 in hex)
//   # tabela <path>                       the table
//   # ponteiros <address> <count> <bits>  the pointer table: bus address, pointers, 16 or 24
//   # ...                                 any other "#" line before the first entry: a comment
//   @9a8000                               a pointer's own bus address, six hex digits
//   <the string's lines, as script_text.h writes them>
// An entry's text runs to the next "@" line or the end of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "message.h"

struct ScriptHeader {
    uint64_t romSize = 0;
    uint32_t romCrc = 0;
    std::string romPath;
    std::string tablePath;
    uint32_t pointerTable = 0;  // bus address
    size_t pointerCount = 0;
    unsigned pointerBits = 16;  // 16 or 24
};

struct ScriptEntry {
    uint32_t pointer = 0;  // its bus address
    std::vector<std::string> lines;
    size_t firstLine = 0;  // in the file, for the refusals
};

struct Script {
    ScriptHeader header;
    std::vector<ScriptEntry> entries;
};

// Most pointers a dump reads: far past any game's script.
inline constexpr size_t kMaxPointers = 65536;

std::string formatScript(const Script& script);
// The script of a file's text; `name` is what refusals call the file. Refused: a header without
// its lines (kBadHeader), text before the first entry, an "@" line that is not an address, a
// pointer given twice or that is none of the header's (each with the file's line).
Result<Script> parseScript(std::string_view text, const std::string& name);
