// The inserting program: recompresses every graphics file that log.txt lists, packs the
// blocks into a free region of the ROM image and points the table entries at them.
#pragma once

#include <iosfwd>
#include <span>
#include <string>

// args[0] is the program's name. Works in the current directory. Returns the exit status:
// 0 when the ROM image holds every new pointer and block, 1 when it was left unchanged. With
// `confirm` (a program started by a double click, whose user never typed a command), a run
// that found nothing edited says so and writes nothing, and any other asks first, its answer
// read from there.
int runCompressor(std::span<const std::string> args, std::ostream& out, std::istream* confirm = nullptr);
