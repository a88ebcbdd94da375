// The colours of a sheet: a grey ramp, or a palette file read by its content: raw SNES words
// (little-endian 15-bit BGR: red in bits 0-4, green 5-9, blue 10-14, as emulators dump CGRAM),
// JASC-PAL text, or a GIMP palette.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "message.h"
#include "png_io.h"

std::vector<Rgb> greyRamp(unsigned colours);

// Every colour of the file, in its order.
Result<std::vector<Rgb>> loadPalette(const std::filesystem::path& path);

// The text a PNG keeps of its colours ("rrggbb" each, blank-separated), and back; none when
// the text is not such a list.
std::string paletteText(std::span<const Rgb> colours);
std::optional<std::vector<Rgb>> parsePaletteText(std::string_view text);
