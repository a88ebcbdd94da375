#include "picture.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_map>

#include "decimal.h"
#include "file_io.h"
#include "picture_messages.h"
#include "palette.h"
#include "tiles.h"

using namespace picture_messages;

namespace {

std::optional<std::string> noted(const PngImage& image, const char* key)
{
    const auto found = image.texts.find(key);
    if (found == image.texts.end()) return std::nullopt;
    return found->second;
}

// What is known of how the picture was written: its notes, else the record's entry for it.
struct KnownFacts {
    std::optional<unsigned> depth;
    std::optional<size_t> length;
    std::optional<size_t> tilesPerRow;
    std::optional<std::vector<Rgb>> colours;
    // Known when the notes or the record describe the picture at all; else what the options say.
    std::optional<Arrangement> arrangement;
    std::optional<ContentHash> mapHash;
};

// The arrangement that notes (or a record's fields) write: object size, part, whether by a map.
Result<Arrangement> arrangementOf(std::string_view object, std::string_view part, bool byMap)
{
    Arrangement arrangement;
    if (!object.empty()) {
        arrangement.object = parseObjectSize(object);
        if (!arrangement.object) return Failure(kNoteInvalid, std::string(object));
    }
    if (!part.empty()) {
        arrangement.part = parsePart(part);
        if (!arrangement.part) return Failure(kNoteInvalid, std::string(part));
    }
    arrangement.byMap = byMap;
    if (byMap && (arrangement.object || arrangement.part)) return Failure(kNoteInvalid, std::string(kMapKey));
    return arrangement;
}

Result<KnownFacts> knownFacts(const PngImage& image, const ReadBack& how)
{
    KnownFacts facts;
    if (const std::optional<std::string> text = noted(image, kDepthKey)) {
        facts.depth = parseNumber<unsigned>(*text);
        if (!facts.depth || !isTileDepth(*facts.depth)) return Failure(kBadDepth, *text);
    }
    if (const std::optional<std::string> text = noted(image, kLengthKey)) {
        facts.length = parseNumber<size_t>(*text);
        // No picture shows more bytes than it has pixels: a larger length is no length of it.
        if (!facts.length || *facts.length == 0 || *facts.length > kMaxPngPixels) return Failure(kBadLength, *text);
    }
    if (const std::optional<std::string> text = noted(image, kTilesPerRowKey)) {
        facts.tilesPerRow = parseNumber<size_t>(*text);
        if (!facts.tilesPerRow || *facts.tilesPerRow == 0 || *facts.tilesPerRow > kMaxTilesPerRow)
            return Failure(kBadTilesPerRow, *text);
    }
    if (const std::optional<std::string> text = noted(image, kColoursKey)) {
        facts.colours = parsePaletteText(*text);
        if (!facts.colours) return Failure(kBadPaletteChunk, *text);
    }
    if (facts.depth) {
        const std::optional<std::string> map = noted(image, kMapKey);
        Result<Arrangement> arrangement = arrangementOf(noted(image, kObjectKey).value_or(""), noted(image, kPartKey).value_or(""),
                                                        map.has_value());
        if (!arrangement.ok()) return arrangement.failure();
        facts.arrangement = *arrangement;
        if (const std::optional<std::string> hash = noted(image, kMapHashKey)) {
            facts.mapHash = parseContentHash(*hash);
            if (!facts.mapHash) return Failure(kNoteInvalid, *hash);
        }
    }
    // The record stands in for the notes an editor dropped; an entry that does not hold
    // together (its colours not 2^depth, or a row for each map row) is no description.
    if (const RecordedPicture* record = how.record; record && record->unknownFields.empty()) {
        const std::optional<std::vector<Rgb>> colours = parsePaletteText(record->colours);
        const Result<Arrangement> arrangement = arrangementOf(record->object, record->part, !record->map.empty());
        const size_t count = size_t{1} << record->depth;
        if (isTileDepth(record->depth) && record->tilesPerRow > 0 && colours && !colours->empty() &&
            colours->size() % count == 0 && (record->map.empty() ? colours->size() == count : colours->size() <= 256) &&
            arrangement.ok()) {
            if (!facts.depth) facts.depth = record->depth;
            if (!facts.tilesPerRow) facts.tilesPerRow = record->tilesPerRow;
            if (!facts.colours && *facts.depth == record->depth) facts.colours = colours;
            if (!facts.arrangement) {
                facts.arrangement = *arrangement;
                facts.mapHash = record->mapHash;
            }
        }
    }
    return facts;
}

Result<unsigned> pictureDepth(const PngImage& image, const KnownFacts& facts, const ReadBack& how)
{
    if (how.depth && facts.depth && *how.depth != *facts.depth) return Failure(kDepthDiffers, *facts.depth, *how.depth);
    if (facts.depth) return *facts.depth;
    if (how.depth) return *how.depth;
    if (image.indexed && image.bitDepth <= 2) return 2u;
    if (image.indexed && image.bitDepth == 4) return 4u;
    return kDefaultDepth;
}

// The height, in pixels, of the picture of `length` bytes of tiles in rows at this width, as the
// layout lays them out; none fit a width of no whole tile, which no picture of them has.
size_t heightFor(size_t length, unsigned depth, size_t width)
{
    Arrangement plain;
    plain.perRow = width / kTileSide;
    if (*plain.perRow == 0) return 0;
    const Result<SheetLayout> layout = layoutOf(plain, tilesIn(length, depth));
    return layout.ok() ? layout->rows * kTileSide : 0;
}

// kWrongSize for a picture of tiles in rows that is not the size the file asks for, at the width in
// tiles when it is known, else at the picture's own width; a picture scaled up by a whole factor is
// named so.
Status checkSize(const PngImage& image, size_t length, unsigned depth, std::optional<size_t> tilesPerRow)
{
    const size_t width = tilesPerRow ? *tilesPerRow * kTileSide : image.width;
    const size_t height = heightFor(length, depth, width);
    if (image.width == width && image.height == height) return {};
    std::string why = tilesPerRow ? kTilesPerRowNote.format(*tilesPerRow) : std::string();
    for (size_t factor = 2; factor <= 4; ++factor) {
        // Unknown width: any width in whole tiles that the factor divides out.
        const size_t unscaled = tilesPerRow ? width : image.width / factor;
        if (unscaled > 0 && unscaled % kTileSide == 0 && image.width == factor * unscaled &&
            image.height == factor * heightFor(length, depth, unscaled)) {
            why += (why.empty() ? "" : ", ") + kScaledUp.format(factor);
            return Failure(kWrongSize, image.width, image.height, unscaled, heightFor(length, depth, unscaled),
                           " (" + why + ")");
        }
    }
    return Failure(kWrongSize, image.width, image.height, width, height, why.empty() ? why : " (" + why + ")");
}

// The same for an arranged picture, whose layout gives its size.
Status checkLayoutSize(const PngImage& image, const SheetLayout& layout)
{
    const size_t width = layout.columns * kTileSide, height = layout.rows * kTileSide;
    if (image.width == width && image.height == height) return {};
    for (size_t factor = 2; factor <= 4; ++factor)
        if (image.width == factor * width && image.height == factor * height)
            return Failure(kWrongSize, image.width, image.height, width, height, " (" + kScaledUp.format(factor) + ")");
    return Failure(kWrongSize, image.width, image.height, width, height, std::string());
}

// "0 e 1", "0, 3 e 5".
std::string entryList(std::span<const uint8_t> entries)
{
    std::string text;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) text += i + 1 == entries.size() ? " e " : ", ";
        text += std::to_string(entries[i]);
    }
    return text;
}

