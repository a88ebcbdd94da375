#include "gallery.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "arrangement.h"
#include "conversor_messages.h"
#include "file_io.h"
#include "gallery_assets.h"
#include "tiles.h"
#include "work_record.h"

namespace fs = std::filesystem;

namespace {

using namespace conversor_messages;

// How a page says that conversor wrote it, in its head.
constexpr std::string_view kGenerator = "<meta name=\"generator\" content=\"mmx2gfx conversor\">";
// The generator tag starts at byte 63 of a written page, ahead of the title, so a long ROM name
// cannot push it out of this range.
constexpr size_t kHeadBytes = 1024;

// Apostrophes are left as they are, so an attribute that holds this text must be in double quotes.
std::string escaped(std::string_view text)
{
    std::string html;
    for (const char c : text) {
        switch (c) {
        case '&': html += "&amp;"; break;
        case '<': html += "&lt;"; break;
        case '>': html += "&gt;"; break;
        case '"': html += "&quot;"; break;
        default: html += c;
        }
    }
    return html;
}

// A JSON string that may stand inside a <script>: no "</" can end it early.
std::string jsonString(std::string_view text)
{
    std::string json = "\"";
    for (const char c : text) {
        // Unsigned, so that UTF-8 bytes from 0x80 up are not negative, which would pass the
        // control character test below; they are copied unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (byte < 0x20 || c == '<' || c == '>' || c == '&') {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            json += escape;
        } else {
            json += c;
        }
    }
    return json + "\"";
}

// The digits are a minimum width: 0x1a at 6 gives "00001a", and a larger value is not cut.
std::string hexOf(uint32_t value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*x", digits, static_cast<unsigned>(value));
    return text;
}

std::string base64(std::span<const uint8_t> bytes)
{
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    // Three bytes become four digits, and a short last group is padded with '='. The single byte
    // 0x4d gives the group 0x4d0000, whose first two digits are 19 and 16: "TQ==".
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = std::min<size_t>(3, bytes.size() - i);
        uint32_t group = uint32_t{bytes[i]} << 16;
        if (left > 1) group |= uint32_t{bytes[i + 1]} << 8;
        if (left > 2) group |= bytes[i + 2];
        text += kDigits[group >> 18 & 63];
        text += kDigits[group >> 12 & 63];
        text += left > 1 ? kDigits[group >> 6 & 63] : '=';
        text += left > 2 ? kDigits[group & 63] : '=';
    }
    return text;
}

// Where the graphic lives, as far as it is known: "entrada 86fa01, ponteiro 9a8000, bloco 291 bytes".
std::string whereItLives(const GalleryItem& item)
{
    std::string text;
    if (item.entryAddress) text += kGalleryEntry.format(hexOf(*item.entryAddress, 6));
    if (item.pointer) text += (text.empty() ? "" : ", ") + kGalleryPointer.format(hexOf(*item.pointer, 6));
    if (item.blockLength) text += (text.empty() ? "" : ", ") + kGalleryBlock.format(*item.blockLength);
    return text;
}

// The shell a card's command is written for: the one of the system conversor runs on, where the
// user pastes it (cmd and PowerShell on Windows, a POSIX shell elsewhere).
#ifdef _WIN32
constexpr const char* kShell = "cmd";
#else
constexpr const char* kShell = "posix";
#endif

// By depth, each row's colours as "rrggbb".
std::string rowsJson(const std::array<std::vector<std::vector<Rgb>>, kGalleryDepths.size()>& rows)
{
    std::string json = "{";
    for (size_t d = 0; d < kGalleryDepths.size(); ++d) {
        json += (d ? ",\"" : "\"") + std::to_string(kGalleryDepths[d]) + "\":[";
        for (size_t r = 0; r < rows[d].size(); ++r) {
            json += r ? ",[" : "[";
            for (size_t i = 0; i < rows[d][r].size(); ++i) {
                const Rgb& c = rows[d][r][i];
                char hex[8];
                std::snprintf(hex, sizeof hex, "%02x%02x%02x", c[0], c[1], c[2]);
                json += (i ? ",\"" : "\"") + std::string(hex) + "\"";
            }
            json += "]";
        }
        json += "]";
    }
    return json + "}";
}

// The geometry conversor lays pictures out by, for the page to lay its cards out by the same:
// the name table's width, each object size in tiles, the default widths, a map entry's fields
// and, by plane and pixel row, the byte of a tile that holds the plane.
std::string geometryJson()
{
    // Appended piece by piece: GCC 12 warns falsely of chains of + on temporaries.
    std::string json;
    auto add = [&](std::initializer_list<std::string_view> pieces) {
        for (const std::string_view piece : pieces) json += piece;
    };
    auto number = [](size_t value) { return std::to_string(value); };
    add({"{\"tabela\":", number(kNameTableTiles), ",\"objetos\":{"});
    for (size_t i = 0; i < kObjectSizeNames.size(); ++i) {
        const ObjectSize size = *parseObjectSize(kObjectSizeNames[i]);
        add({i ? ",\"" : "\"", kObjectSizeNames[i], "\":[", number(size.width / kTileSide), ",", number(size.height / kTileSide), "]"});
    }
    add({"},\"porLinha\":{\"tiles\":", number(kDefaultTilesPerRow), ",\"mapa\":", number(kDefaultMapEntriesPerRow), "}"});
    add({",\"mapa\":{\"bytes\":", number(kMapEntryBytes), ",\"tile\":", number(kMapTileMask), ",\"linhaDesde\":",
         number(kMapRowShift), ",\"linha\":", number(kMapRowMask), ",\"h\":", number(kMapHorizontalFlip), ",\"v\":",
         number(kMapVerticalFlip), "},\"planos\":["});
    for (unsigned plane = 0; plane < 8; ++plane) {
        add({plane ? ",[" : "["});
        for (size_t row = 0; row < kTileSide; ++row) add({row ? "," : "", number(planeByte(plane, row))});
        add({"]"});
    }
    add({"]}"});
    return json;
}

