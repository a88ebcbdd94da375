// Facts of the SNES image layout that the library, the programs, the tools and the tests
// share: the copier header, the bus's banks, the internal header's place and fields,
// little-endian values. The conversions between bus addresses and ROM-data offsets that use
// them are rom.h's.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>

// A file whose size is not a multiple of this carries a copier header of kCopierHeaderSize.
inline constexpr uint32_t kRomSizeUnit = 0x8000;
inline constexpr uint32_t kCopierHeaderSize = 512;

constexpr bool hasCopierHeaderForSize(uintmax_t fileSize)
{
    return (fileSize & (kRomSizeUnit - 1)) != 0;
}
// The bytes in front of the ROM data: the copier header's, when there is one.
constexpr uint32_t copierHeaderBytes(bool hasCopierHeader)
{
    return hasCopierHeader ? kCopierHeaderSize : 0;
}
// The file position of ROM-data offset 0 in a file of this size.
constexpr uint32_t romDataStart(uintmax_t fileSize)
{
    return copierHeaderBytes(hasCopierHeaderForSize(fileSize));
}
// The ROM data of a whole file's bytes: what follows the copier header.
inline std::span<const uint8_t> romData(std::span<const uint8_t> image)
{
    return image.subspan(romDataStart(image.size()));
}

// The SNES bus. LoROM maps 32 KiB of ROM data into the upper half of each bank, HiROM a whole
// 64 KiB bank; bank bit 23 picks the fast banks (0x80-0xFF), which mirror the slow ones.
inline constexpr uint32_t kLoRomBankBytes = 0x8000;
inline constexpr uint32_t kBankBit = 0x800000;
// The most ROM data a cartridge image of this kind holds: 8 MiB.
inline constexpr uint32_t kMaxRomDataSize = 0x800000;
inline constexpr uint32_t kBankBits = 0xFF0000;
inline constexpr uint32_t kHiRomFullBanks = 0xC00000;  // banks 0xC0-0xFF, each byte of a bank mapped
inline constexpr uint32_t kHiRomOffsetBits = 0x3FFFFF;
// What LoROM pointers reach: 128 banks of 32 KiB, the first 4 MiB of ROM data. The last 64 KiB
// of it are banks 0x7E-0x7F, which the slow half of the bus maps to the console's work RAM: a
// block the game is to read stays below kLoRomBlockReach.
inline constexpr uint64_t kLoRomReach = 0x400000;
inline constexpr uint64_t kLoRomBlockReach = 0x3F0000;

// The 32-byte internal header, at one of two ROM-data offsets, and its fields from its first byte.
inline constexpr uint32_t kLoRomHeaderOffset = 0x7FC0;
inline constexpr uint32_t kHiRomHeaderOffset = 0xFFC0;
inline constexpr size_t kInternalHeaderSize = 32;
inline constexpr size_t kTitleLength = 21;
inline constexpr size_t kMapModeField = 0x15;
inline constexpr size_t kRomSizeField = 0x17;  // the ROM data holds 1 KiB << this byte
inline constexpr size_t kVersionField = 0x1B;
inline constexpr size_t kComplementField = 0x1C;
inline constexpr size_t kChecksumField = 0x1E;

// Little-endian 16- and 24-bit values at `at`; the bytes must lie inside `bytes`.
inline uint32_t load16(std::span<const uint8_t> bytes, size_t at)
{
    assert(at + 2 <= bytes.size());
    return bytes[at] | uint32_t{bytes[at + 1]} << 8;
}
inline uint32_t load24(std::span<const uint8_t> bytes, size_t at)
{
    assert(at + 3 <= bytes.size());
    return load16(bytes, at) | uint32_t{bytes[at + 2]} << 16;
}
inline void store16(std::span<uint8_t> bytes, size_t at, uint32_t value)
{
    assert(at + 2 <= bytes.size());
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}
inline void store24(std::span<uint8_t> bytes, size_t at, uint32_t value)
{
    assert(at + 3 <= bytes.size());
    store16(bytes, at, value);
    bytes[at + 2] = static_cast<uint8_t>(value >> 16);
}
