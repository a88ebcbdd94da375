// The colours of a sheet: a grey ramp, or a palette file read by its content: JASC-PAL text or
// a GIMP palette (with or without a UTF-8 BOM, LF or CR LF), a RIFF PAL, or else, for a file of
// an even size up to 512 bytes that is not a PNG, raw SNES words (little-endian 15-bit BGR: red
// in bits 0-4, green 5-9, blue 10-14, as emulators dump CGRAM).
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
