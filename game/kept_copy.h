// The copy of the clean ROM that compressor keeps beside an image before it first writes over
// it: "<name>.original<ext>", then "<name>.original-2<ext>" and on. Found again by that name when
// no record says where it is.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

// Names tried for a copy before giving up: far more than any folder holds.
inline constexpr int kMostCopyNames = 1000;

// The n-th name of a copy of `image` (from 1).
std::filesystem::path keptCopyName(const std::filesystem::path& image, int n);

struct KeptCopy {
    std::filesystem::path path;
    std::vector<uint8_t> bytes;
};

// Every copy's name beside `image` that is a regular file and not `image` itself by any name.
std::vector<std::filesystem::path> keptCopiesBeside(const std::filesystem::path& image);

// The newest copy beside `image` (by its time of change) that is a regular file holding this
// game's image and is not `image` itself by any name; none when there is none.
std::optional<KeptCopy> newestKeptCopy(const std::filesystem::path& image);
