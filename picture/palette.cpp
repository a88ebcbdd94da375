/*
 * Reads a palette by what its bytes hold, writes two text formats, and adjusts or encodes lists of
 * colours. loadPalette fetches the file and hands its bytes to paletteFromBytes, which walks
 * kReaders and lets the first entry that recognises the content decide the result. isExportedKind
 * asks the same recognisers without reading the colours. The entries of kReaders are picked by
 * PaletteFormat values, so table and enum must keep one order.
 */
#include "palette.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <system_error>

#include "file_io.h"
#include "layout.h"
#include "picture_messages.h"
#include "text_lines.h"

using namespace picture_messages;

namespace {

// Far larger than any palette: 256 colours are a few kilobytes in every format.
constexpr uintmax_t kMaxPaletteFile = 1 << 20;
constexpr size_t kMaxColours = 65536;
constexpr std::string_view kBlanks = " \t";
constexpr size_t kCgramBytes = 512;
// The hex escape ends at P, which is no hex digit, so this is the byte 0x89 and three letters.
constexpr std::string_view kPngSignature = "\x89PNG";

std::string_view trim(std::string_view text)
{
    return trimmed(text, kBlanks);
}

// "r g b" at the start of a line, each 0-255, separated by blanks; what follows (a GIMP colour
// name) does not matter.
bool parseRgb(std::string_view line, Rgb& colour)
{
    for (size_t channel = 0; channel < 3; ++channel) {
        line = trim(line);
        unsigned value = 256;
        const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
        // The number must end at a blank or the line's end, so 12a and 1,2,3 are refused.
        // from_chars into an unsigned takes no minus sign.
        if (error != std::errc{} || value > 255 || (end != line.data() + line.size() && *end != ' ' && *end != '\t'))
            return false;
        colour[channel] = static_cast<uint8_t>(value);
        line.remove_prefix(static_cast<size_t>(end - line.data()));
    }
    return true;
}

// JASC-PAL: "JASC-PAL", "0100", the count, then that many "r g b" lines.
std::optional<std::vector<Rgb>> parseJasc(TextLines lines)
{
    std::string_view line;
    // The caller has already taken the signature line, so reading starts at the second.
    if (!lines.next(line) || trim(line) != "0100" || !lines.next(line)) return std::nullopt;
    size_t count = 0;
    const std::string_view digits = trim(line);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    // The count is bounded before the vector is allocated from it.
    if (error != std::errc{} || end != digits.data() + digits.size() || count == 0 || count > kMaxColours) return std::nullopt;
    std::vector<Rgb> colours(count);
    // Too few lines refuse the file; lines after the counted ones are not read.
    for (Rgb& colour : colours)
        if (!lines.next(line) || !parseRgb(line, colour)) return std::nullopt;
    return colours;
}

// GIMP: "GIMP Palette", then "Name:" and "Columns:" lines, "#" comments and blank lines
// anywhere, and "r g b [name]" lines.
std::optional<std::vector<Rgb>> parseGimp(TextLines lines)
{
    std::vector<Rgb> colours;
    std::string_view line;
    while (lines.next(line)) {
        const std::string_view text = trim(line);
        if (text.empty() || text.front() == '#' || text.starts_with("Name:") || text.starts_with("Columns:")) continue;
        Rgb colour{};
        // A line that is neither skipped above nor a colour refuses the whole file, as does a
        // colour beyond kMaxColours.
        if (!parseRgb(text, colour) || colours.size() == kMaxColours) return std::nullopt;
        colours.push_back(colour);
    }
    if (colours.empty()) return std::nullopt;
    return colours;
}

// RIFF PAL: "RIFF", its length, "PAL ", then chunks of an id and a length (padded to even);
// the "data" chunk holds a version word, the count and that many entries of red, green, blue
// and a flags byte.
std::optional<std::vector<Rgb>> parseRiff(std::span<const uint8_t> bytes)
{
    constexpr size_t kChunkHead = 8;
    auto load32 = [&](size_t at) { return load16(bytes, at) | uint32_t{load16(bytes, at + 2)} << 16; };
    // Starts past the 12 bytes of the file's head, which the recogniser has checked are there. The
    // length in that head is not used.
    for (size_t at = 12; at + kChunkHead <= bytes.size();) {
        const std::string_view id(reinterpret_cast<const char*>(bytes.data() + at), 4);
        const uint32_t length = load32(at + 4);
        const size_t data = at + kChunkHead;
        // The loop condition keeps data within the bytes, so this subtraction cannot wrap.
        if (length > bytes.size() - data) return std::nullopt;
        if (id == "data") {
            if (length < 4) return std::nullopt;
            const size_t count = load16(bytes, data + 2);
            // The entries start after the 4 bytes of version and count: 256 colours need 4 + 4 *
            // 256 = 1028 bytes. A longer chunk is accepted and its rest ignored.
            if (count == 0 || 4 + 4 * count > length) return std::nullopt;
            std::vector<Rgb> colours(count);
            for (size_t i = 0; i < count; ++i)
                colours[i] = {bytes[data + 4 + 4 * i], bytes[data + 5 + 4 * i], bytes[data + 6 + 4 * i]};
            return colours;
        }
        // A chunk of 5 bytes at 20 puts the next head at 26, its odd length rounded up.
        at = data + length + (length & 1);
    }
    return std::nullopt;
}

std::vector<Rgb> parseSnesWords(std::span<const uint8_t> bytes)
{
    // Five bits widen to eight by repeating their top bits, so 31 becomes 255.
    auto widen = [](unsigned five) { return static_cast<uint8_t>(five << 3 | five >> 2); };
    std::vector<Rgb> colours(bytes.size() / 2);
    for (size_t i = 0; i < colours.size(); ++i) {
        const uint32_t word = load16(bytes, 2 * i);
        // Red is lowest: 0x001F becomes 255, 0, 0. A channel of 16 widens to 128 | 4 = 132, and
        // gameColourOf takes that back to 16.
        colours[i] = {widen(word & 0x1F), widen(word >> 5 & 0x1F), widen(word >> 10 & 0x1F)};
    }
    return colours;
}

}  // namespace