bool sameGameColours(std::span<const Rgb> a, std::span<const Rgb> b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Rgb& x, const Rgb& y) { return gameColourOf(x) == gameColourOf(y); });
}

Rgb colourAt(const PngImage& image, size_t i)
{
    if (image.indexed) return image.palette[image.pixels[i]];
    return {image.pixels[3 * i], image.pixels[3 * i + 1], image.pixels[3 * i + 2]};
}

// The colours to map through, or none to take the indices as they are; a map's picture holds
// one row of 2^depth after another.
struct Mapping {
    std::optional<std::vector<Rgb>> colours;
};

// `rows`: how many palette rows the picture shows (1 but for a map).
Result<Mapping> mappingColours(const PngImage& image, unsigned depth, const KnownFacts& facts, const ReadBack& how,
                               size_t rows)
{
    const size_t count = size_t{1} << depth;
    if (facts.colours && facts.colours->size() != count && facts.colours->size() != rows * count)
        return Failure(kBadPaletteChunk, paletteText(*facts.colours));
    if (how.choice) {
        Result<std::vector<Rgb>> shown = shownColours(*how.choice, depth, rows);
        if (!shown.ok()) return shown.failure();
        // The exact colours the picture was written in, where the palette is the same game colours.
        if (facts.colours && sameGameColours(*facts.colours, *shown)) return Mapping{facts.colours};
        return Mapping{std::move(*shown)};
    }
    if (facts.colours) return Mapping{facts.colours};
    const std::vector<Rgb> grey = greyRamp(static_cast<unsigned>(count));
    if (image.indexed && how.rawIndices) return Mapping{};
    // The picture's own colours, reordered or cut by an editor, are still the grey ramp's: else
    // they are colours nothing here knows.
    auto isGrey = [&](const Rgb& colour) {
        return std::any_of(grey.begin(), grey.end(), [&](const Rgb& level) { return gameColourOf(level) == gameColourOf(colour); });
    };
    bool greyOnly = true;
    if (image.indexed) {
        greyOnly = std::all_of(image.palette.begin(), image.palette.end(), isGrey);
    } else {
        for (size_t i = 0; greyOnly && i < image.width * image.height; ++i)
            greyOnly = (!image.transparent.empty() && image.transparent[i]) || isGrey(colourAt(image, i));
    }
    if (!greyOnly && !how.approximate) return Failure(kNeedsPalette, std::string(kRecordFileName));
    return Mapping{grey};
}

