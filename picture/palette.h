// The colours of a sheet: a grey ramp, or a palette file read by its content (paletteFormatNames):
// JASC-PAL text or a GIMP palette (with or without a UTF-8 BOM, LF or CR LF), a RIFF PAL, or
// else, for a file of an even size up to 512 bytes that is not a PNG, raw SNES words
// (little-endian 15-bit BGR: red in bits 0-4, green 5-9, blue 10-14, as emulators dump CGRAM).
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fixed_text.h"
#include "message.h"
#include "shared_messages.h"
#include "png_io.h"

// The palette files that -p reads, in the order the reader tries them; their names are what
// the help and the refusal of an unknown file list.
enum class PaletteFormat { jasc, gimp, riff, cgram };
inline constexpr Message<> kCgramDumpName = {"dump da CGRAM de até 512 bytes", "CGRAM dump of up to 512 bytes"};
constexpr std::array<std::string_view, 4> paletteFormatNames(Language language)
{
    return {"JASC-PAL", "GIMP", "RIFF PAL", kCgramDumpName.pattern(language)};
}

// "JASC-PAL, GIMP, RIFF PAL ou dump da CGRAM de até 512 bytes".
inline constexpr auto kPaletteFormatText =
    inEachLanguage([](Language language) consteval { return listedText(paletteFormatNames(language), kListLastSeparator.pattern(language)); });
inline constexpr Message<> kPaletteFormatList = kPaletteFormatText;

std::vector<Rgb> greyRamp(unsigned colours);

// Every colour of the file, in its order.
Result<std::vector<Rgb>> loadPalette(const std::filesystem::path& path);
// The same of a file's bytes: none when they are no palette of a format above (or hold none).
std::optional<std::vector<Rgb>> paletteFromBytes(std::span<const uint8_t> bytes);

// A colour as the console keeps it: each channel's top five bits.
using GameColour = std::array<uint8_t, 3>;
GameColour gameColourOf(const Rgb& colour);

// The colours as conversor writes them, each entry a distinct 24-bit colour, so that no image
// editor can merge two entries: an entry equal to an earlier one is told apart in the low three
// bits of its channels, which the console ignores, so its game colour stays; the first keeps its
// colour. Colours already distinct come back as they are.
std::vector<Rgb> distinctColours(std::span<const Rgb> colours);

// The text a PNG keeps of its colours ("rrggbb" each, blank-separated), and back; none when
// the text is not such a list.
std::string paletteText(std::span<const Rgb> colours);
std::optional<std::vector<Rgb>> parsePaletteText(std::string_view text);

// The palette files an image editor takes as swatches, by the name's extension: ".gpl" a GIMP
// palette named `name`, ".pal" JASC-PAL (CR LF, as Paint Shop Pro writes it); none for another
// extension. loadPalette reads either back as `colours`.
inline constexpr std::array<std::string_view, 2> kExportExtensions = {".gpl", ".pal"};
inline constexpr auto kExportExtensionText =
    inEachLanguage([](Language language) consteval { return listedText(kExportExtensions, kListLastSeparator.pattern(language)); });
inline constexpr Message<> kExportExtensionList = kExportExtensionText;
std::optional<std::string> exportedPalette(const std::filesystem::path& file, std::span<const Rgb> colours,
                                           std::string_view name);
// Whether the bytes are a palette of a kind -x writes (GIMP or JASC-PAL, with or without a BOM),
// and so a file that -x may write over.
bool isExportedKind(std::span<const uint8_t> bytes);
// Larger than any palette -x writes (256 colours as text): a larger file there is not one.
inline constexpr uintmax_t kMaxExportedPalette = 64 << 10;
