// Where an edited script's strings go in the ROM: an entry whose text did not change keeps its
// bytes; a changed one goes where its string was when it fits there and no other pointer leads
// into that string; else into the region, in a stretch no string that stays in use holds.
// Pointers that shared a string and still share its text keep sharing it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "message.h"
#include "rom_text.h"
#include "script_file.h"
#include "script_text.h"

// A stretch of ROM data: offset and size.
struct DataStretch {
    size_t offset = 0;
    size_t size = 0;
    size_t end() const { return offset + size; }
};

struct StringWrite {
    size_t offset = 0;
    std::vector<uint8_t> bytes;  // the string and its end code
    bool moved = false;          // into the region
};

struct PointerWrite {
    size_t offset = 0;  // the pointer's own ROM-data offset
    std::vector<uint8_t> bytes;
};

struct InsertionPlan {
    std::vector<StringWrite> strings;
    std::vector<PointerWrite> pointers;
    size_t changed = 0;      // entries whose text changed
    size_t kept = 0;         // entries whose text did not
    size_t regionUsed = 0;   // bytes of the region that strings in use hold afterwards
};

// The plan for the script's entries over the ROM's strings. `scriptName` for the refusals;
// `region` (-r) where strings that fit nowhere else go. Refused: a character no entry has
// (kNotInTable), a string with no end code, a region outside the pointers' bank for 16-bit
// pointers (kRegionOutsideBank), strings that need a region when there is none (kNeedsRegion),
// or more than it has free (kRegionTooSmall), each with how many bytes.
Result<InsertionPlan> planInsertion(std::span<const uint8_t> data, const BusMapping& mapping, const CodeBook& book,
                                    const Script& script, const std::string& scriptName, std::optional<DataStretch> region);
