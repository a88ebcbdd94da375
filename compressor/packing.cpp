/*
 * Plans an update in memory: which blocks go where in the image and which table pointers follow
 * them, leaving the writing to applyPlan. currentBlocks decodes the block behind each table entry
 * and sets the files' edited flags, so it has to run before planUpdate is asked for the edited
 * files alone. planUpdate then either lays the blocks end to end from the region's base or has
 * placeBlocks find room for the changed ones. Lack of room is no Failure but a Plan with its
 * shortfall set, which a caller must look at before applying it.
 */
#include "packing.h"

#include <algorithm>
#include <cassert>

#include "compress.h"
#include "decompress.h"
#include "graphics_table.h"
#include "layout.h"
#include "compressor_messages.h"
#include "rom.h"

using namespace compressor_messages;

namespace {

bool overlaps(const Extent& a, const Extent& b)
{
    // Ends are exclusive: [10, 20) and [20, 30) are apart. An empty extent strictly inside another
    // still counts, as [15, 15) does in [10, 20), so packAll rules out empty ones first.
    return a.start < b.end && b.start < a.end;
}

// The file's block by the encoder asked for, checked to decode back to the file before it may
// reach any image.
Result<std::vector<uint8_t>> compressChecked(const ListedFile& file, bool optimal)
{
    std::vector<uint8_t> block(maxBlockLength(file.bytes.size()));
    const uint32_t length = optimal ? compressBlockOptimal(file.bytes, block) : compressBlock(file.bytes, block);
    block.resize(length);
    std::vector<uint8_t> check(file.bytes.size() + kDecodeSlack, 0);
    const auto size = static_cast<uint32_t>(file.bytes.size());
    const DecodeResult decoded = decodeBlock(block, size, check);
    // A length of 0 is the encoder's refusal, which compressBlockOptimal gives for an empty file.
    // The decoder must also stop exactly at the block's end; the comparison covers the file's
    // bytes alone, not the slack behind them.
    if (length == 0 || decoded.truncated || decoded.blockLength != length || decoded.producedLength != size ||
        !std::equal(file.bytes.begin(), file.bytes.end(), check.begin()))
        return Failure(kBlockMismatch, file.path);
    return block;
}

bool sameBytesAt(std::span<const uint8_t> data, uint64_t offset, std::span<const uint8_t> bytes)
{
    // The length test comes first, so a block that would run past the end of the data counts as
    // different and is never read there.
    return offset + bytes.size() <= data.size() && std::equal(bytes.begin(), bytes.end(), data.begin() + offset);
}

// Every block from the region's base on, one after the other, in list order.
Result<Plan> packAll(std::span<const uint8_t> data, std::span<const CurrentBlock> table,
                     std::span<const ListedFile> files, const Region& region, bool optimal)
{
    Plan plan;
    std::vector<uint8_t> staging;
    for (size_t i = 0; i < files.size(); ++i) {
        Result<std::vector<uint8_t>> block = compressChecked(files[i], optimal);
        if (!block.ok()) return block.failure();
        plan.regionNeeded += block->size();
        if (plan.shortfall) continue;  // the rest still count, to say how much room they all need
        // With a region of 100 bytes and 70 staged, a block of 40 sets the shortfall. Later blocks
        // are then only counted, even one of 20 that would fit, so list order holds.
        if (staging.size() + block->size() > region.size) {
            plan.shortfall = Plan::Shortfall{i, region.size};
            continue;
        }
        const uint32_t offset = region.base + static_cast<uint32_t>(staging.size());
        const CurrentBlock& current = table[files[i].tableIndex];
        // Only a moved or altered block is reported as a change, yet all staged blocks are
        // written.
        if (offset != current.offset || !sameBytesAt(data, offset, *block))
            plan.changes.push_back({i, static_cast<uint32_t>(current.extent.end - current.extent.start),
                                    static_cast<uint32_t>(block->size()), offset});
        // One pointer per file in list order, since applyPlan looks them up by the log entry's
        // index; after a shortfall the list stays shorter than the files.
        plan.newPointers.push_back(tablePointerFor(offset));
        staging.insert(staging.end(), block->begin(), block->end());
        plan.progress.push_back(static_cast<uint32_t>(staging.size()));
    }
    plan.regionUsed = staging.size();

    // An entry that is not repacked keeps its pointer: the blocks must not cover what it reads.
    std::vector<bool> listed(table.size(), false);
    for (const ListedFile& file : files) listed[file.tableIndex] = true;
    // Only the part of the region really filled counts, so an unlisted block further on in the
    // region does no harm.
    const Extent written{region.base, region.base + staging.size()};
    for (uint32_t index = 0; index < table.size(); ++index) {
        const Extent& extent = table[index].extent;
        if (!listed[index] && extent.start < extent.end && overlaps(extent, written))
            return Failure(kRegionOverBlock, tableEntryAddress(index), static_cast<uint32_t>(extent.start),
                           static_cast<uint32_t>(extent.end - 1));
    }
    if (!staging.empty()) plan.writes.push_back({region.base, std::move(staging)});
    return plan;
}

// May entry `index`'s new block go over its old one? Only where that block is whole, no other
// entry's block shares a byte of it, and it keeps clear of the header and the table.
std::optional<Extent> reusableBlock(std::span<const CurrentBlock> table, uint32_t index)
{
    const CurrentBlock& own = table[index];
    if (!own.whole || own.extent.start == own.extent.end) return std::nullopt;
    for (uint32_t other = 0; other < table.size(); ++other)
        if (other != index && overlaps(table[other].extent, own.extent)) return std::nullopt;
    const Region asRegion{static_cast<uint32_t>(own.extent.start), static_cast<uint32_t>(own.extent.end - own.extent.start)};
    // The old block has to pass the same check as a region given for the update.
    if (!checkRegion(asRegion).ok()) return std::nullopt;
    return own.extent;
}

// The edited files' blocks alone, wherever placeBlocks puts them; every other block stays.
Result<Plan> packEdited(std::span<const CurrentBlock> table, std::span<const ListedFile> files, const Region& region,
                        bool optimal)
{
    // The last file listed for an entry is its file.
    std::vector<std::optional<size_t>> fileOf(table.size());
    for (size_t i = 0; i < files.size(); ++i) fileOf[files[i].tableIndex] = i;

    Plan plan;
    plan.newPointers.assign(files.size(), std::nullopt);
    std::vector<Extent> taken;
    std::vector<size_t> moving;  // files, in list order
    std::vector<BlockToPlace> toPlace;
    std::vector<std::vector<uint8_t>> blocks;
    // These blocks stay where they are, so placeBlocks must keep clear of them. An entry whose
    // last listed file is unedited is among them, even if an earlier file for it was edited.
    for (uint32_t index = 0; index < table.size(); ++index)
        if (!fileOf[index] || !files[*fileOf[index]].edited) taken.push_back(table[index].extent);
    for (size_t i = 0; i < files.size(); ++i) {
        // An earlier file for the same entry is passed over and its new pointer stays empty, so it
        // cannot compete with the last one.
        if (!files[i].edited || fileOf[files[i].tableIndex] != i) continue;
        Result<std::vector<uint8_t>> block = compressChecked(files[i], optimal);
        if (!block.ok()) return block.failure();
        moving.push_back(i);
        // moving, toPlace and blocks grow together: index k means the same file in all three, and
        // in the layout's offsets.
        toPlace.push_back({files[i].tableIndex, static_cast<uint32_t>(block->size()), reusableBlock(table, files[i].tableIndex)});
        blocks.push_back(std::move(*block));
    }

    const Layout layout = placeBlocks(region, taken, toPlace);
    plan.regionNeeded = layout.regionNeeded;
    plan.regionUsed = layout.regionUsed;
    // The plan goes back without writes or changes, and with no pointer set.
    if (layout.unplaced) {
        plan.shortfall = Plan::Shortfall{moving[*layout.unplaced], layout.regionFree, toPlace[*layout.unplaced].length,
                                         layout.largestPiece};
        return plan;
    }
    for (size_t k = 0; k < moving.size(); ++k) {
        const size_t i = moving[k];
        const CurrentBlock& current = table[files[i].tableIndex];
        const uint32_t offset = layout.offsets[k];
        // A block over its own old one keeps the pointer as the image has it.
        if (offset != current.offset) plan.newPointers[i] = tablePointerFor(offset);
        plan.changes.push_back({i, static_cast<uint32_t>(current.extent.end - current.extent.start),
                                toPlace[k].length, offset});
        plan.writes.push_back({offset, std::move(blocks[k])});
    }
    return plan;
}

}  // namespace

