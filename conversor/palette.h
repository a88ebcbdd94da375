// The colours of a sheet: a grey ramp, or a SNES palette file (little-endian 15-bit words,
// red in bits 0-4, green in 5-9, blue in 10-14, as emulators and editors dump them).
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "png_io.h"

std::vector<Rgb> greyRamp(unsigned colours);

// The first `colours` colours of the file; none when it cannot be read or holds fewer.
std::optional<std::vector<Rgb>> loadSnesPalette(const std::filesystem::path& path, unsigned colours);
