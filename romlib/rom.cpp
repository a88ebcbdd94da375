/*
 * Builds a Rom from a file or from bytes in memory, locates its internal header and reads
 * little-endian values at a cursor. readRomImage and romFromImage return a new LoadedRom and print
 * nothing, while Rom::load fills an existing Rom and prints what went wrong. Both ways find the
 * header through readInternalHeader. Header positions and the cursor count from the start of the
 * whole image, so a copier header shifts them.
 */
#include "rom.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "console.h"
#include "file_io.h"

namespace {

// Places of the internal header in the ROM data, and the map-mode bytes that mark each one.
struct HeaderLayout {
    uint32_t offset;
    uint8_t marks[2];
};
constexpr HeaderLayout kHeaderLayouts[] = {
    {kLoRomHeaderOffset, {0x20, 0x30}},  // LoROM, tested first
    {kHiRomHeaderOffset, {0x21, 0x31}},  // HiROM
};

}  // namespace

std::optional<size_t> findInternalHeader(std::span<const uint8_t> image, bool hasCopierHeader)
{
    const size_t base = copierHeaderBytes(hasCopierHeader);
    for (const HeaderLayout& layout : kHeaderLayouts) {
        const size_t start = base + layout.offset;
        // The whole header must fit before its mark is read; readInternalHeader relies on this and
        // checks no bounds itself. An image too short for both places gives none.
        if (start + kInternalHeaderSize > image.size()) continue;
        const uint8_t mark = image[start + kMapModeField];
        if (mark == layout.marks[0] || mark == layout.marks[1]) return start;
    }
    return std::nullopt;
}

void Rom::setPath(const std::string& romPath)
{
    path = romPath;
}

std::optional<InternalHeader> readInternalHeader(std::span<const uint8_t> image, bool hasCopierHeader)
{
    const std::optional<size_t> found = findInternalHeader(image, hasCopierHeader);
    if (!found) return std::nullopt;
    // The initialiser zeroes the title, so the element after the copied characters stays as its
    // NUL.
    InternalHeader header;
    for (size_t i = 0; i < kTitleLength; ++i) header.title[i] = static_cast<char>(image[*found + i]);
    header.mapMode = image[*found + kMapModeField];
    header.version = image[*found + kVersionField];
    header.checksumComplement = load16(image, *found + kComplementField);
    header.checksum = load16(image, *found + kChecksumField);
    return header;
}

LoadedRom romFromImage(std::vector<uint8_t> image)
{
    LoadedRom loaded;
    Rom& rom = loaded.rom;
    rom.image = std::move(image);
    // The size must fit in int32_t; load ensures that through the limit it passes.
    rom.fileSize = static_cast<int32_t>(rom.image.size());
    rom.hasCopierHeader = hasCopierHeaderForSize(rom.image.size());
    rom.cursor = copierHeaderBytes(rom.hasCopierHeader);
    if (const std::optional<InternalHeader> header = readInternalHeader(rom.image, rom.hasCopierHeader)) {
        rom.takeHeader(*header);
        loaded.headerFound = true;
    }
    return loaded;
}

Result<LoadedRom> readRomImage(const std::filesystem::path& path, uintmax_t maxSize)
{
    std::vector<uint8_t> image;
    if (!readWholeFile(path, image, maxSize)) return Failure(kOpenFileError, path.string());
    return romFromImage(std::move(image));
}

int Rom::load(std::ostream& out)
{
    // A failure returns before any member changes, so an image loaded earlier stays in place.
    Result<LoadedRom> loaded = readRomImage(pathFromUtf8(path), static_cast<uintmax_t>(std::numeric_limits<int32_t>::max()));
    if (!loaded.ok()) {
        print(out, kOpenFileError, path);
        return 1;
    }
    image = std::move(loaded->rom.image);
    fileSize = loaded->rom.fileSize;
    hasCopierHeader = loaded->rom.hasCopierHeader;
    // headerBase() depends on hasCopierHeader, so that flag must be set first.
    cursor = headerBase();
    // Finds the header again in the moved image, for the sake of the message. Without one, load
    // still returns 0 and the fields keep their previous values.
    parseHeader(out);
    return 0;
}

void Rom::parseHeader(std::ostream& out)
{
    const std::optional<InternalHeader> header = readInternalHeader(image, hasCopierHeader);
    if (!header) {
        print(out, kInvalidRom);
        return;
    }
    takeHeader(*header);
}

void Rom::takeHeader(const InternalHeader& header)
{
    std::copy(std::begin(header.title), std::end(header.title), title);
    mapMode = header.mapMode;
    version = header.version;
    checksumComplement = header.checksumComplement;
    checksum = header.checksum;
}

uint8_t Rom::readByte()
{
    const uint8_t value = cursor < image.size() ? image[cursor] : 0;
    // Advances even past the end, so a word that straddles the end still moves the cursor by two.
    ++cursor;
    return value;
}

uint32_t Rom::readWord()
{
    // A separate statement fixes the order, because the operands of | may be evaluated in either
    // order. Bytes 34 12 give 0x1234.
    const uint32_t low = readByte();
    return low | uint32_t{readByte()} << 8;
}

uint32_t Rom::readLong()
{
    // The word takes the two low bytes and the next byte lands above them: 56 34 12 gives 0x3456,
    // then 0x123456.
    const uint32_t low = readWord();
    return low | uint32_t{readByte()} << 16;
}