uint32_t packed(const Rgb& colour)
{
    return uint32_t{colour[0]} << 16 | uint32_t{colour[1]} << 8 | colour[2];
}

// The entries a colour may stand for: those of exactly its colour, else those of its game colour.
struct Match {
    std::vector<uint8_t> entries;
    bool exact = false;
};

class ColourMatcher {
public:
    explicit ColourMatcher(const std::vector<Rgb>& colours) : colours_(colours) {}

    const Match& of(const Rgb& colour)
    {
        const auto [found, added] = cache_.try_emplace(packed(colour));
        if (!added) return found->second;
        Match& match = found->second;
        for (size_t entry = 0; entry < colours_.size(); ++entry)
            if (colours_[entry] == colour) match.entries.push_back(static_cast<uint8_t>(entry));
        match.exact = !match.entries.empty();
        if (!match.exact) match.entries = twins(colour);
        return match;
    }

    // The graphics file's entry `here` (-1 for none) when the colour is that of several entries
    // of one game colour (twins) and `here` is one of them: among twins the file decides, whether
    // the editor kept their colours apart or merged them, so an untouched pixel keeps its entry.
    std::optional<uint8_t> fileDecides(const Rgb& colour, int here)
    {
        const std::vector<uint8_t>& entries = twins(colour);
        if (entries.size() < 2 || std::find(entries.begin(), entries.end(), here) == entries.end()) return std::nullopt;
        return static_cast<uint8_t>(here);
    }

    // The entries that share the colour's game colour: twins, when there are several.
    const std::vector<uint8_t>& twins(const Rgb& colour)
    {
        const GameColour game = gameColourOf(colour);
        const auto [found, added] = twins_.try_emplace(uint32_t{game[0]} << 10 | uint32_t{game[1]} << 5 | game[2]);
        if (added)
            for (size_t entry = 0; entry < colours_.size(); ++entry)
                if (gameColourOf(colours_[entry]) == game) found->second.push_back(static_cast<uint8_t>(entry));
        return found->second;
    }

