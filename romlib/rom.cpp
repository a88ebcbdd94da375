#include "rom.h"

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
    const size_t base = hasCopierHeader ? kCopierHeaderSize : 0;
    for (const HeaderLayout& layout : kHeaderLayouts) {
        const size_t start = base + layout.offset;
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

int Rom::load(std::ostream& out)
{
    std::vector<uint8_t> bytes;
    if (!readWholeFile(pathFromUtf8(path), bytes, static_cast<uintmax_t>(std::numeric_limits<int32_t>::max()))) {
        print(out, kOpenFileError, path);
        return 1;
    }
    image = std::move(bytes);
    fileSize = static_cast<int32_t>(image.size());
    hasCopierHeader = hasCopierHeaderForSize(image.size());
    cursor = headerBase();
    parseHeader(out);
    return 0;
}

void Rom::parseHeader(std::ostream& out)
{
    const std::optional<size_t> found = findInternalHeader(image, hasCopierHeader);
    if (!found) {
        printLine(out, kInvalidRom);
        return;
    }
    const uint8_t* header = image.data() + *found;
    for (size_t i = 0; i < kTitleLength; ++i) title[i] = static_cast<char>(header[i]);
    title[kTitleLength] = '\0';
    mapMode = header[kMapModeField];
    version = header[kVersionField];
    checksumComplement = load16(image, *found + kComplementField);
    checksum = load16(image, *found + kChecksumField);
}

uint8_t Rom::readByte()
{
    const uint8_t value = cursor < image.size() ? image[cursor] : 0;
    ++cursor;
    return value;
}

uint32_t Rom::readWord()
{
    const uint32_t low = readByte();
    return low | uint32_t{readByte()} << 8;
}

uint32_t Rom::readLong()
{
    const uint32_t low = readWord();
    return low | uint32_t{readByte()} << 16;
}