std::vector<Rgb> greyRamp(unsigned colours)
{
    std::vector<Rgb> ramp(colours);
    for (unsigned i = 0; i < colours; ++i) {
        // Four colours give 0, 85, 170 and 255. A ramp of one is black, which also keeps the
        // divisor from being zero.
        const auto level = static_cast<uint8_t>(colours > 1 ? i * 255 / (colours - 1) : 0);
        ramp[i] = {level, level, level};
    }
    return ramp;
}

namespace {

// Whether a file's content is in a format, and its colours when it is.
struct FormatReader {
    bool (*recognises)(std::span<const uint8_t> bytes, std::string_view firstLine);
    std::optional<std::vector<Rgb>> (*read)(std::span<const uint8_t> bytes, TextLines lines);
};

// Tried in the order of kPaletteFormatNames, the first that recognises the file reading it.
constexpr std::array<FormatReader, paletteFormatNames(Language::portuguese).size()> kReaders = {{
    {[](std::span<const uint8_t>, std::string_view first) { return trim(first) == "JASC-PAL"; },
     [](std::span<const uint8_t>, TextLines lines) { return parseJasc(lines); }},
    {[](std::span<const uint8_t>, std::string_view first) { return trim(first) == "GIMP Palette"; },
     [](std::span<const uint8_t>, TextLines lines) { return parseGimp(lines); }},
    {[](std::span<const uint8_t> bytes, std::string_view) {
         const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
         // The size is tested before substr, which throws when its start lies past the end.
         return text.starts_with("RIFF") && text.size() >= 12 && text.substr(8, 4) == "PAL ";
     },
     [](std::span<const uint8_t> bytes, TextLines) { return parseRiff(bytes); }},
    // Raw words only for what a CGRAM dump can be: an even size up to the 512 bytes of 256 colours.
    {[](std::span<const uint8_t> bytes, std::string_view) {
         const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
         // Apart from the size and the PNG signature this takes any content, so it must stay the
         // last entry or it would claim short files of the other formats.
         return !bytes.empty() && bytes.size() % 2 == 0 && bytes.size() <= kCgramBytes && !text.starts_with(kPngSignature);
     },
     [](std::span<const uint8_t> bytes, TextLines) { return std::optional(parseSnesWords(bytes)); }},
}};
// Holds cgram to the last entry; the order of the others is not checked and is kept by hand.
static_assert(static_cast<size_t>(PaletteFormat::cgram) + 1 == kReaders.size());

}  // namespace

