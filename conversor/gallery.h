// One HTML page that shows the graphics of a run, to find a graphic, its depth, its palette row
// and its width by eye, without running conversor again for each try.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "png_io.h"

struct GalleryItem {
    std::filesystem::path file;  // the graphics file, as the command line named it
    std::vector<uint8_t> bytes;
    // The view the card opens at: -b, else the depth guessed from the bytes; -l; -r.
    unsigned depth = 0;
    bool depthGuessed = false;
    size_t tilesPerRow = 0;
    unsigned paletteRow = 0;
    std::string object;  // -o, -t, as the options wrote them
    std::string part;
    std::string map;     // -a's file name, which names its card when the page shows it
    // Where the graphic lives in the ROM, as log.txt says, when it lists the file.
    std::optional<uint32_t> entryAddress;
    std::optional<uint32_t> pointer;
    std::optional<uint32_t> blockLength;
};

// The colours the page may show each depth in, exactly as conversor writes them into a picture:
// every row of -p's palette that the depth has (rowColours), else the grey ramp as its one row.
inline constexpr std::array<unsigned, 3> kGalleryDepths = {2, 4, 8};
struct GalleryColours {
    std::optional<std::string> palettePath;  // -p as given, for the commands the page shows
    std::array<std::vector<std::vector<Rgb>>, kGalleryDepths.size()> rows;  // by kGalleryDepths
    // The same rows as a map's picture shows them: all of them, told apart as one palette (shownColours).
    std::array<std::vector<std::vector<Rgb>>, kGalleryDepths.size()> mapRows;
};

// Whether the bytes are a page that writeGallery wrote (which it may then write over): it names
// conversor as its generator near its start. No page it writes comes near kMaxGalleryPage.
inline constexpr uintmax_t kMaxGalleryPage = uintmax_t{64} << 20;
bool isGalleryPage(std::span<const uint8_t> page);

// One file that holds everything it shows (each graphic's bytes, the colours, the script) and
// fetches nothing, so that it opens from any folder with no network and no picture written
// later changes it. Each graphic is a card whose id is its file name and whose data-bpp,
// data-linha and data-tiles hold its view; the script draws it in a canvas exactly as
// conversor's picture at that view, pixels past the file hatched on a layer above. The address
// `#NAME&b=2&r=5&l=8` opens a card at a view and follows its changes. The title names the ROM
// when `rom` is not empty. Written in one atomic step; false when it cannot be.
bool writeGallery(const std::filesystem::path& page, std::span<const GalleryItem> items, const GalleryColours& colours,
                  std::string_view rom = {});
