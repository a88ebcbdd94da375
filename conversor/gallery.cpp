#include "gallery.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "file_io.h"
#include "png_io.h"

namespace fs = std::filesystem;

namespace {

constexpr int kScale = 3;
// How a page says that conversor wrote it, in its head.
constexpr std::string_view kGenerator = "<meta name=\"generator\" content=\"mmx2gfx conversor\">";
constexpr size_t kHeadBytes = 1024;

bool isUnreservedAscii(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-' ||
           c == '~';
}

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

// A path as a relative URL: forward slashes, and every byte but the unreserved ASCII ones escaped,
// whatever the locale says a letter is.
std::string urlOf(const fs::path& relative)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url;
    std::string text = utf8FromPath(relative);
#ifdef _WIN32
    std::replace(text.begin(), text.end(), '\\', '/');  // a POSIX name may hold a backslash
#endif
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (isUnreservedAscii(c) || c == '/') {
            url += c;
        } else {
            url += '%';
            url += kHex[byte >> 4];
            url += kHex[byte & 15];
        }
    }
    return url;
}

std::string hexOf(uint32_t value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*x", digits, static_cast<unsigned>(value));
    return text;
}

// Where the graphic lives, as far as it is known: "entrada 86fa01, ponteiro 9a8000, bloco 291 bytes".
std::string whereItLives(const GalleryItem& item)
{
    std::string text;
    if (item.entryAddress) text += "entrada " + hexOf(*item.entryAddress, 6);
    if (item.pointer) text += (text.empty() ? "" : ", ") + std::string("ponteiro ") + hexOf(*item.pointer, 6);
    if (item.blockLength) text += (text.empty() ? "" : ", ") + std::string("bloco ") + std::to_string(*item.blockLength) + " bytes";
    return text;
}

}  // namespace

bool isGalleryPage(std::span<const uint8_t> page)
{
    const std::string_view head(reinterpret_cast<const char*>(page.data()), std::min(page.size(), kHeadBytes));
    return head.find(kGenerator) != std::string_view::npos;
}

bool writeGallery(const fs::path& page, std::span<const GalleryItem> items, std::string_view rom)
{
    std::error_code error;
    const fs::path base = fs::absolute(page, error).parent_path();
    const std::string title = rom.empty() ? std::string("Galeria") : "Galeria: " + escaped(rom);
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"pt\">\n<head>\n<meta charset=\"utf-8\">\n" + std::string(kGenerator) + "\n<title>" +
        title + "</title>\n"
        "<style>\n"
        "body { font-family: sans-serif; background: #202020; color: #e0e0e0; }\n"
        "figure { display: inline-block; margin: 8px; padding: 8px; background: #303030; vertical-align: top; }\n"
        "img { image-rendering: pixelated; image-rendering: crisp-edges; display: block; }\n"
        "figcaption { margin-top: 4px; font-size: 13px; }\n"
        "</style>\n</head>\n<body>\n<h1>" + title + "</h1>\n";
    if (items.empty()) html += "<p>Nenhuma imagem gravada.</p>\n";
    for (const GalleryItem& item : items) {
        const fs::path relative = fs::relative(fs::absolute(item.image, error), base, error);
        const std::string name = escaped(utf8FromPath(item.image.filename()));
        html += "<figure>\n<img src=\"" + urlOf(relative) + "\" alt=\"" + name + "\" width=\"" +
                std::to_string(item.width * kScale) + "\" height=\"" + std::to_string(item.height * kScale) + "\">\n";
        html += "<figcaption><b>" + name + "</b><br>" + std::to_string(item.length) + " bytes, " +
                std::to_string(item.tiles) + " tiles, " + std::to_string(item.depth) + " bpp";
        if (const std::string where = whereItLives(item); !where.empty()) html += "<br>" + where;
        if (item.paletteRow) html += "<br>linha " + std::to_string(*item.paletteRow) + " da paleta";
        html += "</figcaption>\n</figure>\n";
    }
    html += "</body>\n</html>\n";
    // A view, as the pictures are: renamed into place, its folder synced by the run.
    return PendingFile(page, {reinterpret_cast<const uint8_t*>(html.data()), html.size()}, kTemporaryTag, std::nullopt,
                       Durability::renameOnly)
        .commit();
}
