#include "match_search.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "block_format.h"

namespace {

constexpr uint32_t kPastEnd = UINT32_MAX;
// Prefixes share a few buckets, as many as the input has bytes but few enough to stay in the
// first-level cache; a list thus holds other prefixes too, which the walk passes over.
constexpr unsigned kMinBucketBits = 8;
constexpr unsigned kMaxBucketBits = 12;
// A second index, of the eight bytes from each position: on data of few symbols two bytes say
// little, and a candidate for a long match must share all eight.
constexpr size_t kLongKey = 8;
constexpr uint64_t kEachByte = 0x0101010101010101u;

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
inline uint32_t longMatchLength(std::span<const uint8_t> input, size_t c, size_t p, uint32_t known, uint32_t limit)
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

uint64_t longKeyAt(std::span<const uint8_t> input, size_t c)
{
    uint64_t key;
    std::memcpy(&key, input.data() + c, kLongKey);
    return key;
}

uint32_t longHashOf(uint64_t key, unsigned bits)
{
    return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15u) >> (64 - bits));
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

IndexedSearch::IndexedSearch(std::span<const uint8_t> input)
    : input_(input), previous_(new uint32_t[input.size()]), longPrevious_(new uint32_t[input.size()])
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
    std::vector<uint32_t> latestLong(size_t{1} << bits, 0);
    for (size_t c = 0; c + kLongKey <= count; ++c) {
        uint32_t& latest = latestLong[longHashOf(longKeyAt(input, c), bits)];
        longPrevious_[c] = latest;
        latest = static_cast<uint32_t>(c + 1);
    }
    for (size_t c = count >= kLongKey ? count - kLongKey + 1 : 0; c < count; ++c) longPrevious_[c] = 0;
    if (samePrevious != 0) runs[runCount++] = {runFirst, static_cast<uint32_t>(count - 2)};

    // The runs of each byte side by side.
    const std::span<const Run> found(runs.data(), runCount);
    listRuns(found, runHeads_, runList_, [&](const Run& run) { return input[run.first]; });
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
    // When a candidate shares p's first eight bytes, only such candidates can be the longest.
    uint32_t known = kMinReferenceLength;
    if (p + kLongKey <= input.size()) {
        const uint32_t* const longPrevious = longPrevious_.get();
        const uint64_t key = longKeyAt(input, p);
        for (size_t link = longPrevious[p]; link > window; link = longPrevious[link - 1]) {
            const size_t candidate = link - 1;
            found[count] = static_cast<uint32_t>(candidate);
            count += static_cast<size_t>(longKeyAt(input, candidate) == key);
        }
        known = kLongKey;
    }
    if (count == 0) {
        known = kMinReferenceLength;
        for (size_t link = previous[p]; link > window; link = previous[link - 1]) {
        const size_t candidate = link - 1;
        found[count] = static_cast<uint32_t>(candidate);
        count += static_cast<size_t>(input[candidate] == input[p]) & static_cast<size_t>(input[candidate + 1] == input[p + 1]);
        }
    }
    Match best;
    while (count-- > 0) {
        const size_t candidate = found[count];
        // Only a candidate that also matches at the best length can be strictly longer.
        if (best.length != 0 && input[candidate + best.length] != input[p + best.length]) continue;
        const uint32_t length = longMatchLength(input, candidate, p, known, limit);
        if (length >= kMaxReferenceLength) return {kMaxReferenceLength, static_cast<uint32_t>(p - candidate)};
        if (length > best.length) {
            best = {length, static_cast<uint32_t>(p - candidate)};
            if (length == limit) break;  // the input ends here: no candidate can be longer
        }
    }
    return best;
}

// A longer match than the known one holds the known bytes and the one after them, so any pair
// or eight bytes among those find its candidates. The last ones, which end with the byte the
// known candidate misses, are mostly the rarest; eight equal bytes or a pair of them are
// skipped, being the commonest of all (p's run, met where each byte is the same, is the runs').
Match IndexedSearch::searchLonger(size_t p, Match known)
{
    const uint32_t limit = lengthLimit(input_, p);
    if (known.length >= limit) return known;
    const std::span<const uint8_t> input = input_;
    const size_t held = known.length + 1;
    const uint32_t* links = longPrevious_.get();
    size_t offset = held >= kLongKey ? held - kLongKey : 0;
    if (held < kLongKey || longKeyAt(input, p + offset) == input[p + offset] * kEachByte) {
        links = previous_.get();
        offset = std::max<size_t>(held, kMinReferenceLength) - 1;
        do {
            if (offset-- == 0) return findInRuns(p, limit);
        } while (input[p + offset] == input[p + offset + 1]);
    }
    // The positions linked from p + offset share its key, so moved back by the offset they are
    // the candidates.
    const size_t window = windowStart(p);
    Match best = known;
    for (size_t link = links[p + offset]; link > window + offset; link = links[link - 1]) {
        const size_t candidate = link - 1 - offset;
        // Only a candidate that also matches at the best length can be longer.
        if (input[candidate + best.length] != input[p + best.length]) continue;
        const uint32_t length = longMatchLength(input, candidate, p, 0, limit);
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
