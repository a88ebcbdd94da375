// The extracting program: checks the image, decodes every block of the graphics pointer
// table into arquivos/ and writes log.txt in the working directory.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "message.h"

class Rom;

// The decoded content of one table entry.
struct Graphic {
    uint32_t entryAddress;
    uint32_t pointer;
    uint32_t blockLength;
    std::vector<uint8_t> bytes;
};

// Every entry of the game's table decoded from the image in memory, in table order; the first
// entry or block that lies outside the image stops it (kEntryOutsideRom, kBlockOutsideRom).
Result<std::vector<Graphic>> decodeTable(Rom& rom);

// args[0] is the program's name. Reads at most one character of `in` (the overwrite
// question). Returns the exit status: 0 when every block and the log were written, else 1.
int runDescompressor(std::span<const std::string> args, std::istream& in, std::ostream& out);