CurrentBlock currentBlock(std::span<const uint8_t> data, uint32_t index, std::vector<uint8_t>& decoded)
{
    const size_t position = tableEntryOffset(tableEntryAddress(index));
    decoded.clear();
    // An entry past the end of the data gives a default block and leaves nothing decoded.
    if (position + kTableEntrySize > data.size()) return {};
    CurrentBlock current;
    current.offset = loRomToPc(load24(data, position));
    const uint32_t declared = load16(data, position + kDeclaredSizeField);
    // A pointer past the data is pulled back to its end: offset 600000 in 524288 bytes starts at
    // 524288. The start then differs from the offset, so the block is not whole.
    const size_t start = std::min<size_t>(current.offset, data.size());
    decoded.assign(size_t{declared} + kDecodeSlack, 0);
    const DecodeResult result = decodeBlock(data.subspan(start), declared, decoded);
    decoded.resize(result.producedLength);
    current.extent = {start, start + result.blockLength};
    current.whole = !result.truncated && start == current.offset;
    return current;
}

std::vector<CurrentBlock> currentBlocks(std::span<const uint8_t> data, std::span<ListedFile> files)
{
    std::vector<CurrentBlock> table;
    std::vector<uint8_t> decoded;
    for (uint32_t index = 0; index < kTableEntries; ++index) {
        table.push_back(currentBlock(data, index, decoded));
        // Several files may name one entry, and each is compared with it. A block that is not
        // whole marks its files as edited whatever their bytes, and a difference in length alone
        // is enough too.
        for (ListedFile& file : files)
            if (file.tableIndex == index)
                file.edited = !table.back().whole || !std::equal(decoded.begin(), decoded.end(), file.bytes.begin(), file.bytes.end());
    }
    return table;
}

