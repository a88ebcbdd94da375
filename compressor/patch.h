// The patches ROM hackers distribute, made from the image as read and the image as written.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// BPS: "BPS1", the sizes, no metadata, actions, and the CRC-32s of source, target and patch.
// Each stretch of the target is taken from where it costs least: the source's bytes in place
// (SourceRead), a copy from anywhere in the source (SourceCopy: a block that moved) or from the
// target written so far (TargetCopy: a repeat), or the bytes themselves (TargetRead).
std::vector<uint8_t> makeBpsPatch(std::span<const uint8_t> source, std::span<const uint8_t> target);

// IPS: "PATCH", records of the changed stretches (runs of one byte as RLE records), "EOF".
// None when a changed byte lies past the 16 MiB that its 3-byte offsets reach, or the target
// is shorter than the source (IPS cannot shrink a file).
std::optional<std::vector<uint8_t>> makeIpsPatch(std::span<const uint8_t> source, std::span<const uint8_t> target);
