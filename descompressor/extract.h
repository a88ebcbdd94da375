// The extracting program: checks the image, decodes every block of the graphics pointer
// table into arquivos/ and writes log.txt in the working directory.
#pragma once

#include <iosfwd>
#include <span>
#include <string>

// args[0] is the program's name. Reads at most one character of `in` (the overwrite
// question). Returns the exit status: 0 when every block and the log were written, else 1.
int runDescompressor(std::span<const std::string> args, std::istream& in, std::ostream& out);
