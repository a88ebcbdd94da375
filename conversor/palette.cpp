#include "palette.h"

#include <charconv>
#include <cstdio>
#include <system_error>

#include "file_io.h"
#include "layout.h"
#include "messages.h"
#include "text_lines.h"

using namespace conversor_messages;

namespace {

// Far larger than any palette: 256 colours are a few kilobytes in every format.
constexpr uintmax_t kMaxPaletteFile = 1 << 20;
// Checked before parseJasc allocates, so a huge count in a tiny file cannot demand a huge vector.
constexpr size_t kMaxColours = 65536;
constexpr std::string_view kBlanks = " \t";
constexpr size_t kCgramBytes = 512;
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
        // The number must end at a blank or at the end of the line, so "12.5" and "255abc" are
        // refused, as is 300 for its range. An empty line fails in from_chars.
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
    // The lines arrive already past the signature, which paletteFromBytes consumed, so the first
    // one read here is the version.
    if (!lines.next(line) || trim(line) != "0100" || !lines.next(line)) return std::nullopt;
    size_t count = 0;
    const std::string_view digits = trim(line);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    // The whole line must be the number: "16 x" is refused. Zero and oversized counts stop here,
    // before the vector is sized.
    if (error != std::errc{} || end != digits.data() + digits.size() || count == 0 || count > kMaxColours) return std::nullopt;
    std::vector<Rgb> colours(count);
    // Too few lines refuse the file; lines after the announced count are not read.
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
        // One malformed line refuses the whole file, because skipping it would shift the index of
        // each later entry.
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
    // The high half is widened to 32 bits before the shift, since shifting a value such as 0x8000
    // by 16 would overflow a signed int.
    auto load32 = [&](size_t at) { return load16(bytes, at) | uint32_t{load16(bytes, at + 2)} << 16; };
    // The first chunk starts at 12, after the two ids and the outer length, which is not
    // consulted. The loop condition ensures that a whole chunk head can be read.
    for (size_t at = 12; at + kChunkHead <= bytes.size();) {
        const std::string_view id(reinterpret_cast<const char*>(bytes.data() + at), 4);
        const uint32_t length = load32(at + 4);
        const size_t data = at + kChunkHead;
        // Written as a subtraction because data is at most the file size here, so it cannot wrap,
        // whereas data + length could where size_t has 32 bits.
        if (length > bytes.size() - data) return std::nullopt;
        if (id == "data") {
            if (length < 4) return std::nullopt;
            const size_t count = load16(bytes, data + 2);
            // Entries follow a four-byte head and take four bytes each, so 16 colours need a
            // length of at least 68.
            if (count == 0 || 4 + 4 * count > length) return std::nullopt;
            std::vector<Rgb> colours(count);
            for (size_t i = 0; i < count; ++i)
                colours[i] = {bytes[data + 4 + 4 * i], bytes[data + 5 + 4 * i], bytes[data + 6 + 4 * i]};
            return colours;
        }
        // An odd length is followed by one padding byte: a chunk of 5 bytes advances by 6 past its
        // head.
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
        // Bit 15 is ignored. The word 0x4210 holds 16 in each channel, which widens to 132;
        // gameColourOf takes 132 back to 16.
        colours[i] = {widen(word & 0x1F), widen(word >> 5 & 0x1F), widen(word >> 10 & 0x1F)};
    }
    return colours;
}

}  // namespace

std::vector<Rgb> greyRamp(unsigned colours)
{
    std::vector<Rgb> ramp(colours);
    for (unsigned i = 0; i < colours; ++i) {
        // Four colours give 0, 85, 170 and 255. A ramp of one colour is black, the test avoiding a
        // division by zero.
        const auto level = static_cast<uint8_t>(colours > 1 ? i * 255 / (colours - 1) : 0);
        ramp[i] = {level, level, level};
    }
    return ramp;
}

Result<std::vector<Rgb>> loadPalette(const std::filesystem::path& path)
{
    std::vector<uint8_t> bytes;
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return Failure(kPaletteNotFound, path.string());
    if (!readWholeFile(path, bytes, kMaxPaletteFile)) return Failure(kPaletteUnreadable, path.string());
    std::span<const uint8_t> content = bytes;
    if (content.size() >= 3 && content[0] == 0xEF && content[1] == 0xBB && content[2] == 0xBF) content = content.subspan(3);
    const std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
    TextLines lines(text);
    std::string_view first;
    lines.next(first);
    std::optional<std::vector<Rgb>> parsed;
    if (trim(first) == "JASC-PAL") parsed = parseJasc(lines);
    else if (trim(first) == "GIMP Palette") parsed = parseGimp(lines);
    else if (text.starts_with("RIFF") && text.size() >= 12 && text.substr(8, 4) == "PAL ") parsed = parseRiff(content);
    // Raw words only for what a CGRAM dump can be: an even size up to the 512 bytes of 256 colours.
    else if (!bytes.empty() && bytes.size() % 2 == 0 && bytes.size() <= kCgramBytes && !text.starts_with(kPngSignature))
        parsed = parseSnesWords(bytes);
    if (parsed && !parsed->empty()) return std::move(*parsed);
    return Failure(kPaletteUnknown, path.string());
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
        // The limit is tested only while text remains, so exactly 256 colours pass and a 257th
        // refuses the list.
        if (text.size() < 6 || colours.size() == 256) return std::nullopt;
        Rgb colour{};
        for (size_t channel = 0; channel < 3; ++channel) {
            // Both characters must be consumed: "1g" parses as 1 but stops early, and is refused.
            // Upper-case digits are accepted too.
            const auto [end, error] = std::from_chars(text.data() + 2 * channel, text.data() + 2 * channel + 2, colour[channel], 16);
            if (error != std::errc{} || end != text.data() + 2 * channel + 2) return std::nullopt;
        }
        // A seventh character other than a space refuses the list, so "ff00001" is not read as a
        // colour with a stray digit.
        if (text.size() > 6 && text[6] != ' ') return std::nullopt;
        colours.push_back(colour);
        text.remove_prefix(6);
    }
    if (colours.empty()) return std::nullopt;
    return colours;
}
