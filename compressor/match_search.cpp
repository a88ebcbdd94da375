#include "match_search.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "descompressor/block_format.h"

namespace {

constexpr int32_t kNone = -1;
// Prefixes share a few buckets, as many as the input has bytes but few enough to stay in the
// first-level cache; a list thus holds other prefixes too, which the walk passes over.
constexpr unsigned kMinBucketBits = 8;
constexpr unsigned kMaxBucketBits = 12;

// Bytes that match from c and p onward, counted from `known` on and never past `limit`
// (p + limit lies inside the input, and c < p). One byte at a time: fast where most
// candidates fail at once.
uint32_t matchLength(std::span<const uint8_t> input, size_t c, size_t p, uint32_t known, uint32_t limit)
{
    uint32_t length = known;
    while (length < limit && input[c + length] == input[p + length]) ++length;
    return length;
}

// The same count, eight bytes at a time: fast where matches tend to be long.
uint32_t longMatchLength(std::span<const uint8_t> input, size_t c, size_t p, uint32_t known, uint32_t limit)
{
    uint32_t length = known;
    if constexpr (std::endian::native == std::endian::little) {
        // The first differing byte is the lowest set byte of the XOR.
        while (length + 8 <= limit) {
            uint64_t a;
            uint64_t b;
            std::memcpy(&a, input.data() + c + length, 8);
            std::memcpy(&b, input.data() + p + length, 8);
            if (a != b) return length + static_cast<uint32_t>(std::countr_zero(a ^ b) / 8);
            length += 8;
        }
    }
    return matchLength(input, c, p, length, limit);
}

uint32_t lengthLimit(std::span<const uint8_t> input, size_t p)
{
    return static_cast<uint32_t>(std::min<size_t>(kMaxReferenceLength, input.size() - p));
}

size_t windowStart(size_t p)
{
    return p > kMaxDistance ? p - kMaxDistance : 0;
}

}  // namespace

Match PlainSearch::find(size_t p) const
{
    const uint32_t limit = lengthLimit(input_, p);
    Match best;
    for (size_t c = windowStart(p); c < p; ++c) {
        if (input_[c] != input_[p]) continue;
        const uint32_t length = matchLength(input_, c, p, 1, limit);
        if (length >= kMaxReferenceLength) return {kMaxReferenceLength, static_cast<uint32_t>(p - c)};
        if (length >= kMinReferenceLength && length > best.length) best = {length, static_cast<uint32_t>(p - c)};
    }
    return best;
}

IndexedSearch::IndexedSearch(std::span<const uint8_t> input)
    : input_(input),
      bucketBits_(std::clamp(static_cast<unsigned>(std::bit_width(input.size())), kMinBucketBits, kMaxBucketBits)),
      heads_(size_t{1} << bucketBits_, kNone),
      next_(std::make_unique_for_overwrite<int32_t[]>(input.size())),
      runs_(std::make_unique_for_overwrite<uint32_t[]>(input.size()))
{
    // One pass from the end: each position links to the next one of its bucket, the last
    // position seen in a bucket ends up its head, and run lengths count up as we go.
    const size_t count = input.size();
    if (count == 0) return;
    next_[count - 1] = kNone;
    runs_[count - 1] = 1;
    uint32_t run = 1;
    for (size_t c = count - 1; c-- > 0;) {
        run = input[c] == input[c + 1] ? run + 1 : 1;
        runs_[c] = run;
        const size_t key = bucket(c);
        next_[c] = heads_[key];
        heads_[key] = static_cast<int32_t>(c);
    }
}

size_t IndexedSearch::bucket(size_t position) const
{
    const uint32_t prefix = input_[position] | uint32_t{input_[position + 1]} << 8;
    return (prefix * 0x9E3779B1u) >> (32 - bucketBits_);
}

Match IndexedSearch::find(size_t p)
{
    if (p + kMinReferenceLength > input_.size()) return {};
    // Positions leave in ascending order, so the one leaving heads its bucket's list.
    for (const size_t window = windowStart(p); expired_ < window; ++expired_) heads_[bucket(expired_)] = next_[expired_];
    const int32_t head = heads_[bucket(p)];
    const uint32_t limit = lengthLimit(input_, p);
    if (input_[p] == input_[p + 1]) return findInRuns(p, head, limit);

    Match best;
    for (int32_t c = head; c != kNone && static_cast<size_t>(c) < p; c = next_[static_cast<size_t>(c)]) {
        const auto candidate = static_cast<size_t>(c);
        if (!samePrefix(candidate, p)) continue;
        // Only a candidate that also matches at the best length can be strictly longer.
        if (best.length != 0 && input_[candidate + best.length] != input_[p + best.length]) continue;
        const uint32_t length = longMatchLength(input_, candidate, p, kMinReferenceLength, limit);
        if (length >= kMaxReferenceLength) return {kMaxReferenceLength, static_cast<uint32_t>(p - candidate)};
        if (length > best.length) {
            best = {length, static_cast<uint32_t>(p - candidate)};
            if (length == limit) break;  // the input ends here: no candidate can be longer
        }
    }
    return best;
}

