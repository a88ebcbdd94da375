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
    {0x7FC0, {0x20, 0x30}},  // LoROM, tested first
    {0xFFC0, {0x21, 0x31}},  // HiROM
};
constexpr uint32_t kInternalHeaderSize = 32;
constexpr uint32_t kMapModeField = 0x15;
constexpr uint32_t kVersionField = 0x1B;
constexpr uint32_t kComplementField = 0x1C;
constexpr uint32_t kChecksumField = 0x1E;

}  // namespace

void Rom::setPath(const std::string& romPath)
{
    path = romPath;
}

int Rom::load(std::ostream& out)
{
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path, bytes, static_cast<uintmax_t>(std::numeric_limits<int32_t>::max()))) {
        print(out, "Erro ao abrir arquivo [%s]\n", path.c_str());
        return 1;
    }
    image = std::move(bytes);
    fileSize = static_cast<int32_t>(image.size());
    hasCopierHeader = (image.size() & (kRomSizeUnit - 1)) != 0;
    cursor = headerBase();
    parseHeader(out);
    return 0;
}

void Rom::parseHeader(std::ostream& out)
{
    const uint32_t base = headerBase();
    for (const HeaderLayout& layout : kHeaderLayouts) {
        const size_t start = size_t{base} + layout.offset;
        if (start + kInternalHeaderSize > image.size()) continue;
        const uint8_t mark = image[start + kMapModeField];
        if (mark != layout.marks[0] && mark != layout.marks[1]) continue;
        for (size_t i = 0; i < kTitleLength; ++i) title[i] = static_cast<char>(image[start + i]);
        title[kTitleLength] = '\0';
        mapMode = mark;
        version = image[start + kVersionField];
        checksumComplement = image[start + kComplementField] | image[start + kComplementField + 1] << 8;
        checksum = image[start + kChecksumField] | image[start + kChecksumField + 1] << 8;
        return;
    }
    printLine(out, "Rom inválida!");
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
