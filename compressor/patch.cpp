#include "patch.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <deque>
#include <optional>
#include <string_view>

#include "checksum.h"

namespace {

class Output {
public:
    void bytes(std::span<const uint8_t> data) { out_.insert(out_.end(), data.begin(), data.end()); }
    void text(std::string_view text) { out_.insert(out_.end(), text.begin(), text.end()); }
    void byte(uint8_t value) { out_.push_back(value); }
    // BPS's number: 7 bits a byte, low first, the last byte's high bit set, one subtracted
    // after every byte but the last so that each value has one form.
    void number(uint64_t value)
    {
        for (;;) {
            const auto low = static_cast<uint8_t>(value & 0x7F);
            value >>= 7;
            if (value == 0) {
                byte(0x80 | low);
                return;
            }
            byte(low);
            --value;
        }
    }
    void bigEndian(uint32_t value, unsigned width)
    {
        for (unsigned i = width; i-- > 0;) byte(static_cast<uint8_t>(value >> (8 * i)));
    }
    void littleEndian32(uint32_t value)
    {
        for (unsigned i = 0; i < 4; ++i) byte(static_cast<uint8_t>(value >> (8 * i)));
    }
    const std::vector<uint8_t>& data() const { return out_; }
    std::vector<uint8_t> take() { return std::move(out_); }

private:
    std::vector<uint8_t> out_;
};

// How many bytes a[0..] and b[0..] share, at most n: eight bytes a compare, for the long equal
// stretches of two images that differ in an edit.
size_t equalPrefix(const uint8_t* a, const uint8_t* b, size_t n)
{
    size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= n; i += 8) {
            uint64_t x, y;
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, b + i, 8);
            if (x != y) return i + static_cast<size_t>(std::countr_zero(x ^ y)) / 8;
        }
    }
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

// Where a stretch of the target can be copied from: the longest match at a target position in
// the source and in the target before it. Positions that share their first kKeyBytes bytes are
// chained, latest first; a walk tries at most kMaxCandidates of them. Only the positions given
// are chained: the source's in `searched`, the target's in `written` as the walk passes them.
class CopyFinder {
public:
    struct Match {
        size_t from = 0;
        size_t length = 0;
    };

    CopyFinder(std::span<const uint8_t> source, std::span<const uint8_t> target, std::span<const SourceStretch> searched,
               std::span<const std::pair<size_t, size_t>> written)
        : source_(source), target_(target), written_(written),
          sourceChains_(bucketBitsFor(sizeOf(searched, source.size()))),
          targetChains_(bucketBitsFor(sizeOf(written, target.size())))
    {
        for (const SourceStretch& stretch : searched)
            for (size_t i = stretch.start; i < std::min(stretch.end, source.size()) && i + kKeyBytes <= source.size(); ++i)
                sourceChains_.add(i, bucket(source, i, sourceChains_.bits()));
    }

    // The longest source[from..] equal to target[at..].
    Match inSource(size_t at) const
    {
        if (at + kKeyBytes > target_.size()) return {};
        return longest(source_, sourceChains_, sourceChains_.latest(bucket(target_, at, sourceChains_.bits())), at);
    }

    // The longest target[from..] equal to target[at..] with from < at; the two may overlap, as
    // TargetCopy copies byte by byte.
    Match inTarget(size_t at)
    {
        if (at + kKeyBytes > target_.size()) return {};
        chainTargetBefore(at);
        return longest(target_, targetChains_, targetChains_.latest(bucket(target_, at, targetChains_.bits())), at);
    }

    // How far `origin`[from..] and target[at..] agree.
    size_t agreement(std::span<const uint8_t> origin, size_t from, size_t at) const
    {
        if (from >= origin.size() || at >= target_.size()) return 0;
        const size_t most = std::min(origin.size() - from, target_.size() - at);
        return equalPrefix(origin.data() + from, target_.data() + at, most);
    }

private:
    static constexpr size_t kKeyBytes = 4;
    static constexpr unsigned kMinBucketBits = 8;
    static constexpr unsigned kMaxBucketBits = 20;
    static constexpr unsigned kMaxCandidates = 256;
    static constexpr uint32_t kNone = UINT32_MAX;

    // The positions added, each linked to the one added before it in its bucket.
    class Chains {
    public:
        explicit Chains(unsigned bits) : bits_(bits), head_(size_t{1} << bits, kNone) {}
        unsigned bits() const { return bits_; }
        void add(size_t position, uint32_t bucket)
        {
            previous_.push_back(head_[bucket]);
            positions_.push_back(static_cast<uint32_t>(position));
            head_[bucket] = static_cast<uint32_t>(positions_.size() - 1);
        }
        uint32_t latest(uint32_t bucket) const { return head_[bucket]; }
        uint32_t before(uint32_t link) const { return previous_[link]; }
        size_t position(uint32_t link) const { return positions_[link]; }

