// The inserting program: recompresses every graphics file that log.txt lists, packs the
// blocks into a free region of the ROM image and points the table entries at them.
#pragma once

#include <iosfwd>
#include <span>
#include <string>

// args[0] is the program's name. Works in the current directory. Returns the exit status:
// 0 when the ROM image holds every new pointer and block, 1 when it was left unchanged.
int runCompressor(std::span<const std::string> args, std::ostream& out);
