/*
 * Compares two byte buffers eight bytes at a time and, on top of that, lists the half-open
 * stretches where the target differs from the source.
 */
#include "patch_bytes.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace patching {

size_t equalPrefix(const uint8_t* a, const uint8_t* b, size_t n)
{
    size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= n; i += 8) {
            uint64_t x, y;
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, b + i, 8);
            // On a little-endian machine the lowest set bit of the XOR lies in the first differing
            // byte: 16 to 23 trailing zeros give 2.
            if (x != y) return i + static_cast<size_t>(std::countr_zero(x ^ y)) / 8;
        }
    }
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

std::vector<std::pair<size_t, size_t>> changedRuns(std::span<const uint8_t> source, std::span<const uint8_t> target)
{
    std::vector<std::pair<size_t, size_t>> runs;
    const size_t common = std::min(source.size(), target.size());
    size_t at = 0;
    while (at < common) {
        at += equalPrefix(target.data() + at, source.data() + at, common - at);
        if (at == common) break;
        size_t end = at;
        while (end < common && target[end] != source[end]) ++end;
        runs.emplace_back(at, end);
        at = end;
    }
    // Target bytes past the source's end count as changed, joined to a run that touches them so
    // that runs never abut: sizes 4 and 6 with byte 3 differing give {3, 6}. A shorter target adds
    // no run.
    if (target.size() > common) {
        if (!runs.empty() && runs.back().second == common) runs.back().second = target.size();
        else runs.emplace_back(common, target.size());
    }
    return runs;
}

}  // namespace patching
