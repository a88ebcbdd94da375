#include "rom.h"

uint32_t loRomToPc(uint32_t address)
{
    return ((address & 0x7F0000) >> 1) + (address & 0x7FFF);
}

uint32_t pcToLoRom(uint32_t offset)
{
    return (((offset & 0x7F8000) << 1) + (offset & 0x7FFF) + 0x8000) | 0x800000;
}

uint32_t Rom::pcToHiRom(uint32_t offset) const
{
    return (offset & 0x3FFFFF) + 0xC00000;
}

void Rom::seek(uint32_t address, AddressMode mode)
{
    uint32_t offset = 0;
    if (mode & ADDR_PC) {
        offset = address;
    } else if (mode & ADDR_HIROM) {
        const uint32_t bankBase = address > 0xBFFFFF ? 0xC00000 : 0x800000;
        offset = ((address & 0xFF0000) - bankBase) | (address & 0xFFFF);
    } else if (mode & ADDR_LOROM) {
        offset = loRomToPc(address);
    }
    cursor = offset + headerBase();
}

uint32_t Rom::tell(AddressMode mode) const
{
    const uint32_t offset = cursor - headerBase();
    if (mode & ADDR_PC) return offset;
    if (mode & ADDR_HIROM) return (offset & 0x3FFFFF) | 0x800000;
    if (mode & ADDR_LOROM) return (((offset >> 15) + 0x80) << 16) | 0x8000 | (offset & 0x7FFF);
    return 0;
}