    // The entry nearest in the game's five bits a channel; among the nearest (twins, then), the
    // entry `preferred` (the graphics file's there, or -1 for none), else the lower one.
    uint8_t nearest(const Rgb& colour, int preferred = -1) const
    {
        const GameColour game = gameColourOf(colour);
        unsigned best = std::numeric_limits<unsigned>::max();
        uint8_t nearestEntry = 0;
        bool preferredIsNearest = false;
        for (size_t entry = 0; entry < colours_.size(); ++entry) {
            const GameColour other = gameColourOf(colours_[entry]);
            unsigned distance = 0;
            for (size_t channel = 0; channel < 3; ++channel) {
                const int step = int{game[channel]} - int{other[channel]};
                distance += static_cast<unsigned>(step * step);
            }
            if (distance < best) {
                best = distance;
                nearestEntry = static_cast<uint8_t>(entry);
                preferredIsNearest = false;
            }
            if (distance == best && static_cast<int>(entry) == preferred) preferredIsNearest = true;
        }
        return preferredIsNearest ? static_cast<uint8_t>(preferred) : nearestEntry;
    }

    const std::vector<Rgb>& colours() const { return colours_; }

private:
    const std::vector<Rgb>& colours_;
    std::unordered_map<uint32_t, Match> cache_;
    std::unordered_map<uint32_t, std::vector<uint8_t>> twins_;  // by game colour
};

// The pixels whose colour no entry has, counted for the refusal.
struct OffPalette {
    size_t pixels = 0;
    std::vector<uint32_t> colours;  // distinct, as found
    size_t x = 0, y = 0;            // the first
    Rgb first{};
    unsigned row = 0;               // of the first's cell
};

std::string counted(size_t count, const Message<size_t>& one, const Message<size_t>& many)
{
    return count == 1 ? one.format(count) : many.format(count);
}

Failure offPaletteFailure(const OffPalette& off, ColourMatcher& matcher)
{
    const uint8_t entry = matcher.nearest(off.first);
    const Rgb& near = matcher.colours()[entry];
    return Failure(kOffPalette, counted(off.pixels, kPixelOne, kPixelMany), counted(off.colours.size(), kColourOne, kColourMany),
                   off.x, off.y, unsigned{off.first[0]}, unsigned{off.first[1]}, unsigned{off.first[2]}, unsigned{entry},
                   unsigned{near[0]}, unsigned{near[1]}, unsigned{near[2]});
}

