/*
 * Works out where the strings of an edited script go, as a list of writes, and changes no ROM data
 * itself. planInsertion reads the pointer table, decodes each string as the ROM holds it now, and
 * encodes those whose lines differ from the script's as placements. Placements that fit where they
 * were are settled first, since they and the unchanged strings decide what is free in the region.
 * The others then take stretches of the region one after another, and only strings that move get
 * pointer writes. A refusal at any step returns a failure in place of the plan.
 */
#include "insertion.h"

#include <algorithm>
#include <map>

#include "script_messages.h"

using namespace script_messages;

namespace {

// A string to place: its bytes and the pointers that will lead to it.
struct Placement {
    std::vector<uint8_t> bytes;
    std::vector<size_t> pointers;  // indices into the table's pointers
    size_t from = 0;               // where their string was
    size_t fromLength = 0;
    std::optional<size_t> at;      // where it goes
};

// Low byte first. With 16 bits the bank is dropped, so the string must lie in the pointer's own
// bank: 0x9A8123 gives 23 81, and 23 81 9A with 24 bits.
std::vector<uint8_t> pointerBytes(uint32_t address, unsigned bits)
{
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8)};
    if (bits == 24) bytes.push_back(static_cast<uint8_t>(address >> 16));
    return bytes;
}

// The first stretch of `size` bytes in the region that none of `taken` overlaps.
std::optional<size_t> firstFree(const DataStretch& region, std::vector<DataStretch> taken, size_t size)
{
    // `taken` is a copy, so the caller's order stays. Sorted by offset, one pass is enough.
    std::sort(taken.begin(), taken.end(), [](const DataStretch& a, const DataStretch& b) { return a.offset < b.offset; });
    size_t at = region.offset;
    for (const DataStretch& used : taken) {
        // A stretch that ends at or before `at` is passed over; without this, one lying inside an
        // earlier, longer one would move `at` back.
        if (used.end() <= at) continue;
        if (used.offset >= at + size) break;
        // For a region at 0x100 of 0x40 bytes with 0x100-0x10F and 0x118-0x11F taken, 0x10 bytes
        // try 0x110, run into 0x118, and go to 0x120.
        at = used.end();
    }
    if (at + size > region.end()) return std::nullopt;
    return at;
}

size_t overlap(const DataStretch& a, const DataStretch& b)
{
    const size_t first = std::max(a.offset, b.offset), last = std::min(a.end(), b.end());
    return last > first ? last - first : 0;
}

}  // namespace

