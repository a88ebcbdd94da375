/*
 * Builds synthetic ROM images that depend only on a seed and on graphics the caller may supply.
 * For each table entry, buildGameRom generates or takes graphics, compresses them, appends the
 * block after the previous one and points the table at it. The header goes in last, because its
 * checksum is taken over the finished image. Code that changes the image afterwards has to write
 * the header again, as demo_rom does once its script is placed.
 */
#include "rom_builder.h"

#include <algorithm>
#include <stdexcept>

#include "compress.h"
#include "graphics_table.h"
#include "checksum.h"
#include "rom.h"

namespace {

class Random {
public:
    // Zero is a fixed point of the xorshift in next(), so the + 1 keeps seed 0 from yielding
    // nothing but zeros.
    explicit Random(uint32_t seed) : state_(seed * 2654435761u + 1) {}
    uint32_t next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // `bound` must not be 0; each call advances the state once, so adding or removing a draw
    // changes everything drawn later.
    uint32_t below(uint32_t bound) { return next() % bound; }

private:
    uint32_t state_;
};

constexpr size_t kTileBytes = 32;

}  // namespace

void writeInternalHeader(std::vector<uint8_t>& rom, std::string_view title, uint8_t mapMode, uint32_t headerOffset,
                         uint16_t checksum)
{
    uint8_t* header = rom.data() + headerOffset;
    // A longer title is cut at kTitleLength, a shorter one filled with blanks.
    for (size_t i = 0; i < kTitleLength; ++i) header[i] = i < title.size() ? static_cast<uint8_t>(title[i]) : ' ';
    header[kMapModeField] = mapMode;
    header[0x16] = 0x02;  // ROM, RAM and battery
    header[0x17] = 0x0B;  // 2 MiB class
    header[kVersionField] = 0x00;
    // The two fields add up to 0xFFFF: checksum 0x1234 gives complement 0xEDCB.
    store16(rom, headerOffset + kComplementField, checksum ^ 0xFFFFu);
    store16(rom, headerOffset + kChecksumField, checksum);
}

void writeTableEntry(std::vector<uint8_t>& rom, uint32_t index, uint32_t pointer, uint16_t declaredSize)
{
    const uint32_t entry = tableEntryOffset(tableEntryAddress(index));
    store24(rom, entry, pointer);
    store16(rom, entry + kDeclaredSizeField, declaredSize);
}

std::vector<uint8_t> withCopierHeader(std::span<const uint8_t> rom)
{
    std::vector<uint8_t> image(kCopierHeaderSize + rom.size(), 0);
    std::copy(rom.begin(), rom.end(), image.begin() + kCopierHeaderSize);
    return image;
}

std::vector<uint8_t> tileGraphics(uint32_t seed, size_t size)
{
    Random random(seed);
    std::vector<uint8_t> bytes(size, 0);
    for (size_t tile = 0; tile * kTileBytes < size; ++tile) {
        uint8_t* t = bytes.data() + tile * kTileBytes;
        // The last tile may be partial: size 40 leaves 8 bytes for tile 1.
        const size_t room = std::min(kTileBytes, size - tile * kTileBytes);
        switch (random.below(5)) {
        case 0:  // blank
            break;
        case 1: {  // one row pattern repeated down the tile
            const uint8_t a = static_cast<uint8_t>(random.next()), b = static_cast<uint8_t>(random.next());
            for (size_t i = 0; i < room; ++i) t[i] = i % 2 ? b : a;
            break;
        }
        case 2:  // outline box
            for (size_t i = 0; i < room; ++i) {
                // Two bytes make a row in each 16-byte half, so bytes 0, 1, 14 and 15 are the
                // solid top and bottom edges.
                const size_t row = (i % 16) / 2;
                t[i] = (row == 0 || row == 7) ? 0xFF : 0x81;
            }
            break;
        case 3:  // a copy of an earlier tile
            // Tile 0 has nothing before it and stays blank; the test also keeps below() from
            // dividing by 0.
            if (tile > 0) std::copy_n(bytes.data() + random.below(static_cast<uint32_t>(tile)) * kTileBytes, room, t);
            break;
        default:  // noise, sparse in the upper bitplanes
            for (size_t i = 0; i < room; ++i) t[i] = static_cast<uint8_t>(random.next() & (i < 16 ? 0xFF : 0x11));
        }
    }
    return bytes;
}

GameRom buildGameRom(uint32_t seed, size_t romSize, const std::map<uint32_t, std::vector<uint8_t>>& given)
{
    GameRom game;
    game.image.assign(romSize, 0);
    Random random(seed);
    std::vector<uint8_t> block;
    uint32_t offset = kDemoBlocksOffset;
    for (uint32_t index = 0; index < kTableEntries; ++index) {
        // Drawn from the seed whether given or not, so that the other entries stay as they were.
        size_t size = kTileBytes * (16 + random.below(113));
        std::vector<uint8_t> graphics = tileGraphics(seed * 1000 + index, size);
        if (const auto drawn = given.find(index); drawn != given.end()) {
            graphics = drawn->second;
            size = graphics.size();
        }
        // Sized for the worst case before compressing; only the first `length` bytes are then
        // used.
        block.resize(maxBlockLength(size));
        const uint32_t length = compressBlock(graphics, block);
        if (offset + length > romSize) throw std::length_error("ROM too small for its blocks");
        std::copy_n(block.begin(), length, game.image.begin() + offset);
        writeTableEntry(game.image, index, pcToLoRom(offset), static_cast<uint16_t>(size));
        game.pointers.push_back(pcToLoRom(offset));
        game.blockLengths.push_back(length);
        offset += length;
        game.graphics.push_back(std::move(graphics));
    }
    // The first call fills the fields with a placeholder pair so that the checksum can be taken. A
    // value and its complement have bytes adding up to 0x1FE whatever the value, so putting in the
    // real pair leaves a byte sum of the image unchanged.
    writeInternalHeader(game.image, kExpectedTitle, 0x20);
    writeInternalHeader(game.image, kExpectedTitle, 0x20, kLoRomHeaderOffset, romChecksum(game.image));
    return game;
}