// A prefix of two equal bytes v: its positions lie in runs of v, one group of consecutive
// positions per run, and p's own run decides each length. Of a group only two positions can
// win: its first, the farthest, and the one whose run left equals p's, the only one that can
// match beyond p's run. The rest are passed over whole.
Match IndexedSearch::findInRuns(size_t p, int32_t head, uint32_t limit) const
{
    const uint32_t runAtP = runs_[p];
    Match best;
    // True when the search is over: a length of 63, or the longest the input allows.
    auto consider = [&](size_t c, uint32_t length) {
        if (length >= kMaxReferenceLength) {
            best = {kMaxReferenceLength, static_cast<uint32_t>(p - c)};
            return true;
        }
        if (length <= best.length) return false;
        best = {length, static_cast<uint32_t>(p - c)};
        return length == limit;
    };
    for (int32_t c = head; c != kNone && static_cast<size_t>(c) < p;) {
        const auto first = static_cast<size_t>(c);
        if (!samePrefix(first, p)) {
            c = next_[first];
            continue;
        }
        const uint32_t runAtFirst = runs_[first];
        if (runAtP >= limit) {
            if (consider(first, std::min(runAtFirst, limit))) return best;
        } else if (runAtFirst > runAtP) {
            if (consider(first, runAtP)) return best;
            const size_t exact = first + runAtFirst - runAtP;
            if (exact < p && consider(exact, longMatchLength(input_, exact, p, runAtP, limit))) return best;
        } else {
            const uint32_t length = runAtFirst == runAtP ? longMatchLength(input_, first, p, runAtP, limit) : runAtFirst;
            if (consider(first, length)) return best;
        }
        const size_t last = first + runAtFirst - 2;  // the group's last position with this prefix
        c = last < p ? next_[last] : kNone;
    }
    return best;
}

// Inside a run of v ending at e, a position p with r bytes left matches its own run back to
// distance 1 for r bytes, and an earlier run G of v (ending at eG, at most 1023 before e, and
// at least r long) for r bytes plus whatever follows both runs alike: ext(G), which does not
// depend on r. Nothing else matches longer. So one walk over the earlier runs gives every
// position of the run its longest match: r + the largest ext(G) among runs of r bytes or more.
void IndexedSearch::longestInRun(size_t p, RunMatches& run) const
{
    const size_t end = p + runs_[p];
    run.runEnd = end;
    // The largest ext among earlier runs by their length (capped at 63), and where it was.
    uint32_t ext[kMaxReferenceLength + 1] = {};
    uint32_t distance[kMaxReferenceLength + 1] = {};
    const uint32_t extLimit = static_cast<uint32_t>(std::min<size_t>(kMaxReferenceLength, input_.size() - end));
    for (int32_t c = heads_[bucket(p)]; c != kNone && static_cast<size_t>(c) < p;) {
        const auto first = static_cast<size_t>(c);
        if (!samePrefix(first, p)) {
            c = next_[first];
            continue;
        }
        const size_t groupEnd = first + runs_[first];
        c = groupEnd - 2 < p ? next_[groupEnd - 2] : kNone;  // past the rest of this run
        if (groupEnd >= end || end - groupEnd > kMaxDistance) continue;
        // The run's whole length matters up to 63; the window may have cut off its start.
        size_t length = runs_[first];
        for (size_t before = first; length < kMaxReferenceLength && before > 0 && input_[before - 1] == input_[p]; --before)
            ++length;
        length = std::min<size_t>(length, kMaxReferenceLength);
        // Both runs end in a byte other than v; what follows them matches for `extension` bytes.
        uint32_t extension = 0;
        while (extension < extLimit && input_[groupEnd + extension] == input_[end + extension]) ++extension;
        if (extension > ext[length] || distance[length] == 0) {
            ext[length] = extension;
            distance[length] = static_cast<uint32_t>(end - groupEnd);
        }
    }
    // By the run left: the best among the earlier runs at least that long, else the own run.
    uint32_t bestExt = 0;
    uint32_t bestDistance = 1;
    for (size_t left = kMaxReferenceLength; left >= kMinReferenceLength; --left) {
        if (distance[left] != 0 && (ext[left] > bestExt || bestDistance == 1)) {
            bestExt = ext[left];
            bestDistance = distance[left];
        }
        run.byLeft[left] = {static_cast<uint32_t>(std::min<size_t>(kMaxReferenceLength, left + bestExt)), bestDistance};
    }
}
