#include "match_search.h"

#include <algorithm>
#include <array>
#include <bit>

namespace {

// Prefixes share a few buckets, as many as the input has bytes but few enough to stay in the
// first-level cache; a chain thus holds other keys too, which a walk passes over.
constexpr unsigned kMinBucketBits = 8;
constexpr unsigned kMaxBucketBits = 12;
unsigned bucketBits(size_t inputSize)
{
    return std::clamp(static_cast<unsigned>(std::bit_width(inputSize)), kMinBucketBits, kMaxBucketBits);
}

uint32_t lengthLimit(std::span<const uint8_t> input, size_t p)
{
    return static_cast<uint32_t>(std::min<size_t>(kMaxReferenceLength, input.size() - p));
}

}  // namespace

IndexedSearch::IndexedSearch(std::span<const uint8_t> input, bool fourByteKeys)
    : input_(input),
      pairs_(input, bucketBits(input.size()), Repeats::apart),
      eightBytes_(input, bucketBits(input.size())),
      runs_(input)
{
    if (fourByteKeys) fourBytes_.emplace(input, bucketBits(input.size()));
}

Match IndexedSearch::search(size_t p)
{
    const uint32_t limit = lengthLimit(input_, p);
    if (input_[p] == input_[p + 1]) return findInRuns(p, limit);

    // Local copy: the compiler cannot tell that nothing here changes the member.
    const std::span<const uint8_t> input = input_;
    // The candidates are gathered nearest first and weighed farthest first, so that ties need
    // only one byte to settle. When one shares p's first eight bytes, only such candidates can
    // be the longest: they are gathered first, and only where there are none those of p's prefix.
    std::array<uint32_t, kMaxDistance> found;
    size_t count = p + kEightByteKey <= input.size() ? eightBytes_.gatherSharing(p, found) : 0;
    const uint32_t known = count != 0 ? kEightByteKey : kPairKey;
    if (count == 0) count = pairs_.gatherSharing(p, found);
    Match best;
    while (count-- > 0) {
        const size_t candidate = found[count];
        // Only a candidate that also matches at the best length can be strictly longer.
        if (best.length != 0 && input[candidate + best.length] != input[p + best.length]) continue;
        const uint32_t length = wordwiseMatchLength(input, candidate, p, known, limit);
        if (length >= kMaxReferenceLength) return {kMaxReferenceLength, static_cast<uint32_t>(p - candidate)};
        if (length > best.length) {
            best = {length, static_cast<uint32_t>(p - candidate)};
            if (length == limit) break;  // the input ends here: no candidate can be longer
        }
    }
    return best;
}

// A longer match than the known one holds the known bytes and the one after them, so any key
// among those finds its candidates: best the one that ends with the byte the known candidate
// misses, mostly the rarest. Keys of one repeated byte are skipped, being the commonest of all
// (p's run, met where every byte is the same, is the run index's).
Match IndexedSearch::searchLonger(size_t p, Match known)
{
    const uint32_t limit = lengthLimit(input_, p);
    if (known.length >= limit) return known;
    const size_t held = known.length + 1;
    if (held >= kEightByteKey && !repeatsOneByte<kEightByteKey>(input_, p + held - kEightByteKey))
        return eightBytes_.longestThrough(p, held - kEightByteKey, known, limit);
    if (fourBytes_ && held >= kFourByteKey && !repeatsOneByte<kFourByteKey>(input_, p + held - kFourByteKey))
        return fourBytes_->longestThrough(p, held - kFourByteKey, known, limit);
    for (size_t offset = std::max<size_t>(held, kPairKey) - 1; offset-- > 0;)
        if (!repeatsOneByte<kPairKey>(input_, p + offset)) return pairs_.longestThrough(p, offset, known, limit);
    return findInRuns(p, limit);
}

uint32_t IndexedSearch::runLeft(size_t p, uint32_t cap) const
{
    assert(p + cap <= input_.size());
    // Bytes that equal the one after them, from p on, are the run's bytes but its last.
    return cap <= 1 ? cap : 1 + wordwiseMatchLength(input_, p, p + 1, 0, cap - 1);
}

// A prefix of two equal bytes v: its positions in the window lie in runs of v, one group of
// consecutive positions per run, and p's own run decides each length. Of a group only two
// positions can win: its first, the farthest, and the one whose run left equals p's, the only
// one that can match beyond p's run. The rest are passed over whole. The loops are written
// for few branches: which group wins is for the data to say.
Match IndexedSearch::findInRuns(size_t p, uint32_t limit)
{
    assert(input_[p] == input_[p + 1] && limit >= kMinReferenceLength && p + limit <= input_.size());
    const uint32_t runAtP = runLeft(p, limit);
    const size_t window = windowStart(p);
    size_t k = runs_.firstInWindow(input_[p], window);
    Match best;
    if (runAtP >= limit) {
        // p's run alone reaches the limit: the farthest group as long wins outright.
        for (; runs_[k].first < p; ++k) {
            const size_t first = std::max<size_t>(runs_[k].first, window);
            const auto runAtFirst = static_cast<uint32_t>(runs_[k].last + 2 - first);
            if (runAtFirst >= limit) return {limit, static_cast<uint32_t>(p - first)};
            if (runAtFirst > best.length) best = {runAtFirst, static_cast<uint32_t>(p - first)};
        }
        return best;
    }
    for (; runs_[k].first < p; ++k) {
        const size_t first = std::max<size_t>(runs_[k].first, window);
        const auto runAtFirst = static_cast<uint32_t>(runs_[k].last + 2 - first);
        const uint32_t atFirst = std::min(runAtFirst, runAtP);
        if (atFirst > best.length) best = {atFirst, static_cast<uint32_t>(p - first)};
        // The aligned position, whose run ends where p's does, beats that only by also
        // matching at the best's length; probing `first` instead keeps the read in bounds.
        const size_t aligned = first + runAtFirst - runAtP;
        const bool exists = (runAtFirst >= runAtP) & (aligned < p);
        const size_t probe = exists ? aligned : first;
        if (exists & (input_[probe + best.length] == input_[p + best.length])) {
            const uint32_t length = wordwiseMatchLength(input_, aligned, p, runAtP, limit);
            if (length > best.length) {
                best = {length, static_cast<uint32_t>(p - aligned)};
                if (length == limit) return best;  // 63, or the input's end: nothing is longer
            }
        }
    }
    return best;
}