    private:
        unsigned bits_;
        std::vector<uint32_t> head_;
        std::vector<uint32_t> previous_;
        std::vector<uint32_t> positions_;
    };

    template <typename Stretch>
    static size_t sizeOf(std::span<const Stretch> stretches, size_t most)
    {
        size_t bytes = 0;
        for (const auto& stretch : stretches) {
            const auto [start, end] = stretch;
            bytes += std::min<size_t>(end, most) - std::min<size_t>(start, most);
        }
        return bytes;
    }

    // About one bucket a position chained, up to a million of them: a small edit pays for no
    // large table.
    static unsigned bucketBitsFor(size_t positions)
    {
        unsigned bits = kMinBucketBits;
        while (bits < kMaxBucketBits && (size_t{1} << bits) < positions) ++bits;
        return bits;
    }

    // Chains the target's positions of `written` before `at` that are not chained yet.
    void chainTargetBefore(size_t at)
    {
        for (; nextWritten_ < written_.size(); ++nextWritten_) {
            const auto [start, end] = written_[nextWritten_];
            for (size_t i = std::max(start, targetChained_); i < std::min(end, at) && i + kKeyBytes <= target_.size(); ++i)
                targetChains_.add(i, bucket(target_, i, targetChains_.bits()));
            targetChained_ = std::max(targetChained_, std::min(end, at));
            if (end > at) return;
        }
    }

    // The longest agreement with target[at..] among the chain of `origin` positions from `first`.
    Match longest(std::span<const uint8_t> origin, const Chains& chains, uint32_t first, size_t at) const
    {
        Match best;
        unsigned tried = 0;
        for (uint32_t link = first; link != kNone && tried < kMaxCandidates; link = chains.before(link), ++tried)
            consider(best, origin, chains.position(link), at);
        return best;
    }

    static uint32_t bucket(std::span<const uint8_t> bytes, size_t at, unsigned bits)
    {
        const uint32_t key = uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
                             uint32_t{bytes[at + 3]} << 24;
        return (key * 2654435761u) >> (32 - bits);
    }

    void consider(Match& best, std::span<const uint8_t> origin, size_t from, size_t at) const
    {
        if (best.length > 0 && (at + best.length >= target_.size() || from + best.length >= origin.size() ||
                                origin[from + best.length] != target_[at + best.length]))
            return;  // cannot be longer than the best so far
        const size_t length = agreement(origin, from, at);
        if (length > best.length) best = {from, length};
    }

    std::span<const uint8_t> source_;
    std::span<const uint8_t> target_;
    std::span<const std::pair<size_t, size_t>> written_;
    Chains sourceChains_;
    Chains targetChains_;
    size_t nextWritten_ = 0;     // the first stretch of written_ not chained to its end
    size_t targetChained_ = 0;   // the target chained up to here
};

// The bytes BPS's number takes for a value.
size_t numberLength(uint64_t value)
{
    size_t length = 1;
    while (value >>= 7) {
        --value;
        ++length;
    }
    return length;
}

// BPS's signed offset, relative to where the last copy of its kind ended.
uint64_t relativeOffset(size_t from, size_t last)
{
    return from >= last ? uint64_t{from - last} << 1 : (uint64_t{last - from} << 1) | 1;
}

// A step this long is not weighed against the next byte's.
constexpr size_t kLongStep = 256;

enum BpsAction : uint64_t { sourceRead = 0, targetRead = 1, sourceCopy = 2, targetCopy = 3 };

// One way to go on at a target position: what it writes, from where, and what it costs.
struct Step {
    BpsAction action = targetRead;
    size_t from = 0;
    size_t length = 0;
    size_t cost = 0;
    // Bytes saved against writing the same bytes as literals.
    long long gain() const { return static_cast<long long>(length) - static_cast<long long>(cost); }
};

// The best step at `at`: the source's bytes in place (SourceRead), a copy from anywhere in the
// source or from the target written so far (the copy that ends where the last one of its kind
// did is tried first, its offset being the cheapest), each weighed by the bytes it saves.
Step bestStep(CopyFinder& finder, std::span<const uint8_t> source, std::span<const uint8_t> target, size_t at,
              size_t sourceOffset, size_t targetOffset)
{
    Step best;
    auto weigh = [&](BpsAction action, size_t from, size_t length, size_t last) {
        if (length == 0) return;
        Step step{action, from, length, numberLength((length - 1) << 2 | action)};
        if (action == sourceCopy || action == targetCopy) step.cost += numberLength(relativeOffset(from, last));
        if (step.gain() > best.gain()) best = step;
    };
    weigh(sourceRead, at, finder.agreement(source, at, at), 0);
    weigh(sourceCopy, sourceOffset, finder.agreement(source, sourceOffset, at), sourceOffset);
    const CopyFinder::Match inSource = finder.inSource(at);
    weigh(sourceCopy, inSource.from, inSource.length, sourceOffset);
    if (targetOffset < at) weigh(targetCopy, targetOffset, finder.agreement(target, targetOffset, at), targetOffset);
    const CopyFinder::Match inTarget = finder.inTarget(at);
    weigh(targetCopy, inTarget.from, inTarget.length, targetOffset);
    return best;
}


