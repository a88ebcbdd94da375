// The graphics that make the demo image look like a game's: a font, a sheet of sprites, a title
// screen's tiles with its background map, and a palette for them, all drawn here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

// The table entries that hold them, in the demo image.
inline constexpr uint32_t kDemoFontEntry = 0;     // 2bpp glyphs, a shadow below and to the right
inline constexpr uint32_t kDemoSpritesEntry = 1;  // 4bpp, 16x16 objects in a name table 16 wide
inline constexpr uint32_t kDemoScreenEntry = 2;   // 4bpp tiles of the title screen
inline constexpr uint32_t kDemoMapEntry = 3;      // its background map, 32x28 entries

// The font's characters, tile by tile from tile 0; the tiles after them are left blank, for
// letters a translation adds.
inline constexpr const char* kDemoFontCharacters = " ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,!?-:'";
inline constexpr size_t kDemoFontTiles = 64;

// Each entry's graphics, by table entry.
std::map<uint32_t, std::vector<uint8_t>> demoGraphics();

// The palette as an emulator dumps CGRAM: 256 colours, 15-bit little-endian. Row 0 is the font's
// and the screen's frame, row 1 the sprites', rows 2 and 3 the screen's title and text.
std::vector<uint8_t> demoPalette();
