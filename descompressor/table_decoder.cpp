/*
 * Walks the pointer table with the ROM's one read position: each turn seeks to an entry, reads its
 * pointer and size, then seeks away to the block, so the entry is sought afresh every time. The
 * first failure drops what was decoded before it.
 */
#include "table_decoder.h"

#include "block_format.h"
#include "decompress.h"
#include "graphics_table.h"
#include "descompressor_messages.h"
#include "rom.h"

using namespace descompressor_messages;

Result<std::vector<Graphic>> decodeTable(Rom& rom)
{
    std::vector<Graphic> graphics;
    graphics.reserve(kTableEntries);
    for (uint32_t index = 0; index < kTableEntries; ++index) {
        const uint32_t entryAddress = tableEntryAddress(index);
        rom.seek(entryAddress, ADDR_LOROM);
        if (rom.bytesLeft() < kTableEntrySize) return Failure(kEntryOutsideRom, entryAddress);
        const uint32_t pointer = rom.readLong();
        const auto declaredSize = static_cast<uint16_t>(rom.readWord());

        // Room past the declared size for the decoder; the resize below cuts the block to what was
        // really produced.
        std::vector<uint8_t> block(size_t{declaredSize} + kDecodeSlack, 0);
        rom.seek(pointer, ADDR_LOROM);
        const DecodeResult decoded = decompressBlock(rom, declaredSize, block);
        if (decoded.truncated) return Failure(kBlockOutsideRom, entryAddress, pointer);
        block.resize(decoded.producedLength);
        graphics.push_back({entryAddress, pointer, decoded.blockLength, std::move(block)});
    }
    return graphics;
}
