/*
 * Expands a block of literal bytes and back references, where the bits of a control byte, highest
 * first, tell which kind each token is. decompressBlock runs decodeBlock from the ROM's cursor,
 * then moves the cursor past the bytes consumed, even when the block was truncated.
 */
#include "decompress.h"

#include "block_format.h"
#include "rom.h"

DecodeResult decodeBlock(std::span<const uint8_t> block, uint32_t declaredSize, std::span<uint8_t> output)
{
    DecodeResult result;
    uint32_t& produced = result.producedLength;
    uint32_t& consumed = result.blockLength;
    auto put = [&](uint32_t position, uint8_t value) {
        // Bytes beyond the output are dropped but still counted, so producedLength can exceed the
        // buffer's size.
        if (position < output.size()) output[position] = value;
    };
    auto producedAt = [&](uint32_t position) -> uint8_t {
        return position < output.size() ? output[position] : 0;
    };

    for (;;) {
        if (consumed >= block.size()) {
            result.truncated = true;
            return result;
        }
        uint8_t control = block[consumed++];
        for (unsigned flag = 0; flag < kTokensPerGroup; ++flag, control = static_cast<uint8_t>(control << 1)) {
            if ((control & 0x80) == 0) {
                if (consumed >= block.size()) {
                    result.truncated = true;
                    return result;
                }
                put(produced++, block[consumed++]);
            } else {
                // The subtraction cannot wrap, because consumed never passes the block's size.
                if (block.size() - consumed < 2) {
                    result.truncated = true;
                    return result;
                }
                const uint8_t b0 = block[consumed];
                const uint8_t b1 = block[consumed + 1];
                consumed += 2;
                const uint32_t length = referenceLength(b0);
                const uint32_t distance = referenceDistance(b0, b1);
                // Copies byte by byte because source and target may overlap: distance 1 with
                // length 4 repeats the last byte four times.
                for (uint32_t j = 0; j < length; ++j) {
                    const uint32_t target = produced + j;
                    const bool valid = distance != 0 && distance <= target;
                    put(target, valid ? producedAt(target - distance) : 0);
                }
                produced += length;
            }
            // Checked only after a whole token, so a reference may overshoot: 8 bytes produced
            // plus a length of 5 gives 13 for a declared 10.
            if (produced >= declaredSize) return result;
        }
    }
}

DecodeResult decompressBlock(Rom& rom, uint16_t declaredSize, std::span<uint8_t> output)
{
    const auto rest = std::span<const uint8_t>(rom.image).last(rom.bytesLeft());
    const DecodeResult result = decodeBlock(rest, declaredSize, output);
    rom.cursor += result.blockLength;
    return result;
}
