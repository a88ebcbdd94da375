// What conversor's file operands name. A Windows shell passes "*" and "?" through, so the
// program expands them itself, the same way everywhere; a folder stands for its graphics files.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "message.h"

// Whether `name` matches `pattern`, where "*" stands for any run of characters and "?" for any
// one; letters compare without case on Windows, as its file names do.
bool matchesWildcard(std::string_view pattern, std::string_view name);

// The files an operand names, in name order: an existing file as it is; a folder's
// "grafico_*.bin" files (kNoGraphicsInFolder when none); a name whose last part holds "*" or
// "?", the regular files of its folder that match it (kNoMatch when none, or when a wildcard
// stands in a folder's part). Anything else as it is, for the conversion to refuse.
Result<std::vector<std::filesystem::path>> expandOperand(const std::filesystem::path& operand);