// The labels the script shows, in the language of the run.
std::string labelsJson()
{
    std::string json = "{";
    for (const GalleryLabel& label : kGalleryLabels) {
        if (json.size() > 1) json += ",";
        json += jsonString(label.key);
        json += ":";
        json += jsonString(label.text.format());
    }
    return json + "}";
}

// What the script reads: the palette's name, the shell of the commands, the colours of each
// row by depth (and of a map's rows), and the geometry.
std::string coloursJson(const GalleryColours& colours)
{
    return "{\"paleta\":" + (colours.palettePath ? jsonString(*colours.palettePath) : std::string("null")) + ",\"shell\":\"" +
           kShell + "\",\"maxTiles\":" + std::to_string(kMaxTilesPerRow) + ",\"cores\":" + rowsJson(colours.rows) +
           ",\"coresMapa\":" + rowsJson(colours.mapRows) + ",\"geometria\":" + geometryJson() + ",\"textos\":" + labelsJson() + "}";
}

std::string cardOf(const GalleryItem& item, std::string_view id)
{
    std::string card = "<section class=\"cartao\" id=\"" + escaped(id) + "\" data-bpp=\"" + std::to_string(item.depth) +
                       "\" data-linha=\"" + std::to_string(item.paletteRow) + "\" data-tiles=\"" +
                       std::to_string(item.tilesPerRow) + "\"";
    if (item.depthGuessed) card += " data-estimado=\"" + std::to_string(item.depth) + "\"";
    if (!item.object.empty()) card += " data-objeto=\"" + escaped(item.object) + "\"";
    if (!item.part.empty()) card += " data-parte=\"" + escaped(item.part) + "\"";
    if (!item.map.empty()) card += " data-mapa=\"" + escaped(item.map) + "\"";
    card += " data-arquivo=\"" + escaped(utf8FromPath(item.file)) + "\"";
    if (const std::string where = whereItLives(item); !where.empty()) card += " data-onde=\"" + where + "\"";
    // The size apart from the bytes: the page sizes every card before it decodes any.
    card += " data-tamanho=\"" + std::to_string(item.bytes.size()) + "\"";
    return card + " data-bytes=\"" + base64(item.bytes) + "\"></section>\n";
}

}  // namespace

bool isGalleryPage(std::span<const uint8_t> page)
{
    // The shorter of the two lengths keeps the view inside a small file; an empty one finds no tag
    // and gives false.
    const std::string_view head(reinterpret_cast<const char*>(page.data()), std::min(page.size(), kHeadBytes));
    return head.find(kGenerator) != std::string_view::npos;
}

bool writeGallery(const fs::path& page, std::span<const GalleryItem> items, const GalleryColours& colours,
                  std::string_view rom)
{
    const std::string title = rom.empty() ? kGalleryTitle.format() : kGalleryTitleOf.format(escaped(rom));
    std::string html = "<!DOCTYPE html>\n<html lang=\"" + kGalleryLanguage.format() + "\">\n<head>\n<meta charset=\"utf-8\">\n" + std::string(kGenerator) +
                       "\n<title>" + title + "</title>\n<style>\n" + std::string(kGalleryStyle) + "</style>\n</head>\n<body>\n" +
                       "<header id=\"barra\"><h1>" + title + "</h1></header>\n<main id=\"cartoes\">\n";
    std::vector<std::string> ids;  // a name shown twice (from two folders) gets a number
    for (const GalleryItem& item : items) {
        std::string id = utf8FromPath(item.file.filename());
        for (int n = 2; std::find(ids.begin(), ids.end(), id) != ids.end(); ++n) id = utf8FromPath(item.file.filename()) + "~" + std::to_string(n);
        ids.push_back(id);
        html += cardOf(item, id);
    }
    html += "</main>\n<script type=\"application/json\" id=\"cores\">" + coloursJson(colours) + "</script>\n<script>\n" +
            std::string(kGalleryScript) + "</script>\n</body>\n</html>\n";
    // A view, as the pictures are: renamed into place, its folder synced by the run.
    return PendingFile(page, {reinterpret_cast<const uint8_t*>(html.data()), html.size()}, kTemporaryTag, std::nullopt,
                       Durability::renameOnly)
        .commit();
}
