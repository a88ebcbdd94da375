// The patches ROM hackers distribute, made from the image as read and the image as written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// BPS: "BPS1", the sizes, no metadata, actions, and the CRC-32s of source, target and patch.
// Each stretch of the target is taken from where it costs least: the source's bytes in place
// (SourceRead), a copy from anywhere in the source (SourceCopy: a block that moved) or from the
// target written so far (TargetCopy: a repeat), or the bytes themselves (TargetRead).
std::vector<uint8_t> makeBpsPatch(std::span<const uint8_t> source, std::span<const uint8_t> target);

// A stretch of the source, [start, end), that may hold bytes the target has elsewhere.
struct SourceStretch {
    size_t start = 0;
    size_t end = 0;
};

// What a run knows of the source: the stretches that may hold bytes the target has elsewhere
// (the blocks as the source holds them), and its CRC-32 when it has taken it already.
struct KnownSource {
    std::span<const SourceStretch> searched;
    std::optional<uint32_t> crc;
};

// The same patch where the run knows what moved: copies are looked for only in the stretches
// `searched` of the source and in what the target changes, so that the work follows the edit and
// not the image. The source's bytes in place are still taken wherever they are the target's.
std::vector<uint8_t> makeBpsPatch(std::span<const uint8_t> source, std::span<const uint8_t> target, const KnownSource& known);

// What an IPS record's 3-byte offset reaches: 16 MiB.
inline constexpr size_t kIpsReach = size_t{1} << 24;

// IPS: "PATCH", records of the changed stretches (runs of one byte as RLE records), "EOF":
// the fewest bytes of records that write every change. None when a changed byte lies past the
// 16 MiB that its 3-byte offsets reach, or the target is shorter than the source (IPS cannot
// shrink a file).
std::optional<std::vector<uint8_t>> makeIpsPatch(std::span<const uint8_t> source, std::span<const uint8_t> target);
