#include "layout.h"
#include "rom.h"

// Bank bit 23 and address bit 15 do not count: 0x86FA01, 0x06FA01 and 0x867A01 are one offset.
uint32_t loRomToPc(uint32_t address)
{
    return ((address & kBankBits & ~kBankBit) >> 1) + (address & (kLoRomBankBytes - 1));
}

// In the fast banks, each 32 KiB in the upper half of a bank.
uint32_t pcToLoRom(uint32_t offset)
{
    return (((offset & 0x7F8000) << 1) + (offset & (kLoRomBankBytes - 1)) + kLoRomBankBytes) | kBankBit;
}

uint32_t Rom::pcToHiRom(uint32_t offset) const
{
    return (offset & kHiRomOffsetBits) | kHiRomFullBanks;
}

void Rom::seek(uint32_t address, AddressMode mode)
{
    uint32_t offset = 0;
    if (mode & ADDR_PC) {
        offset = address;
    } else if (mode & ADDR_HIROM) {
        // Banks 0x80-0xBF and 0xC0-0xFF give the same offsets.
        const uint32_t bankBase = address >= kHiRomFullBanks ? kHiRomFullBanks : kBankBit;
        offset = ((address & kBankBits) - bankBase) | (address & 0xFFFF);
    } else if (mode & ADDR_LOROM) {
        offset = loRomToPc(address);
    }
    cursor = offset + headerBase();
}

// Reported in banks 0x80-0xBF for HiROM, and for LoROM counting banks on past 0xFF: for offsets
// of 4 MiB and over, unlike pcToLoRom, which wraps.
uint32_t Rom::tell(AddressMode mode) const
{
    const uint32_t offset = cursor - headerBase();
    if (mode & ADDR_PC) return offset;
    if (mode & ADDR_HIROM) return (offset & kHiRomOffsetBits) | kBankBit;
    if (mode & ADDR_LOROM)
        return (((offset >> 15) + 0x80) << 16) | kLoRomBankBytes | (offset & (kLoRomBankBytes - 1));
    return 0;
}