Result<Plan> planUpdate(std::span<const uint8_t> data, std::span<const CurrentBlock> table,
                        std::span<const ListedFile> files, const Region& region, bool onlyEdited, bool optimal)
{
    assert(table.size() == kTableEntries);
    return onlyEdited ? packEdited(table, files, region, optimal) : packAll(data, table, files, region, optimal);
}

Overwritten unusedBytesOverwritten(std::span<const uint8_t> data, std::span<const CurrentBlock> table,
                                   std::span<const Write> writes)
{
    // One flag per byte of the data, set where a table entry's current block lies, including the
    // blocks about to be replaced.
    std::vector<bool> used(data.size(), false);
    for (const CurrentBlock& block : table)
        std::fill(used.begin() + static_cast<ptrdiff_t>(block.extent.start),
                  used.begin() + static_cast<ptrdiff_t>(block.extent.end), true);
    Overwritten found;
    for (const Write& write : writes) {
        // Bytes written past the present end replace nothing, so they are left out.
        const size_t end = std::min(data.size(), size_t{write.offset} + write.bytes.size());
        for (size_t at = write.offset; at < end; ++at) {
            // 0x00 and 0xFF are taken for filler and not counted.
            if (used[at] || data[at] == 0x00 || data[at] == 0xFF) continue;
            // The writes of packEdited follow list order, not address order, so the lowest offset
            // has to be sought by comparison.
            if (found.count == 0 || at < found.first) found.first = static_cast<uint32_t>(at);
            ++found.count;
        }
    }
    return found;
}
