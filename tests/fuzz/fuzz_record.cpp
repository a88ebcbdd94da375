// The work record's reader on arbitrary text: a record it takes holds only values in range, and
// reads back the same once written again.
#include <string_view>

#include "work_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<WorkRecord> record = parseWorkRecord({reinterpret_cast<const char*>(data), size});
    if (!record) return 0;
    for (const auto& [name, picture] : record->pictures) {
        if (picture.depth != 2 && picture.depth != 4 && picture.depth != 8) __builtin_trap();
        if (picture.tilesPerRow == 0 || picture.tilesPerRow > kMaxTilesPerRow) __builtin_trap();
        if (name.find_first_of("/\\") != std::string::npos || picture.file.find_first_of("/\\") != std::string::npos)
            __builtin_trap();
    }
    for (const auto& [name, hashes] : record->extracted)
        if (name.find_first_of("/\\") != std::string::npos || hashes.empty()) __builtin_trap();
    const std::string text = formatWorkRecord(*record);
    const std::optional<WorkRecord> again = parseWorkRecord(text);
    if (!again || formatWorkRecord(*again) != text) __builtin_trap();
    return 0;
}
