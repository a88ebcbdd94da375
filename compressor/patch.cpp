#include "patch.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "checksum.h"

namespace {

// A changed stretch goes on over fewer equal bytes than this: each action or record costs more.
constexpr size_t kMinEqualRun = 8;
// A run of one byte this long, or longer, becomes an IPS RLE record.
constexpr size_t kMinRleRun = 16;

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

// The target's stretches that differ from the source (positions past the source's end differ),
// each [first, end), joined over equal gaps shorter than kMinEqualRun.
std::vector<std::pair<size_t, size_t>> changedStretches(std::span<const uint8_t> source, std::span<const uint8_t> target)
{
    auto same = [&](size_t i) { return i < source.size() && source[i] == target[i]; };
    std::vector<std::pair<size_t, size_t>> stretches;
    size_t i = 0;
    while (i < target.size()) {
        if (same(i)) {
            ++i;
            continue;
        }
        const size_t first = i;
        size_t end = i;
        while (end < target.size()) {
            size_t equal = end;
            while (equal < target.size() && same(equal) && equal - end < kMinEqualRun) ++equal;
            if (equal == target.size() || equal - end >= kMinEqualRun) break;  // a gap worth keeping
            end = equal;
            while (end < target.size() && !same(end)) ++end;
        }
        stretches.emplace_back(first, end);
        i = end;
    }
    return stretches;
}

// Where a stretch of the target can be copied from: the longest match at a target position in
// the source and in the target before it. Positions that share their first kKeyBytes bytes are
// chained, latest first; a walk tries at most kMaxCandidates of them.
class CopyFinder {
public:
    struct Match {
        size_t from = 0;
        size_t length = 0;
    };

    CopyFinder(std::span<const uint8_t> source, std::span<const uint8_t> target)
        : source_(source), target_(target), bucketBits_(bucketBitsFor(std::max(source.size(), target.size()))),
          sourceHead_(link(source, sourcePrevious_))
    {
        link(target, targetPrevious_);  // a target position's candidates start at its own link
    }

    // The longest source[from..] equal to target[at..].
    Match inSource(size_t at) const
    {
        if (at + kKeyBytes > target_.size()) return {};
        return longest(source_, sourcePrevious_, sourceHead_[bucket(target_, at)], at);
    }

    // The longest target[from..] equal to target[at..] with from < at; the two may overlap, as
    // TargetCopy copies byte by byte.
    Match inTarget(size_t at) const
    {
        if (at + kKeyBytes > target_.size()) return {};
        return longest(target_, targetPrevious_, targetPrevious_[at], at);
    }

    // How far `origin`[from..] and target[at..] agree.
    size_t agreement(std::span<const uint8_t> origin, size_t from, size_t at) const
    {
        size_t length = 0;
        while (from + length < origin.size() && at + length < target_.size() && origin[from + length] == target_[at + length])
            ++length;
        return length;
    }

private:
    static constexpr size_t kKeyBytes = 4;
    static constexpr unsigned kMinBucketBits = 8;
    static constexpr unsigned kMaxBucketBits = 20;
    static constexpr unsigned kMaxCandidates = 256;
    static constexpr uint32_t kNone = UINT32_MAX;

    // About one bucket a byte up to a million of them: a small pair pays for no large table.
    static unsigned bucketBitsFor(size_t bytes)
    {
        unsigned bits = kMinBucketBits;
        while (bits < kMaxBucketBits && (size_t{1} << bits) < bytes) ++bits;
        return bits;
    }

    // Links each position of `bytes` to the latest earlier one in its bucket; gives the buckets'
    // latest positions.
    std::vector<uint32_t> link(std::span<const uint8_t> bytes, std::vector<uint32_t>& previous) const
    {
        std::vector<uint32_t> head(size_t{1} << bucketBits_, kNone);
        previous.assign(bytes.size(), kNone);
        for (size_t i = 0; i + kKeyBytes <= bytes.size(); ++i) {
            uint32_t& latest = head[bucket(bytes, i)];
            previous[i] = latest;
            latest = static_cast<uint32_t>(i);
        }
        return head;
    }

