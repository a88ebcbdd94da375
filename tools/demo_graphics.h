// The graphics that make the demo image look like a game's: a font, a sheet of sprites, a title
// screen's tiles with its background map, and a palette for them, all drawn here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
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

// The demo's script: a table of kDemoTextPointers 16-bit pointers at bus kDemoTextTable (two of
// them to one string), each to a string in the font's codes, 0xFE a line break, 0xFF the end;
// the bank's stretch from kDemoTextFree on is free, for the strings a translation lengthens.
inline constexpr uint32_t kDemoTextOffset = 0x160000;  // ROM data
inline constexpr uint32_t kDemoTextTable = 0xAC8000;   // its bus address
inline constexpr size_t kDemoTextPointers = 12;
inline constexpr uint32_t kDemoTextFree = 0x164000;
inline constexpr uint32_t kDemoTextFreeSize = 0x1000;
void placeDemoText(std::vector<uint8_t>& image);
// The table of the font's codes, as a .tbl file.
std::string demoTable();

// The palette as an emulator dumps CGRAM: 256 colours, 15-bit little-endian. Row 0 is the font's
// and the screen's frame, row 1 the sprites', rows 2 and 3 the screen's title and text.
std::vector<uint8_t> demoPalette();
