// The patch writers on random source and target pairs: each patch, applied as the formats
// describe, gives the target, BPS also when the source is searched only in part.
#include <vector>

#include "../reference/patch_apply.h"
#include "patch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    // The first two bytes say where the source ends; the target is the source with the rest
    // laid over it from there, so that the pair shares most of its bytes as real edits do.
    const size_t split = std::min<size_t>(size - 2, data[0] | size_t{data[1]} << 8);
    const std::vector<uint8_t> source(data + 2, data + 2 + split);
    std::vector<uint8_t> target = source;
    const size_t offset = split == 0 ? 0 : data[0] % (split + 1);
    for (size_t i = 2 + split; i < size; ++i) {
        const size_t at = offset + (i - 2 - split);
        if (at < target.size()) target[at] = data[i];
        else target.push_back(data[i]);
    }
    const std::vector<uint8_t> bps = makeBpsPatch(source, target);
    const auto applied = reference::applyBps(source, bps);
    if (!applied || applied->target != target) __builtin_trap();
    // Searched only in the source's first half, as a run that knows what moved searches.
    const SourceStretch firstHalf[] = {{0, source.size() / 2}};
    const auto searched = reference::applyBps(source, makeBpsPatch(source, target, KnownSource{firstHalf, std::nullopt}));
    if (!searched || searched->target != target) __builtin_trap();
    const auto ips = makeIpsPatch(source, target);
    if (!ips || reference::applyIps(source, *ips) != target) __builtin_trap();
    return 0;
}
