// One HTML page that shows the pictures of a run, to find a graphic without opening every file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>

struct GalleryItem {
    std::filesystem::path image;  // the PNG written
    size_t width;                 // its pixels
    size_t height;
    size_t length;                // bytes of its graphics file
    size_t tiles;
    unsigned depth;
};

// Plain HTML and CSS, no script and nothing fetched: each picture scaled up with crisp pixels,
// under its name, length, tile count and depth, linked by a path relative to the page. Written
// in one atomic step; false when it cannot be.
bool writeGallery(const std::filesystem::path& page, std::span<const GalleryItem> items);
