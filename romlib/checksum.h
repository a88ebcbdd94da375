// The internal header's checksum: the 16-bit sum of the ROM data, where an image whose size
// is not a power of two counts its tail repeated until it fills out the power of two below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The sum over the ROM data as given (copier header excluded, header fields as they stand).
uint16_t romChecksum(std::span<const uint8_t> romData);

// The CRC-32 of zip, PNG and BPS (polynomial 0xEDB88320, reflected, inverted before and after).
// Inputs from this size on are folded with carry-less multiplication where the processor has it
// (the tables do the rest), with the same result.
inline constexpr size_t kFoldedCrcMinimum = 128;
uint32_t crc32Of(std::span<const uint8_t> bytes);
