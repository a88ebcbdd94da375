// The converting program: graphics files (.bin) to indexed PNG images and back (.png).
#pragma once

#include <iosfwd>
#include <span>
#include <string>

// args[0] is the program's name. Returns 0 when every file was converted, else 1.
int runConversor(std::span<const std::string> args, std::ostream& out);
