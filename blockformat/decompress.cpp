#include "decompress.h"

#include <algorithm>
#include <cstddef>

#include "block_format.h"
#include "rom.h"

namespace {

// A reference's bytes into output[from, from + length), those past the output's end dropped:
// zeros where the distance reaches before the output's start (or is 0), else the bytes
// `distance` back, which may be among those being copied. Copied a chunk at a time, each
// chunk no longer than what lies between source and target, so that the chunks never overlap
// and the repeated pattern of a short distance doubles with each one.
void copyReference(std::span<uint8_t> output, size_t from, uint32_t length, uint32_t distance)
{
    // Mostly the reference lies inside the output, its source among the bytes produced and not
    // among those it copies: one copy.
    if (from >= distance && distance >= length && from + length <= output.size()) {
        std::copy_n(output.begin() + static_cast<std::ptrdiff_t>(from - distance), length,
                    output.begin() + static_cast<std::ptrdiff_t>(from));
        return;
    }
    if (from >= output.size()) return;
    const size_t stop = std::min(from + length, output.size());
    size_t target = from;
    const size_t zerosEnd = distance == 0 ? stop : std::clamp<size_t>(distance, target, stop);
    std::fill(output.begin() + static_cast<std::ptrdiff_t>(target), output.begin() + static_cast<std::ptrdiff_t>(zerosEnd), 0);
    target = zerosEnd;
    if (target >= stop) return;
    const size_t source = target - distance;
    while (target < stop) {
        const size_t chunk = std::min(target - source, stop - target);
        std::copy_n(output.begin() + static_cast<std::ptrdiff_t>(source), chunk, output.begin() + static_cast<std::ptrdiff_t>(target));
        target += chunk;
    }
}

}  // namespace

DecodeResult decodeBlock(std::span<const uint8_t> block, uint32_t declaredSize, std::span<uint8_t> output)
{
    // Counted in locals: the output's bytes may alias anything, a result's fields included.
    uint32_t produced = 0;
    uint32_t consumed = 0;
    auto ended = [&](bool truncated) { return DecodeResult{produced, consumed, truncated}; };

    for (;;) {
        if (consumed >= block.size()) return ended(true);
        uint8_t control = block[consumed++];
        // Eight literals that the block holds and the declared size does not cut short: at once.
        if (control == 0 && block.size() - consumed >= kTokensPerGroup && uint64_t{produced} + kTokensPerGroup <= declaredSize) {
            if (produced < output.size())
                std::copy_n(block.begin() + consumed, std::min<size_t>(kTokensPerGroup, output.size() - produced),
                            output.begin() + produced);
            produced += kTokensPerGroup;
            consumed += kTokensPerGroup;
            if (produced >= declaredSize) return ended(false);
            continue;
        }
        for (unsigned flag = 0; flag < kTokensPerGroup; ++flag, control = static_cast<uint8_t>(control << 1)) {
            if ((control & 0x80) == 0) {
                if (consumed >= block.size()) return ended(true);
                if (produced < output.size()) output[produced] = block[consumed];
                ++produced;
                ++consumed;
            } else {
                if (block.size() - consumed < 2) return ended(true);
                const uint8_t b0 = block[consumed];
                const uint8_t b1 = block[consumed + 1];
                consumed += 2;
                const uint32_t length = referenceLength(b0);
                copyReference(output, produced, length, referenceDistance(b0, b1));
                produced += length;
            }
            if (produced >= declaredSize) return ended(false);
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