// Each pixel's index in its own palette row: `rows` gives each pixel's row of the mapping (none
// when the mapping is one row); `current` the graphics file's indices there, where it decides.
Result<PictureBack> pixelIndices(const PngImage& image, const Mapping& mapping, unsigned depth, const ReadBack& how,
                                 const std::optional<PixelSheet>& current, std::span<const uint8_t> rows)
{
    const unsigned count = 1u << depth;
    PictureBack back;
    back.bytes.assign(image.width * image.height, 0);
    std::vector<uint8_t>& indices = back.bytes;
    auto rowOf = [&](size_t i) -> unsigned { return rows.empty() ? 0 : rows[i]; };
    // The mapping's rows, each 2^depth colours, matched apart.
    std::vector<std::vector<Rgb>> rowColours;
    if (mapping.colours)
        for (size_t first = 0; first < mapping.colours->size(); first += count)
            rowColours.emplace_back(mapping.colours->begin() + static_cast<std::ptrdiff_t>(first),
                                    mapping.colours->begin() + static_cast<std::ptrdiff_t>(first + count));
    const bool direct = image.indexed && (!mapping.colours || image.palette == *mapping.colours);
    if (direct) {
        // The picture's own palette: its indices as they are, but among twins the graphics file
        // still decides (an editor that maps pixels onto the palette may move them between twins).
        std::vector<ColourMatcher> twinsOf;
        if (mapping.colours && current)
            for (const std::vector<Rgb>& row : rowColours) twinsOf.emplace_back(row);
        const size_t entries = mapping.colours ? mapping.colours->size() : rows.empty() ? count : std::min(256u, 8 * count);
        for (size_t i = 0; i < indices.size(); ++i) {
            if (!image.transparent.empty() && image.transparent[i]) continue;
            const unsigned pixel = image.pixels[i];
            if (pixel >= entries) return Failure(kIndexTooHigh, i % image.width, i / image.width, pixel, unsigned(entries));
            if (pixel / count != rowOf(i))
                return Failure(kOtherRow, i % image.width, i / image.width, pixel / count, rowOf(i));
            indices[i] = static_cast<uint8_t>(pixel % count);
            if (!twinsOf.empty())
                if (const std::optional<uint8_t> kept =
                        twinsOf[rowOf(i)].fileDecides(rowColours[rowOf(i)][indices[i]], current->indices[i]))
                    indices[i] = *kept;
        }
        return back;
    }
    if (image.indexed && std::any_of(image.pixels.begin(), image.pixels.end(), [&](uint8_t p) { return p >= image.palette.size(); }))
        return Failure(kPngDamaged);
    std::vector<ColourMatcher> matchers;
    for (const std::vector<Rgb>& row : rowColours) matchers.emplace_back(row);
    OffPalette off;
    for (size_t i = 0; i < indices.size(); ++i) {
        if (!image.transparent.empty() && image.transparent[i]) continue;
        const Rgb colour = colourAt(image, i);
        ColourMatcher& matcher = matchers[rowOf(i)];
        const Match& match = matcher.of(colour);
        const size_t x = i % image.width, y = i / image.width;
        const int here = current ? int{current->indices[i]} : -1;
        if (match.entries.empty() && !how.approximate)
            // A colour of another row than the cell's is the wrong row, not a colour off the palette.
            for (size_t other = 0; other < matchers.size(); ++other)
                if (other != rowOf(i) && !matchers[other].of(colour).entries.empty())
                    return Failure(kOtherRow, x, y, unsigned(other), rowOf(i));
        if (const std::optional<uint8_t> kept = matcher.fileDecides(colour, here)) {
            indices[i] = *kept;
        } else if (match.entries.size() == 1) {
            indices[i] = match.entries.front();
        } else if (!match.entries.empty() && how.approximate) {
            indices[i] = match.entries.front();
            ++back.approximated;
        } else if (!match.entries.empty()) {
            return Failure(kAmbiguousColour, x, y, unsigned{colour[0]}, unsigned{colour[1]}, unsigned{colour[2]},
                           entryList(match.entries));
        } else if (how.approximate) {
            indices[i] = matcher.nearest(colour, here);
            ++back.approximated;
        } else {
            if (off.pixels++ == 0) off = {1, {}, x, y, colour, rowOf(i)};
            if (std::find(off.colours.begin(), off.colours.end(), packed(colour)) == off.colours.end())
                off.colours.push_back(packed(colour));
        }
    }
    if (off.pixels > 0) return offPaletteFailure(off, matchers[off.row]);
    return back;
}

}  // namespace

Result<std::vector<Rgb>> rowColours(const PaletteChoice& choice, unsigned depth)
{
    const size_t count = size_t{1} << depth;
    const size_t first = size_t{choice.row} * count;
    if (choice.colours.size() < first + count)
        return Failure(kPaletteTooShort, choice.path, choice.colours.size(), choice.row, unsigned(count));
    return distinctColours(std::span(choice.colours).subspan(first, count));
}

Result<std::vector<Rgb>> shownColours(const PaletteChoice& choice, unsigned depth, size_t rows)
{
    if (rows <= 1) return rowColours(choice, depth);
    const size_t count = size_t{1} << depth;
    if (choice.colours.size() < rows * count)
        return Failure(kPaletteTooShort, choice.path, choice.colours.size(), unsigned(rows - 1), unsigned(count));
    return distinctColours(std::span(choice.colours).first(rows * count));
}

size_t paletteRowsShown(const SheetLayout& layout, unsigned depth)
{
    if (depth >= 8) return 1;  // a 256-colour tile has all the palette; a map's row does not apply
    unsigned last = 0;
    for (const Placement& cell : layout.cells)
        if (cell.shown) last = std::max(last, cell.row);
    return size_t{last} + 1;
}

std::string notedPath(std::string_view utf8)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte > ' ' && byte < 0x7f && byte != '%') {
            text += c;
        } else {
            text += '%';
            text += kDigits[byte >> 4];
            text += kDigits[byte & 15];
        }
    }
    return text;
}

