// One HTML page that shows the pictures of a run, to find a graphic without opening every file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <filesystem>
#include <span>

struct GalleryItem {
    std::filesystem::path image;  // the PNG written
    size_t width;                 // its pixels
    size_t height;
    size_t length;                // bytes of its graphics file
    size_t tiles;
    unsigned depth;
    std::optional<unsigned> paletteRow;  // -r, when given
    // Where the graphic lives in the ROM, as log.txt says, when it lists the file.
    std::optional<uint32_t> entryAddress;
    std::optional<uint32_t> pointer;
    std::optional<uint32_t> blockLength;
};

// Whether the bytes are a page that writeGallery wrote (which it may then write over): it names
// conversor as its generator near its start. No page it writes comes near kMaxGalleryPage.
inline constexpr uintmax_t kMaxGalleryPage = uintmax_t{64} << 20;
bool isGalleryPage(std::span<const uint8_t> page);

// Plain HTML and CSS, no script and nothing fetched: each picture scaled up with crisp pixels,
// under its name, length, tile count and depth, its table entry, pointer and block length when
// known and its palette row when chosen, linked by a path relative to the page; the title names
// the ROM when `rom` is not empty. Written in one atomic step; false when it cannot be.
bool writeGallery(const std::filesystem::path& page, std::span<const GalleryItem> items, std::string_view rom = {});