// The target's stretches that differ from the source, each [first, end), exactly: positions
// past the source's end differ.
std::vector<std::pair<size_t, size_t>> changedRuns(std::span<const uint8_t> source, std::span<const uint8_t> target)
{
    std::vector<std::pair<size_t, size_t>> runs;
    const size_t common = std::min(source.size(), target.size());
    size_t at = 0;
    while (at < common) {
        at += equalPrefix(target.data() + at, source.data() + at, common - at);
        if (at == common) break;
        size_t end = at;
        while (end < common && target[end] != source[end]) ++end;
        runs.emplace_back(at, end);
        at = end;
    }
    if (target.size() > common) {
        if (!runs.empty() && runs.back().second == common) runs.back().second = target.size();
        else runs.emplace_back(common, target.size());
    }
    return runs;
}

constexpr size_t kIpsReach = size_t{1} << 24;  // what a 3-byte offset names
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

namespace {

std::vector<uint8_t> bpsPatch(std::span<const uint8_t> source, std::span<const uint8_t> target, CopyFinder& finder,
                              uint32_t sourceCrc)
{
    Output out;
    out.text("BPS1");
    out.number(source.size());
    out.number(target.size());
    out.number(0);  // no metadata
    size_t at = 0;
    size_t literalsFrom = 0;  // the literals waiting for a TargetRead are target[literalsFrom, at)
    size_t sourceOffset = 0;
    size_t targetOffset = 0;
    auto flushLiterals = [&] {
        if (literalsFrom == at) return;
        out.number((at - literalsFrom - 1) << 2 | targetRead);
        out.bytes(target.subspan(literalsFrom, at - literalsFrom));
    };
    // The next byte's best step, looked at before this byte was left a literal: a literal moves
    // neither offset, so it is the best step there still.
    std::optional<Step> ahead;
    while (at < target.size()) {
        const Step step = ahead ? *ahead : bestStep(finder, source, target, at, sourceOffset, targetOffset);
        ahead.reset();
        // A step that saves nothing, or one that a step from the next byte beats by more than the
        // literal it costs, leaves this byte a literal. Amid literals a step must save more than
        // one byte, the header of the TargetRead that it splits off.
        if (step.gain() <= (literalsFrom < at ? 1 : 0)) {
            ++at;
            continue;
        }
        // A long step is taken as it is: the next byte's could beat it by a byte or two at most.
        if (step.length < kLongStep && at + 1 < target.size()) {
            const Step next = bestStep(finder, source, target, at + 1, sourceOffset, targetOffset);
            if (next.gain() > step.gain() + 1) {
                ahead = next;
                ++at;
                continue;
            }
        }
        flushLiterals();
        out.number((step.length - 1) << 2 | step.action);
        if (step.action == sourceCopy) {
            out.number(relativeOffset(step.from, sourceOffset));
            sourceOffset = step.from + step.length;
        } else if (step.action == targetCopy) {
            out.number(relativeOffset(step.from, targetOffset));
            targetOffset = step.from + step.length;
        }
        at += step.length;
        literalsFrom = at;
    }
    flushLiterals();
    out.littleEndian32(sourceCrc);
    out.littleEndian32(crc32Of(target));
    out.littleEndian32(crc32Of(out.data()));
    return out.take();
}

}  // namespace

std::vector<uint8_t> makeBpsPatch(std::span<const uint8_t> source, std::span<const uint8_t> target)
{
    const SourceStretch everything[] = {{0, source.size()}};
    const std::pair<size_t, size_t> everywhere[] = {{0, target.size()}};
    CopyFinder finder(source, target, everything, everywhere);
    return bpsPatch(source, target, finder, crc32Of(source));
}

std::vector<uint8_t> makeBpsPatch(std::span<const uint8_t> source, std::span<const uint8_t> target, const KnownSource& known)
{
    // What the target changes, and a few bytes either side: a repeat may start in the equal
    // bytes just before a change.
    constexpr size_t kMargin = 16;
    std::vector<std::pair<size_t, size_t>> written;
    for (const auto& [first, end] : changedRuns(source, target)) {
        const size_t start = first > kMargin ? first - kMargin : 0;
        const size_t stop = std::min(end + kMargin, target.size());
        if (!written.empty() && start <= written.back().second) written.back().second = stop;
        else written.emplace_back(start, stop);
    }
    CopyFinder finder(source, target, known.searched, written);
    assert(!known.crc || *known.crc == crc32Of(source));
    return bpsPatch(source, target, finder, known.crc ? *known.crc : crc32Of(source));
}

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