std::optional<std::string> pathFromNote(std::string_view text)
{
    std::string utf8;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte <= ' ' || byte >= 0x7f) return std::nullopt;
        if (byte != '%') {
            utf8 += text[i];
            continue;
        }
        unsigned value = 0;
        if (i + 2 >= text.size()) return std::nullopt;
        for (size_t k = 1; k <= 2; ++k) {
            const char digit = text[i + k];
            value = value * 16 + static_cast<unsigned>(digit >= '0' && digit <= '9' ? digit - '0'
                                                        : digit >= 'A' && digit <= 'F' ? digit - 'A' + 10
                                                                                       : 99);
        }
        if (value > 255) return std::nullopt;
        utf8 += static_cast<char>(value);
        i += 2;
    }
    if (utf8.empty() || utf8.find('\0') != std::string::npos) return std::nullopt;
    return utf8;
}

std::optional<NamedMap> mapOfPicture(const std::filesystem::path& picture, const PngImage& image, const RecordedPicture* record)
{
    std::optional<std::string> noted = image.texts.count(kMapKey) ? std::optional(image.texts.at(kMapKey)) : std::nullopt;
    std::optional<ContentHash> hash;
    if (noted && image.texts.count(kMapHashKey)) hash = parseContentHash(image.texts.at(kMapHashKey));
    if (!noted && image.texts.count(kDepthKey) == 0 && record && !record->map.empty()) {
        noted = record->map;
        hash = record->mapHash;
    }
    if (!noted) return std::nullopt;
    const std::optional<std::string> path = pathFromNote(*noted);
    if (!path) return NamedMap{std::filesystem::path(), hash};
    std::filesystem::path map = pathFromUtf8(*path);
    if (map.is_relative()) map = picture.parent_path() / map;
    return NamedMap{map, hash};
}

std::optional<PictureMap> readMapOf(const std::filesystem::path& picture, const PngImage& image, const RecordedPicture* record,
                                    const std::optional<std::string>& asked)
{
    std::optional<NamedMap> named = mapOfPicture(picture, image, record);
    if (!named && asked) named = NamedMap{pathFromUtf8(*asked), std::nullopt};
    if (!named) return std::nullopt;
    PictureMap map;
    map.name = utf8FromPath(named->path);
    std::vector<uint8_t> bytes;
    std::error_code error;
    // No map of more entries than a picture has pixels.
    if (!named->path.empty() && std::filesystem::is_regular_file(named->path, error) &&
        readWholeFile(named->path, bytes, kMaxPngPixels))
        map.bytes = std::move(bytes);
    return map;
}

void useMap(ReadBack& how, const std::optional<PictureMap>& map)
{
    if (!map) return;
    how.mapName = map->name;
    if (map->bytes) how.map = std::span<const uint8_t>(*map->bytes);
}

namespace {

std::string arrangementWords(const Arrangement& arrangement)
{
    std::string words;
    if (arrangement.byMap) words = "-a";
    // Appended piece by piece: GCC 12 warns falsely of chains of + on temporaries.
    if (arrangement.object) {
        words = "-o ";
        words += objectText(*arrangement.object);
    }
    if (arrangement.part) {
        if (!words.empty()) words += ' ';
        words += "-t ";
        words += partText(*arrangement.part);
    }
    return words.empty() ? kPlainTiles.format() : words;
}

// The arrangement the picture is read in: what is known of it, which the options must not
// contradict, else the options'.
Result<Arrangement> readArrangement(const KnownFacts& facts, const ReadBack& how)
{
    Arrangement asked;
    asked.object = how.object;
    asked.part = how.part;
    asked.byMap = how.byMap;
    if (!facts.arrangement) return asked;
    const bool anyAsked = asked.object || asked.part || asked.byMap;
    if (anyAsked && !(asked == *facts.arrangement)) return Failure(kArrangementDiffers, arrangementWords(*facts.arrangement), arrangementWords(asked));
    return *facts.arrangement;
}

}  // namespace