std::optional<std::vector<Rgb>> paletteFromBytes(std::span<const uint8_t> content)
{
    // A text format's BOM; a CGRAM dump is read whole, as its bytes are all colour.
    const bool bom = content.size() >= 3 && content[0] == 0xEF && content[1] == 0xBB && content[2] == 0xBF;
    const std::span<const uint8_t> text = bom ? content.subspan(3) : content;
    TextLines lines(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    std::string_view first;
    lines.next(first);
    for (size_t format = 0; format < kReaders.size(); ++format) {
        const bool raw = format == static_cast<size_t>(PaletteFormat::cgram);
        if (!kReaders[format].recognises(raw ? content : text, first)) continue;
        std::optional<std::vector<Rgb>> parsed = kReaders[format].read(raw ? content : text, lines);
        if (parsed && !parsed->empty()) return parsed;
        // No second try after a reader fails: a damaged JASC file of an even size up to 512 bytes
        // would otherwise come back as CGRAM colours.
        break;
    }
    return std::nullopt;
}

bool isExportedKind(std::span<const uint8_t> content)
{
    const bool bom = content.size() >= 3 && content[0] == 0xEF && content[1] == 0xBB && content[2] == 0xBF;
    const std::span<const uint8_t> text = bom ? content.subspan(3) : content;
    TextLines lines(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    std::string_view first;
    lines.next(first);
    // Judges by the first line alone, so a GIMP or JASC file with broken colour lines still
    // counts.
    for (const PaletteFormat format : {PaletteFormat::jasc, PaletteFormat::gimp})
        if (kReaders[static_cast<size_t>(format)].recognises(text, first)) return true;
    return false;
}

Result<std::vector<Rgb>> loadPalette(const std::filesystem::path& path)
{
    std::vector<uint8_t> bytes;
    std::error_code error;
    // This overload reports errors through its argument instead of throwing, so a path that cannot
    // be examined is also reported as not found.
    if (!std::filesystem::exists(path, error)) return Failure(kPaletteNotFound, utf8FromPath(path));
    if (!readWholeFile(path, bytes, kMaxPaletteFile)) return Failure(kPaletteUnreadable, utf8FromPath(path));
    std::optional<std::vector<Rgb>> colours = paletteFromBytes(bytes);
    if (!colours) return Failure(kPaletteUnknown, utf8FromPath(path), kPaletteFormatList.format());
    return std::move(*colours);
}

GameColour gameColourOf(const Rgb& colour)
{
    return {static_cast<uint8_t>(colour[0] >> 3), static_cast<uint8_t>(colour[1] >> 3), static_cast<uint8_t>(colour[2] >> 3)};
}

std::vector<Rgb> distinctColours(std::span<const Rgb> colours)
{
    constexpr unsigned kLowBits = 7;
    std::vector<Rgb> distinct;
    distinct.reserve(colours.size());
    auto taken = [&](const Rgb& colour) { return std::find(distinct.begin(), distinct.end(), colour) != distinct.end(); };
    // Each variant starts from colour, not from the last try, and changes low bits alone, so the
    // top five stay. Three blacks become 0 0 0, 1 0 0 and 2 0 0. A colour equal to an earlier
    // variant is itself altered: after two blacks, 1 0 0 becomes 3 0 0.
    for (const Rgb& colour : colours) {
        Rgb told = colour;
        // 511 variants besides the colour itself, and at most 255 earlier entries: one is free.
        for (unsigned variant = 1; taken(told) && variant < 512; ++variant)
            for (size_t channel = 0; channel < 3; ++channel)
                told[channel] = static_cast<uint8_t>(colour[channel] ^ (variant >> (3 * channel) & kLowBits));
        distinct.push_back(told);
    }
    return distinct;
}

std::optional<std::string> exportedPalette(const std::filesystem::path& file, std::span<const Rgb> colours,
                                           std::string_view name)
{
    const std::string extension = lowerExtension(file);
    char line[64];
    std::string text;
    if (extension == kExportExtensions[0]) {
        // The name goes in as it is and must hold no line break, or parseGimp would meet its rest
        // as a line of its own.
        text = "GIMP Palette\nName: " + std::string(name) + "\nColumns: 16\n#\n";
        for (size_t i = 0; i < colours.size(); ++i) {
            // At most 41 characters, with a 20-digit index, so the buffer holds it. parseRgb stops
            // after the third number, so the text after the tab does not matter on reading back.
            std::snprintf(line, sizeof line, "%3u %3u %3u\tentrada %zu\n", unsigned{colours[i][0]}, unsigned{colours[i][1]},
                          unsigned{colours[i][2]}, i);
            text += line;
        }
        return text;
    }
    if (extension == kExportExtensions[1]) {
        // The count must precede the colours, as parseJasc reads exactly that many. An empty list
        // writes 0, which it refuses.
        text = "JASC-PAL\r\n0100\r\n" + std::to_string(colours.size()) + "\r\n";
        for (const Rgb& colour : colours) {
            std::snprintf(line, sizeof line, "%u %u %u\r\n", unsigned{colour[0]}, unsigned{colour[1]}, unsigned{colour[2]});
            text += line;
        }
        return text;
    }
    return std::nullopt;
}

std::string paletteText(std::span<const Rgb> colours)
{
    std::string text;
    char colour[8];
    for (const Rgb& rgb : colours) {
        std::snprintf(colour, sizeof colour, "%02x%02x%02x", unsigned{rgb[0]}, unsigned{rgb[1]}, unsigned{rgb[2]});
        if (!text.empty()) text += ' ';
        text += colour;
    }
    return text;
}

std::optional<std::vector<Rgb>> parsePaletteText(std::string_view text)
{
    std::vector<Rgb> colours;
    while (!(text = trim(text)).empty()) {
        // A 257th colour refuses the text; paletteText itself sets no such limit.
        if (text.size() < 6 || colours.size() == 256) return std::nullopt;
        Rgb colour{};
        for (size_t channel = 0; channel < 3; ++channel) {
            // Both characters must be hex digits: for an f and a blank, from_chars stops after one
            // and the end check refuses it.
            const auto [end, error] = std::from_chars(text.data() + 2 * channel, text.data() + 2 * channel + 2, colour[channel], 16);
            if (error != std::errc{} || end != text.data() + 2 * channel + 2) return std::nullopt;
        }
        // A colour is followed by a space or the end, so seven digits in a row are refused.
        if (text.size() > 6 && text[6] != ' ') return std::nullopt;
        colours.push_back(colour);
        text.remove_prefix(6);
    }
    if (colours.empty()) return std::nullopt;
    return colours;
}