    // The longest agreement with target[at..] among the chain of `origin` positions from `first`.
    Match longest(std::span<const uint8_t> origin, const std::vector<uint32_t>& previous, uint32_t first, size_t at) const
    {
        Match best;
        unsigned tried = 0;
        for (uint32_t from = first; from != kNone && tried < kMaxCandidates; from = previous[from], ++tried)
            consider(best, origin, from, at);
        return best;
    }

    uint32_t bucket(std::span<const uint8_t> bytes, size_t at) const
    {
        const uint32_t key = uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
                             uint32_t{bytes[at + 3]} << 24;
        return (key * 2654435761u) >> (32 - bucketBits_);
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
    unsigned bucketBits_;
    // Declared before the head, which link() fills them for.
    std::vector<uint32_t> sourcePrevious_;
    std::vector<uint32_t> targetPrevious_;
    std::vector<uint32_t> sourceHead_;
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
Step bestStep(const CopyFinder& finder, std::span<const uint8_t> source, std::span<const uint8_t> target, size_t at,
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

}  // namespace

std::vector<uint8_t> makeBpsPatch(std::span<const uint8_t> source, std::span<const uint8_t> target)
{
    Output out;
    out.text("BPS1");
    out.number(source.size());
    out.number(target.size());
    out.number(0);  // no metadata
    const CopyFinder finder(source, target);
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
        if (at + 1 < target.size()) {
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
    out.littleEndian32(crc32Of(source));
    out.littleEndian32(crc32Of(target));
    out.littleEndian32(crc32Of(out.data()));
    return out.take();
}

std::optional<std::vector<uint8_t>> makeIpsPatch(std::span<const uint8_t> source, std::span<const uint8_t> target)
{
    constexpr size_t kReach = size_t{1} << 24;
    constexpr size_t kMaxRecord = 0xFFFF;
    constexpr uint32_t kEofOffset = 0x454F46;  // "EOF": a record here would read as the end
    if (target.size() < source.size()) return std::nullopt;
    Output out;
    out.text("PATCH");
    auto record = [&](size_t offset, size_t end) {
        out.bigEndian(static_cast<uint32_t>(offset), 3);
        size_t run = 1;
        while (offset + run < end && target[offset + run] == target[offset]) ++run;
        if (run == end - offset && run >= kMinRleRun) {
            out.bigEndian(0, 2);
            out.bigEndian(static_cast<uint32_t>(run), 2);
            out.byte(target[offset]);
        } else {
            out.bigEndian(static_cast<uint32_t>(end - offset), 2);
            out.bytes(target.subspan(offset, end - offset));
        }
    };
    for (const auto& [first, end] : changedStretches(source, target)) {
        if (end > kReach) return std::nullopt;
        // Records of at most kMaxRecord bytes; runs of one byte on their own, as RLE.
        size_t at = first;
        while (at < end) {
            // A record at "EOF" would end the patch: it starts a byte earlier, rewriting a byte
            // that already holds the target's value, and reaches past the offset.
            const bool shifted = at == kEofOffset;
            if (shifted) --at;
            size_t run = 1;
            while (at + run < end && run < kMaxRecord && target[at + run] == target[at]) ++run;
            size_t stop;
            if (run >= kMinRleRun) {
                stop = at + run;
            } else {
                stop = at + 1;
                while (stop < end && stop - at < kMaxRecord) {
                    size_t next = 1;
                    while (stop + next < end && next < kMinRleRun && target[stop + next] == target[stop]) ++next;
                    if (next >= kMinRleRun) break;
                    ++stop;
                }
            }
            if (shifted) stop = std::max(stop, at + 2);
            record(at, stop);
            at = stop;
        }
    }
    out.text("EOF");
    return out.take();
}
