// How the Rom loads its text files (the character table, the dictionary): the file read whole,
// or the library's own message printed, as the Rom's int-returning loaders do.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "file_io.h"

// Gives the text of the file at `path` to `read` and returns 0; or prints kOpenFileError and
// returns 1.
template <class Read>
int loadTextFile(const std::string& path, std::ostream& out, Read read)
{
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path, bytes)) {
        print(out, kOpenFileError, path);
        return 1;
    }
    read(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return 0;
}
