// Where a stretch of the target can be copied from, for the BPS writer.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "patch.h"
#include "patch_bytes.h"

namespace patching {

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
          sourceChains_(bucketBitsFor(sizeOf(searched, source.size())), sizeOf(searched, source.size())),
          targetChains_(bucketBitsFor(sizeOf(written, target.size())), sizeOf(written, target.size()))
    {
        assert(source.size() < kNone && target.size() < kNone);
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

    // For a walk from the target's start again: the target chained anew as that walk passes it.
    void restartTarget()
    {
        targetChains_.clear();
        nextWritten_ = 0;
        targetChained_ = 0;
    }

    // The longest agreement with target[at..], of kNearLength bytes or more, from a position of
    // `origin` below `end` within kNearDistance of `cursor` (the cursor itself left out: that one
    // is the caller's), the nearest of equal ones.
    Match nearby(std::span<const uint8_t> origin, size_t cursor, size_t at, size_t end) const
    {
        Match best;
        end = std::min(end, origin.size());
        if (at + kNearLength > target_.size() || end < kNearLength) return best;
        // Every start that leaves kNearLength bytes before `end`, the nearest first.
        const size_t lowest = cursor > kNearDistance ? cursor - kNearDistance : 0;
        const size_t highest = std::min(cursor + kNearDistance, end - kNearLength);
        const uint8_t first = target_[at];
        for (size_t distance = 1; distance <= kNearDistance; ++distance)
            for (const size_t from : {cursor + distance, cursor - distance}) {
                if (from < lowest || from > highest || origin[from] != first) continue;
                if (origin[from + 1] != target_[at + 1] || origin[from + 2] != target_[at + 2]) continue;
                const size_t length = std::min(agreement(origin, from, at), end - from);
                if (length > best.length) best = {from, length};
            }
        return best.length >= kNearLength ? best : Match{};
    }

    // How far `origin`[from..] and target[at..] agree.
    size_t agreement(std::span<const uint8_t> origin, size_t from, size_t at) const
    {
        if (from >= origin.size() || at >= target_.size()) return 0;
        // Most places asked about differ at once: no call for those.
        if (origin[from] != target_[at]) return 0;
        const size_t most = std::min(origin.size() - from, target_.size() - at);
        return equalPrefix(origin.data() + from, target_.data() + at, most);
    }

private:
    static constexpr size_t kKeyBytes = 4;
    static constexpr size_t kNearLength = 3;
    static constexpr size_t kNearDistance = 8;
    static constexpr unsigned kMinBucketBits = 8;
    static constexpr unsigned kMaxBucketBits = 20;
    static constexpr unsigned kMaxCandidates = 256;
    static constexpr uint32_t kNone = UINT32_MAX;

    // The positions added, each linked to the one added before it in its bucket.
    class Chains {
    public:
        explicit Chains(unsigned bits, size_t positions) : bits_(bits), head_(size_t{1} << bits, kNone)
        {
            previous_.reserve(positions);
            positions_.reserve(positions);
        }
        unsigned bits() const { return bits_; }
        void add(size_t position, uint32_t bucket)
        {
            previous_.push_back(head_[bucket]);
            positions_.push_back(static_cast<uint32_t>(position));
            head_[bucket] = static_cast<uint32_t>(positions_.size() - 1);
        }
        uint32_t latest(uint32_t bucket) const { return head_[bucket]; }
        void clear()
        {
            std::fill(head_.begin(), head_.end(), kNone);
            previous_.clear();
            positions_.clear();
        }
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

}  // namespace patching