Result<InsertionPlan> planInsertion(std::span<const uint8_t> data, const BusMapping& mapping, const CodeBook& book,
                                    const Script& script, const std::string& scriptName, std::optional<DataStretch> region)
{
    const ScriptHeader& header = script.header;
    Result<std::vector<PointedString>> read = readPointers(data, mapping, header);
    if (!read.ok()) return read.failure();
    const std::vector<PointedString>& pointers = *read;
    // Each pointer's string as the ROM holds it now.
    std::vector<DecodedString> current;
    for (const PointedString& pointer : pointers) {
        std::optional<DecodedString> string = decodeString(data, pointer.at, book, kMaxStringBytes);
        if (!string) return Failure(kStringChanged, pointer.pointer);
        current.push_back(std::move(*string));
    }
    std::map<uint32_t, const ScriptEntry*> byPointer;
    for (const ScriptEntry& entry : script.entries) byPointer[entry.pointer] = &entry;
    InsertionPlan plan;
    // The changed strings, one for each string and text: pointers that shared a string and share
    // its new text share the new string.
    std::vector<Placement> placements;
    std::vector<bool> changed(pointers.size(), false);
    for (size_t i = 0; i < pointers.size(); ++i) {
        const auto entry = byPointer.find(pointers[i].pointer);
        // A pointer the script has no entry for keeps its string and counts as kept. The
        // comparison is of decoded lines, not bytes, so an untouched string is never encoded
        // again.
        if (entry == byPointer.end() || entry->second->lines == current[i].lines) {
            ++plan.kept;
            continue;
        }
        Result<std::vector<uint8_t>> bytes = encodeText(entry->second->lines, book, {scriptName, entry->second->firstLine});
        if (!bytes.ok()) return bytes.failure();
        // The script does not write the end code, so it is added here, before any size is
        // compared.
        bytes->insert(bytes->end(), book.end()->bytes.begin(), book.end()->bytes.end());
        changed[i] = true;
        ++plan.changed;
        // Both the old place and the new bytes must match: pointers of one string that now have
        // different texts get a placement each, and equal new texts from different old strings are
        // not merged.
        const auto same = std::find_if(placements.begin(), placements.end(),
                                       [&](const Placement& p) { return p.from == pointers[i].at && p.bytes == *bytes; });
        if (same != placements.end()) same->pointers.push_back(i);
        else placements.push_back({std::move(*bytes), {i}, pointers[i].at, current[i].length, std::nullopt});
    }
    // In place: when the new string fits in the old and every pointer into the old is its own.
    for (Placement& placement : placements) {
        const DataStretch old{placement.from, placement.fromLength};
        // Pointers into the middle count too: for an old string at 0x200 of 0x10 bytes, a pointer
        // to 0x208 outside this placement keeps the new string from going in place.
        const bool alone = std::all_of(pointers.begin(), pointers.end(), [&](const PointedString& other) {
            const size_t index = static_cast<size_t>(&other - pointers.data());
            const bool inside = other.at >= old.offset && other.at < old.end();
            return !inside || std::find(placement.pointers.begin(), placement.pointers.end(), index) != placement.pointers.end();
        });
        const bool keptElsewhere = std::any_of(placements.begin(), placements.end(), [&](const Placement& other) {
            return &other != &placement && other.from == placement.from;
        });
        if (alone && !keptElsewhere && placement.bytes.size() <= placement.fromLength) placement.at = placement.from;
    }
    // What stays in use: the strings of the pointers that keep theirs, and those written in place.
    std::vector<DataStretch> live;
    for (size_t i = 0; i < pointers.size(); ++i)
        if (!changed[i]) live.push_back({pointers[i].at, current[i].length});
    for (const Placement& placement : placements)
        if (placement.at) live.push_back({*placement.at, placement.bytes.size()});
    // Bytes are counted once for each new string, but texts once for each pointer: three pointers
    // sharing a new string of 20 bytes give `needed` 20 and `moving` 3.
    size_t needed = 0, moving = 0;
    for (const Placement& placement : placements)
        if (!placement.at) {
            needed += placement.bytes.size();
            moving += placement.pointers.size();
        }
    if (needed > 0 && !region) return moving == 1 ? Failure(kOneNeedsRegion, needed) : Failure(kNeedsRegion, moving, needed);
    // A 16-bit pointer cannot name another bank, so the whole region must be in the table's. This
    // is checked for any region given, even when no string has to move.
    if (region && header.pointerBits == 16) {
        const uint32_t bank = header.pointerTable >> 16;
        const uint32_t first = mapping.addressOf(region->offset, header.pointerTable);
        const uint32_t last = mapping.addressOf(region->end() - 1, header.pointerTable);
        if (first >> 16 != bank || last >> 16 != bank || last - first != region->size - 1)
            return Failure(kRegionOutsideBank, unsigned(region->offset), unsigned(region->end() - 1), bank);
    }
    for (Placement& placement : placements) {
        if (placement.at) continue;
        std::optional<size_t> at = firstFree(*region, live, placement.bytes.size());
        if (!at) {
            size_t free = region->size;
            for (const DataStretch& used : live) free -= std::min(free, overlap(used, *region));
            return Failure(kRegionTooSmall, needed > free ? needed - free : placement.bytes.size(), needed);
        }
        // Added to `live` at once, so that the next string does not take the same stretch. Only
        // strings in `live` are kept clear of: other data in the region is not noticed.
        placement.at = *at;
        live.push_back({*at, placement.bytes.size()});
    }
    for (const Placement& placement : placements) {
        // A string placed through the region can land on its old offset, when the region covers it
        // and the bytes after it are free; its pointers are then already right.
        const bool moved = *placement.at != placement.from;
        plan.strings.push_back({*placement.at, placement.bytes, moved});
        if (!moved) continue;
        for (const size_t index : placement.pointers) {
            const uint32_t address = mapping.addressOf(*placement.at, pointers[index].target);
            plan.pointers.push_back({pointers[index].pointerAt, pointerBytes(address, header.pointerBits)});
        }
    }
    if (region) {
        // Strings that pointers share are one stretch each: the region's bytes in use counted once.
        std::sort(live.begin(), live.end(), [](const DataStretch& a, const DataStretch& b) { return a.offset < b.offset; });
        // `covered` is how far the region has been counted. In a region from 0x100, stretches
        // 0xF0-0x10F and 0x100-0x11F add 0x10 each: the second counts from 0x110 only.
        size_t covered = region->offset;
        for (const DataStretch& used : live) {
            const size_t from = std::max(used.offset, covered), to = std::min(used.end(), region->end());
            if (to > from) plan.regionUsed += to - from;
            covered = std::max(covered, std::min(used.end(), region->end()));
        }
    }
    return plan;
}
