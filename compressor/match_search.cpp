#include "match_search.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "block_format.h"

namespace {

constexpr uint32_t kPastEnd = UINT32_MAX;
// Buckets of a run's byte and the byte after it.
constexpr unsigned kFollowerBits = 10;
constexpr size_t kFollowerBuckets = size_t{1} << kFollowerBits;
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

// The bucket of a two-byte prefix (first byte in the low bits): a multiplicative hash.
uint32_t hashOf(uint32_t prefix, unsigned bits)
{
    return (prefix * 0x9E3779B1u) >> (32 - bits);
}

uint32_t followerBucket(uint8_t value, uint8_t after)
{
    return hashOf(uint32_t{value} << 8 | after, kFollowerBits);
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

IndexedSearch::IndexedSearch(std::span<const uint8_t> input, bool listByFollower)
    : input_(input), previous_(new uint32_t[input.size()])
{
    const size_t count = input.size();
    const auto bits = std::clamp(static_cast<unsigned>(std::bit_width(count)), kMinBucketBits, kMaxBucketBits);
    // The bucket past the hashed ones takes the positions of two equal bytes, which the runs
    // serve; its list is never walked.
    const uint32_t runBucket = 1u << bits;
    std::vector<uint32_t> latest(runBucket + 1, 0);
    // The runs in the input's order; no more than one for every two bytes.
    std::vector<Run> runs(count / 2 + 1);
    size_t runCount = 0;

    // One pass, with arithmetic rather than conditions: the data decides too randomly for
    // branches. A run is noted where it ends: at a position that repeats the byte before it
    // but not the byte after.
    uint32_t runFirst = 0;
    uint32_t samePrevious = 0;
    uint32_t byte = count > 0 ? input[0] : 0;
    for (size_t c = 0; c + 1 < count; ++c) {
        const uint32_t after = input[c + 1];
        const uint32_t sameNext = byte == after;
        const auto position = static_cast<uint32_t>(c);
        runs[runCount] = {runFirst, position - 1};
        runCount += samePrevious & (sameNext ^ 1);
        runFirst = (sameNext & (samePrevious ^ 1)) != 0 ? position : runFirst;
        samePrevious = sameNext;
        const uint32_t hashed = hashOf(byte | after << 8, bits);
        byte = after;
        const uint32_t key = sameNext ? runBucket : hashed;
        previous_[c] = latest[key];
        latest[key] = position + 1;
    }
    if (count > 0) previous_[count - 1] = 0;
    if (samePrevious != 0) runs[runCount++] = {runFirst, static_cast<uint32_t>(count - 2)};

    // The runs of each byte side by side.
    const std::span<const Run> found(runs.data(), runCount);
    listRuns(found, runHeads_, runList_, [&](const Run& run) { return input[run.first]; });
    if (!listByFollower) return;
    // Again by bucket of their byte and the byte after them; a run at the input's end has no
    // byte after it and is left out.
    followerHeads_.resize(kFollowerBuckets);
    listRuns(found, followerHeads_, followerList_, [&](const Run& run) {
        return run.last + 2 < count ? followerBucket(input[run.first], input[run.last + 2]) : kFollowerBuckets;
    });
}

// Sorts `runs` (in the input's order) into one list per key, each ascending and ending in a
// run that starts past every position; heads[key] is where its list starts. A key of
// heads.size() leaves a run out.
template <class KeyOf>
void IndexedSearch::listRuns(std::span<const Run> runs, std::span<uint32_t> heads, std::vector<Run>& list, KeyOf keyOf)
{
    std::vector<uint32_t> perKey(heads.size() + 1, 0);
    for (const Run& run : runs) ++perKey[keyOf(run)];
    uint32_t total = 0;
    for (size_t key = 0; key < heads.size(); ++key) {
        heads[key] = total;
        total += perKey[key] + 1;
    }
    list.resize(total);
    std::vector<uint32_t> fill(heads.begin(), heads.end());
    fill.push_back(0);  // the left-out runs' place, never filled
    for (const Run& run : runs) {
        const size_t key = keyOf(run);
        if (key < heads.size()) list[fill[key]++] = run;
    }
    for (size_t key = 0; key < heads.size(); ++key) list[fill[key]] = {kPastEnd, kPastEnd};
}

Match IndexedSearch::search(size_t p)
{
    const uint32_t limit = lengthLimit(input_, p);
    if (input_[p] == input_[p + 1]) return findInRuns(p, limit);

    // Local copies: the compiler cannot tell that nothing here changes the members.
    const std::span<const uint8_t> input = input_;
    const uint32_t* const previous = previous_.get();
    const size_t window = windowStart(p);
    // The list goes nearest first; its candidates of p's prefix are gathered, without a
    // branch, and then weighed farthest first, so that ties need only one byte to settle.
    std::array<uint32_t, kMaxDistance> found;
    size_t count = 0;
    for (size_t link = previous[p]; link > window; link = previous[link - 1]) {
        const size_t candidate = link - 1;
        found[count] = static_cast<uint32_t>(candidate);
        count += static_cast<size_t>(input[candidate] == input[p]) & static_cast<size_t>(input[candidate + 1] == input[p + 1]);
    }
    Match best;
    while (count-- > 0) {
        const size_t candidate = found[count];
        // Only a candidate that also matches at the best length can be strictly longer.
        if (best.length != 0 && input[candidate + best.length] != input[p + best.length]) continue;
        const uint32_t length = longMatchLength(input, candidate, p, kMinReferenceLength, limit);
        if (length >= kMaxReferenceLength) return {kMaxReferenceLength, static_cast<uint32_t>(p - candidate)};
        if (length > best.length) {
            best = {length, static_cast<uint32_t>(p - candidate)};
            if (length == limit) break;  // the input ends here: no candidate can be longer
        }
    }
    return best;
}

Match IndexedSearch::searchLonger(size_t p, Match known)
{
    const uint32_t limit = lengthLimit(input_, p);
    if (input_[p] == input_[p + 1]) return findInRuns(p, limit);

    const std::span<const uint8_t> input = input_;
    const uint32_t* const previous = previous_.get();
    const size_t window = windowStart(p);
    Match best = known;
    if (best.length >= limit) return best;
    for (size_t link = previous[p]; link > window; link = previous[link - 1]) {
        const size_t candidate = link - 1;
        // Only a candidate that also matches at the best length can be longer.
        if (input[candidate + best.length] != input[p + best.length] || input[candidate] != input[p] ||
            input[candidate + 1] != input[p + 1])
            continue;
        const uint32_t length = longMatchLength(input, candidate, p, kMinReferenceLength, limit);
        if (length > best.length) {
            best = {length, static_cast<uint32_t>(p - candidate)};
            if (length == limit) break;
        }
    }
    return best;
}

uint32_t IndexedSearch::runLeft(size_t p, uint32_t cap) const
{
    // Bytes that equal the one after them, from p on, are the run's bytes but its last.
    return cap <= 1 ? cap : 1 + longMatchLength(input_, p, p + 1, 0, cap - 1);
}

// The first run of a list that still has a position with its prefix inside `window` on;
// the window only moves forward, and so does the list's head.
size_t IndexedSearch::firstInWindow(const std::vector<Run>& list, uint32_t& head, size_t window)
{
    while (list[head].last < window) ++head;
    return head;
}

// The first of p's byte's runs that still has a position with its prefix inside p's window.
size_t IndexedSearch::firstRunInWindow(size_t p)
{
    return firstInWindow(runList_, runHeads_[input_[p]], windowStart(p));
}

// A prefix of two equal bytes v: its positions in the window lie in runs of v, one group of
// consecutive positions per run, and p's own run decides each length. Of a group only two
// positions can win: its first, the farthest, and the one whose run left equals p's, the only
// one that can match beyond p's run. The rest are passed over whole. The loops are written
// for few branches: which group wins is for the data to say.
Match IndexedSearch::findInRuns(size_t p, uint32_t limit)
{
    const uint32_t runAtP = runLeft(p, limit);
    const size_t window = windowStart(p);
    size_t k = firstRunInWindow(p);
    Match best;
    if (runAtP >= limit) {
        // p's run alone reaches the limit: the farthest group as long wins outright.
        for (; runList_[k].first < p; ++k) {
            const size_t first = std::max<size_t>(runList_[k].first, window);
            const auto runAtFirst = static_cast<uint32_t>(runList_[k].last + 2 - first);
            if (runAtFirst >= limit) return {limit, static_cast<uint32_t>(p - first)};
            if (runAtFirst > best.length) best = {runAtFirst, static_cast<uint32_t>(p - first)};
        }
        return best;
    }
    for (; runList_[k].first < p; ++k) {
        const size_t first = std::max<size_t>(runList_[k].first, window);
        const auto runAtFirst = static_cast<uint32_t>(runList_[k].last + 2 - first);
        const uint32_t atFirst = std::min(runAtFirst, runAtP);
        if (atFirst > best.length) best = {atFirst, static_cast<uint32_t>(p - first)};
        // The aligned position, whose run ends where p's does, beats that only by also
        // matching at the best's length; probing `first` instead keeps the read in bounds.
        const size_t aligned = first + runAtFirst - runAtP;
        const bool exists = (runAtFirst >= runAtP) & (aligned < p);
        const size_t probe = exists ? aligned : first;
        if (exists & (input_[probe + best.length] == input_[p + best.length])) {
            const uint32_t length = longMatchLength(input_, aligned, p, runAtP, limit);
            if (length > best.length) {
                best = {length, static_cast<uint32_t>(p - aligned)};
                if (length == limit) return best;  // 63, or the input's end: nothing is longer
            }
        }
    }
    return best;
}

// Inside a run of v ending at e, a position p with r bytes left matches its own run back to
// distance 1 for r bytes, and an earlier run G of v (ending at eG, at most 1023 before e, and
// at least r long) for r bytes plus whatever follows both runs alike: ext(G), which does not
// depend on r, and is 0 unless G is followed by the byte that follows the run. Nothing else
// matches longer. So one walk over the earlier runs of v with that follower gives every
// position of the run its longest match: r + the largest ext(G) among runs of r bytes or more.
void IndexedSearch::longestInRun(size_t p, RunMatches& run)
{
    assert(advance(p));
    const uint8_t value = input_[p];
    const size_t end = p + runLeft(p, static_cast<uint32_t>(input_.size() - p));
    run.runEnd = end;
    // Positions from p on have at most `top` bytes left that count, so runs at least that
    // long count as that long. The largest ext among earlier runs by that length, and where.
    const size_t top = std::min<size_t>(kMaxReferenceLength, end - p);
    std::array<uint32_t, kMaxReferenceLength + 1> ext;
    std::array<uint32_t, kMaxReferenceLength + 1> distance;  // read only where ext is set
    std::fill_n(ext.begin(), top + 1, 0);
    const uint32_t extLimit = static_cast<uint32_t>(std::min<size_t>(kMaxReferenceLength, input_.size() - end));
    // p itself, when its byte before is another, has only the earlier runs: a run with fewer
    // bytes inside p's window than p's run matches as many, a longer one as the inner positions.
    const size_t window = windowStart(p);
    const size_t ownLength = end - p;
    const uint32_t cap = lengthLimit(input_, p);
    run.atStart = {};
    // Only runs followed by the byte after p's run match past their end (ext > 0).
    if (extLimit > 0) {
        const uint8_t after = input_[end];
        const size_t first = firstInWindow(followerList_, followerHeads_[followerBucket(value, after)], window);
        for (size_t k = first; followerList_[k].first < p; ++k) {
            const Run& group = followerList_[k];
            const size_t groupEnd = group.last + 2;
            // Another pair of bytes in the bucket, or p's own run.
            if (input_[group.first] != value || input_[groupEnd] != after || groupEnd >= end) continue;
            const size_t inWindow = groupEnd - std::max<size_t>(group.first, window);
            const uint32_t extension = longMatchLength(input_, groupEnd, end, 1, extLimit);
            const Match atStart = inWindow < ownLength
                                      ? Match{static_cast<uint32_t>(std::min<size_t>(inWindow, cap)), static_cast<uint32_t>(p + inWindow - groupEnd)}
                                      : Match{static_cast<uint32_t>(std::min<size_t>(ownLength + extension, cap)), static_cast<uint32_t>(end - groupEnd)};
            if (atStart.length > run.atStart.length) run.atStart = atStart;
            if (end - groupEnd > kMaxDistance) continue;
            // The run's whole length matters, even where the window cuts off its start.
            const size_t length = std::min<size_t>(groupEnd - group.first, top);
            if (extension > ext[length]) {
                ext[length] = extension;
                distance[length] = static_cast<uint32_t>(end - groupEnd);
            }
        }
    }
    // Without more, p matches as many bytes of the longest run inside its window, up to its own run's.
    const auto reachable = static_cast<uint32_t>(std::min<size_t>(ownLength, cap));
    for (size_t k = firstRunInWindow(p); run.atStart.length < reachable && runList_[k].first < p; ++k) {
        const size_t groupEnd = runList_[k].last + 2;
        if (groupEnd >= end) continue;  // p's own run
        const size_t start = std::max<size_t>(runList_[k].first, window);
        const auto length = static_cast<uint32_t>(std::min<size_t>(groupEnd - start, reachable));
        if (length > run.atStart.length) run.atStart = {length, static_cast<uint32_t>(p - start)};
    }
    // By the run left: the best among the earlier runs at least that long, else the own run.
    uint32_t bestExt = 0;
    uint32_t bestDistance = 1;
    for (size_t left = top; left >= kMinReferenceLength; --left) {
        if (ext[left] > bestExt) {
            bestExt = ext[left];
            bestDistance = distance[left];
        }
        run.byLeft[left] = {static_cast<uint32_t>(std::min<size_t>(kMaxReferenceLength, left + bestExt)), bestDistance};
    }
}
