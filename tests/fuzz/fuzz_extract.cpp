// The extraction's decoding of the whole table, in memory, on an image that carries the
// expected title: the fuzz bytes become the graphics pointer table and what follows it, up to
// kFuzzedBytes; the rest of the image is 0xFF, as a cartridge's unused space mostly is (and a
// block that strays into it decodes in few tokens: 0xFF is a group of the longest references).
// The two images (without and with a copier
// header, as the first byte says) are built once and only their fuzzed bytes change, so that an
// input costs its decoding, not the building of a quarter-megabyte image.
#include <algorithm>
#include <cassert>
#include <cstring>
#include <vector>

#include "graphics_table.h"
#include "layout.h"
#include "rom.h"
#include "table_decoder.h"

namespace {

constexpr size_t kFuzzedBytes = 8192;
constexpr uint8_t kFiller = 0xFF;
// The ROM data: a whole number of 32 KiB units, so that only the image given one has a copier header.
constexpr size_t kRomDataSize = 0x40000;
static_assert(kRomDataSize % kRomSizeUnit == 0);

Rom gameImage(bool copierHeader)
{
    std::vector<uint8_t> image(copierHeaderBytes(copierHeader) + kRomDataSize, kFiller);
    const std::span<uint8_t> data = std::span(image).subspan(copierHeaderBytes(copierHeader));
    std::memcpy(data.data() + kLoRomHeaderOffset, kExpectedTitle, kTitleLength);
    data[kLoRomHeaderOffset + kMapModeField] = 0x20;
    LoadedRom loaded = romFromImage(std::move(image));
    if (!loaded.headerFound || loaded.rom.hasCopierHeader != copierHeader || !checkGame(loaded.rom).ok()) __builtin_trap();
    return std::move(loaded.rom);
}

}  // namespace


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Rom images[2] = {gameImage(false), gameImage(true)};
    Rom& rom = images[size > 0 && (data[0] & 1)];
    assert(tableEntryOffset(kTableAddress) + kFuzzedBytes <= kRomDataSize);
    uint8_t* fuzzed = rom.image.data() + copierHeaderBytes(rom.hasCopierHeader) + tableEntryOffset(kTableAddress);
    const size_t taken = std::min(size, kFuzzedBytes);
    std::memcpy(fuzzed, data, taken);
    std::fill(fuzzed + taken, fuzzed + kFuzzedBytes, kFiller);
    const Result<std::vector<Graphic>> graphics = decodeTable(rom);
    if (graphics.ok() && graphics->size() != kTableEntries) __builtin_trap();
    if (!graphics.ok() && graphics.failure().text().empty()) __builtin_trap();
    return 0;
}