Result<PictureBack> pictureBytes(const PngImage& image, std::optional<std::span<const uint8_t>> current, const ReadBack& how)
{
    if (image.width == 0 || image.height == 0 || image.width % kTileSide != 0 || image.height % kTileSide != 0)
        return Failure(kNotWholeTiles, image.width, image.height);
    const Result<KnownFacts> facts = knownFacts(image, how);
    if (!facts.ok()) return facts.failure();
    const Result<unsigned> depth = pictureDepth(image, *facts, how);
    if (!depth.ok()) return depth.failure();
    if (how.tilesPerRow && facts->tilesPerRow && *how.tilesPerRow != *facts->tilesPerRow)
        return Failure(kTilesPerRowDiffers, *facts->tilesPerRow, *how.tilesPerRow);
    const std::optional<size_t> tilesPerRow = facts->tilesPerRow ? facts->tilesPerRow : how.tilesPerRow;
    Result<Arrangement> arrangement = readArrangement(*facts, how);
    if (!arrangement.ok()) return arrangement.failure();
    const bool plain = !arrangement->object && !arrangement->part && !arrangement->byMap;
    size_t length = image.width / kTileSide * (image.height / kTileSide) * tileBytes(*depth);
    if (facts->length) length = *facts->length;
    else if (current && !current->empty()) length = current->size();
    else if (how.record && how.record->fileHash.size > 0) length = static_cast<size_t>(how.record->fileHash.size);
    // A part or a map shows some tiles: the rest are the current file's, which must be the file's length.
    const bool showsSome = arrangement->part || arrangement->byMap;
    if (showsSome && (!current || current->size() != length)) return Failure(kNeedsCurrentFile, length);
    std::vector<uint16_t> entries;
    if (arrangement->byMap) {
        // A map the picture names is read only to be checked against the hash it had: a picture
        // that names a file with no hash of it is no picture conversor wrote.
        if (facts->arrangement && facts->arrangement->byMap && !facts->mapHash) return Failure(kNoteInvalid, std::string(kMapHashKey));
        if (!how.map) return Failure(kMapMissing, how.mapName);
        if (facts->mapHash && contentHashOf(*how.map) != *facts->mapHash) return Failure(kMapChanged, how.mapName);
        std::optional<std::vector<uint16_t>> read = mapEntries(*how.map);
        if (!read) return Failure(kMapOddLength, how.mapName);
        entries = std::move(*read);
    }
    // A picture of tiles in rows with no width known is as wide as it is.
    arrangement->perRow = plain && !tilesPerRow ? std::optional(std::max<size_t>(1, image.width / kTileSide)) : tilesPerRow;
    const Result<SheetLayout> layout = layoutOf(*arrangement, tilesIn(length, *depth), entries);
    if (!layout.ok()) return layout.failure();
    const size_t rows = paletteRowsShown(*layout, *depth);
    // Colours first: a picture in colours nothing here knows may not be at the depth taken either.
    const Result<Mapping> mapping = mappingColours(image, *depth, *facts, how, rows);
    if (!mapping.ok()) return mapping.failure();
    const Status size = plain ? checkSize(image, length, *depth, tilesPerRow) : checkLayoutSize(image, *layout);
    if (!size.ok()) return size.failure();
    // The current file laid out as the picture is: what decides among twins, while it is the file
    // the picture was written from (as the record says, where it describes the picture), not some
    // other content of that name.
    std::optional<PixelSheet> currentSheet;
    const bool currentIsOrigin = current && current->size() == length &&
                                 (!how.record || contentHashOf(*current) == how.record->fileHash);
    if (currentIsOrigin && mapping->colours) currentSheet = drawLayout(*layout, *current, *depth);
    const size_t colourRows = mapping->colours ? mapping->colours->size() >> *depth : rows;
    const std::vector<uint8_t> pixelRows = colourRows > 1 ? rowsOfPixels(*layout) : std::vector<uint8_t>();
    Result<PictureBack> back = pixelIndices(image, *mapping, *depth, how, currentSheet, pixelRows);
    if (!back.ok()) return back.failure();
    const PixelSheet sheet{image.width, image.height, std::move(back->bytes)};
    const std::vector<uint8_t> zeros(showsSome ? 0 : length, 0);
    Result<std::vector<uint8_t>> bytes = tilesFromSheet(*layout, sheet, *depth, showsSome ? *current : std::span<const uint8_t>(zeros));
    if (!bytes.ok()) return bytes.failure();
    back->bytes = std::move(*bytes);
    return back;
}
