#include <algorithm>
#include <deque>
#include <optional>

#include "patch.h"
#include "patch_bytes.h"

using namespace patching;

namespace {

constexpr size_t kIpsMaxLength = 0xFFFF;
constexpr size_t kIpsHeader = 5;     // offset and length
constexpr size_t kIpsRleRecord = 8;  // offset, zero, count and the byte
constexpr size_t kIpsEofOffset = 0x454F46;  // "EOF": a record there would read as the end

// The changed stretches that one choice of records covers best together: those whose equal gap
// is shorter than a record's header (bridged at a byte each), or lies in a run of one byte that
// reaches both (an RLE record takes it whole). Past a gap of neither kind, no record gains by
// reaching across. A stretch at "EOF" starts a byte earlier, where a record may start.
std::vector<std::pair<size_t, size_t>> ipsClusters(std::span<const uint8_t> target, std::span<const std::pair<size_t, size_t>> changed)
{
    std::vector<std::pair<size_t, size_t>> clusters;
    for (const auto& [first, end] : changed) {
        if (!clusters.empty()) {
            const size_t last = clusters.back().second;
            const bool oneRun = std::all_of(target.begin() + last - 1, target.begin() + first + 1,
                                            [&](uint8_t byte) { return byte == target[last - 1]; });
            if (first - last < kIpsHeader || oneRun) {
                clusters.back().second = end;
                continue;
            }
        }
        clusters.emplace_back(first == kIpsEofOffset ? first - 1 : first, end);
    }
    return clusters;
}

struct IpsRecord {
    size_t offset = 0;
    size_t length = 0;
    bool rle = false;
};

// The records that write target[first, end) for the fewest bytes: each position either left as
// the source has it (when it holds the target's byte), or in a record of its bytes (the header
// and a byte each) or of one repeated byte (a fixed size), no record longer than IPS counts nor
// starting at "EOF". The cheapest cover of a longer prefix is never cheaper than that of a
// shorter, so an RLE record best starts where its run does.
std::vector<IpsRecord> cheapestRecords(std::span<const uint8_t> source, std::span<const uint8_t> target, size_t first,
                                       size_t end)
{
    const size_t n = end - first;
    std::vector<uint64_t> cost(n + 1, 0);
    std::vector<IpsRecord> last(n + 1);  // the record that ends the cheapest cover of each prefix
    auto mayStart = [&](size_t i) { return first + i != kIpsEofOffset; };
    std::deque<size_t> literalStarts;  // by rising cost[i] - i
    size_t runStart = 0;
    for (size_t j = 1; j <= n; ++j) {
        const size_t at = first + j - 1;
        if (mayStart(j - 1)) {
            while (!literalStarts.empty() && cost[literalStarts.back()] + j - 1 >= cost[j - 1] + literalStarts.back())
                literalStarts.pop_back();
            literalStarts.push_back(j - 1);
        }
        while (!literalStarts.empty() && j - literalStarts.front() > kIpsMaxLength) literalStarts.pop_front();
        if (j > 1 && target[at] != target[at - 1]) runStart = j - 1;
        uint64_t best = UINT64_MAX;
        if (at < source.size() && source[at] == target[at]) {
            best = cost[j - 1];
            last[j] = {};
        }
        if (!literalStarts.empty()) {
            const size_t i = literalStarts.front();
            if (cost[i] + kIpsHeader + (j - i) < best) {
                best = cost[i] + kIpsHeader + (j - i);
                last[j] = {first + i, j - i, false};
            }
        }
        size_t i = std::max(runStart, j > kIpsMaxLength ? j - kIpsMaxLength : 0);
        if (!mayStart(i)) ++i;
        if (i < j && cost[i] + kIpsRleRecord < best) {
            best = cost[i] + kIpsRleRecord;
            last[j] = {first + i, j - i, true};
        }
        cost[j] = best;
    }
    std::vector<IpsRecord> records;
    for (size_t j = n; j > 0;) {
        if (last[j].length == 0) {
            --j;
            continue;
        }
        records.push_back(last[j]);
        j = last[j].offset - first;
    }
    std::reverse(records.begin(), records.end());
    return records;
}


}  // namespace

std::optional<std::vector<uint8_t>> makeIpsPatch(std::span<const uint8_t> source, std::span<const uint8_t> target)
{
    if (target.size() < source.size()) return std::nullopt;
    const std::vector<std::pair<size_t, size_t>> changed = changedRuns(source, target);
    if (!changed.empty() && changed.back().second > kIpsReach) return std::nullopt;
    Output out;
    out.text("PATCH");
    for (const auto& [first, end] : ipsClusters(target, changed)) {
        for (const IpsRecord& record : cheapestRecords(source, target, first, end)) {
            out.bigEndian(static_cast<uint32_t>(record.offset), 3);
            if (record.rle) {
                out.bigEndian(0, 2);
                out.bigEndian(static_cast<uint32_t>(record.length), 2);
                out.byte(target[record.offset]);
            } else {
                out.bigEndian(static_cast<uint32_t>(record.length), 2);
                out.bytes(target.subspan(record.offset, record.length));
            }
        }
    }
    out.text("EOF");
    return out.take();
}
