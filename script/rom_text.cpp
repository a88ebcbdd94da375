/*
 * Translates between bus addresses and offsets in the ROM data, and reads a pointer table through
 * that translation. mappingOf chooses between LoROM and HiROM by the internal header; readPointers
 * then uses offsetOf both for a pointer's own bytes and for the string it leads to. addressOf goes
 * the other way, for pointers that must follow a string to a new offset.
 */
#include "rom_text.h"

#include "layout.h"
#include "rom.h"
#include "script_messages.h"

using namespace script_messages;

namespace {

constexpr uint32_t kHiRomMapModeBit = 0x01;  // map modes 0x21 and 0x31

}  // namespace

std::optional<size_t> BusMapping::offsetOf(uint32_t address) const
{
    const uint32_t bank = address >> 16 & 0xFF, inBank = address & 0xFFFF;
    // Banks 0x7E-0x7F are work RAM in both mappings.
    if (bank == 0x7E || bank == 0x7F || address > 0xFFFFFF) return std::nullopt;
    size_t offset = 0;
    if (hiRom) {
        // Banks with bit 0x40 are ROM throughout, the others only in their upper half: 0x9A8000 is
        // at (0x9A & 0x3F) << 16 | 0x8000 = 0x1A8000.
        if ((bank & 0x40) != 0) offset = address & kHiRomOffsetBits;
        else if (inBank >= 0x8000) offset = (size_t{bank} & 0x3F) << 16 | inBank;
        else return std::nullopt;
    } else {
        if (inBank < 0x8000) return std::nullopt;
        offset = loRomToPc(address);
    }
    if (offset >= romSize) return std::nullopt;
    return offset;
}

uint32_t BusMapping::addressOf(size_t offset, uint32_t like) const
{
    if (hiRom) return static_cast<uint32_t>(offset | ((like >> 16 & 0xFF) >= 0xC0 ? kHiRomFullBanks : 0x400000));
    return (pcToLoRom(static_cast<uint32_t>(offset)) & ~kBankBit) | (like & kBankBit);
}

BusMapping mappingOf(std::span<const uint8_t> data, bool hasCopierHeader, std::span<const uint8_t> image)
{
    BusMapping mapping;
    mapping.romSize = data.size();
    // With no readable header the mapping stays LoROM, the default.
    if (const std::optional<InternalHeader> header = readInternalHeader(image, hasCopierHeader))
        mapping.hiRom = (header->mapMode & kHiRomMapModeBit) != 0;
    return mapping;
}

Result<std::vector<PointedString>> readPointers(std::span<const uint8_t> data, const BusMapping& mapping, const ScriptHeader& header)
{
    std::vector<PointedString> pointers;
    const uint32_t step = header.pointerBits / 8;
    for (size_t i = 0; i < header.pointerCount; ++i) {
        PointedString string;
        string.pointer = static_cast<uint32_t>(header.pointerTable + i * step);
        const std::optional<size_t> at = mapping.offsetOf(string.pointer);
        // Each byte of the pointer in the ROM (a pointer across a bank's end is in two places).
        const std::optional<size_t> last = mapping.offsetOf(string.pointer + step - 1);
        if (!at || !last || *last != *at + step - 1) return Failure(kTableOutside, string.pointer);
        string.pointerAt = *at;
        uint32_t value = data[*at] | uint32_t{data[*at + 1]} << 8;
        if (step == 3) value |= uint32_t{data[*at + 2]} << 16;
        // A 16-bit value takes the bank of the pointer itself, not of the table's start: 0x9234
        // read at 0x9A8010 leads to 0x9A9234.
        string.target = step == 3 ? value : (string.pointer & 0xFF0000) | value;
        const std::optional<size_t> target = mapping.offsetOf(string.target);
        if (!target) return Failure(kPointerOutside, string.pointer, string.target);
        string.at = *target;
        pointers.push_back(string);
    }
    return pointers;
}
