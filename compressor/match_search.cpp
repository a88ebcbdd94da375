#include "match_search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>
#include <vector>

#include "block_format.h"

namespace {

constexpr uint32_t kPastEnd = UINT32_MAX;
// Prefixes share a few buckets, as many as the input has bytes but few enough to stay in the
// first-level cache; a list thus holds other prefixes too, which the walk passes over.
constexpr unsigned kMinBucketBits = 8;
constexpr unsigned kMaxBucketBits = 12;
// The keys indexed: the two-byte prefix, and longer ones, since on data of few symbols two
// bytes say little and a candidate for a match of at least a key's length shares the whole key.
constexpr size_t kPairKey = 2;
constexpr size_t kFourByteKey = 4;
constexpr size_t kEightByteKey = 8;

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
inline uint32_t wordwiseMatchLength(std::span<const uint8_t> input, size_t c, size_t p, uint32_t known, uint32_t limit)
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

// The bucket of a key: a multiplicative hash.
uint32_t hashOf(uint32_t key, unsigned bits)
{
    return (key * 0x9E3779B1u) >> (32 - bits);
}

uint32_t hashOf(uint64_t key, unsigned bits)
{
    return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15u) >> (64 - bits));
}

// The `width` bytes from c as one number (c + width inside the input): equal bytes, equal keys.
template <size_t width>
auto keyAt(std::span<const uint8_t> input, size_t c)
{
    std::conditional_t<(width > 4), uint64_t, uint32_t> key = 0;
    std::memcpy(&key, input.data() + c, width);
    return key;
}

// The `width` bytes from c are all the same (c + width inside the input).
template <size_t width>
bool repeatsOneByte(std::span<const uint8_t> input, size_t c)
{
    std::array<uint8_t, width> same;
    same.fill(input[c]);
    return std::memcmp(input.data() + c, same.data(), width) == 0;
}

// Links each position to the latest earlier one whose `width` bytes fall in its bucket
// (1 + that position, 0 for none); the last positions, with fewer bytes left, to none.
template <size_t width>
void linkKeys(std::span<const uint8_t> input, unsigned bits, uint32_t* links)
{
    const size_t count = input.size();
    std::vector<uint32_t> latest(size_t{1} << bits, 0);
    for (size_t c = 0; c + width <= count; ++c) {
        uint32_t& last = latest[hashOf(keyAt<width>(input, c), bits)];
        links[c] = last;
        last = static_cast<uint32_t>(c + 1);
    }
    for (size_t c = count >= width ? count - width + 1 : 0; c < count; ++c) links[c] = 0;
}

uint32_t lengthLimit(std::span<const uint8_t> input, size_t p)
{
    return static_cast<uint32_t>(std::min<size_t>(kMaxReferenceLength, input.size() - p));
}

size_t windowStart(size_t p)
{
    return p > kMaxDistance ? p - kMaxDistance : 0;
}

// Puts in `found`, nearest first, the positions of p's window linked from p that share its
// `width` bytes (p + width inside the input), and returns how many. Without a branch: the
// data decide too randomly.
template <size_t width>
size_t gatherSharing(std::span<const uint8_t> input, const uint32_t* links, size_t p, std::span<uint32_t, kMaxDistance> found)
{
    const auto key = keyAt<width>(input, p);
    const size_t window = windowStart(p);
    size_t count = 0;
    for (size_t link = links[p]; link > window; link = links[link - 1]) {
        const size_t candidate = link - 1;
        found[count] = static_cast<uint32_t>(candidate);
        count += static_cast<size_t>(keyAt<width>(input, candidate) == key);
    }
    return count;
}

// The longest of `known` and the positions linked from p + offset, moved back by the offset:
// those that share p's key there, which holds every candidate that matches through it.
Match longestThrough(std::span<const uint8_t> input, const uint32_t* links, size_t p, size_t offset, Match known, uint32_t limit)
{
    const size_t window = windowStart(p);
    Match best = known;
    for (size_t link = links[p + offset]; link > window + offset; link = links[link - 1]) {
        const size_t candidate = link - 1 - offset;
        // Only a candidate that also matches at the best length can be longer.
        if (input[candidate + best.length] != input[p + best.length]) continue;
        const uint32_t length = wordwiseMatchLength(input, candidate, p, 0, limit);
        if (length > best.length) {
            best = {length, static_cast<uint32_t>(p - candidate)};
            if (length == limit) break;
        }
    }
    return best;
}

}  // namespace

IndexedSearch::IndexedSearch(std::span<const uint8_t> input, bool fourByteKeys)
    : input_(input),
      previous_(new uint32_t[input.size()]),
      eightBytePrevious_(new uint32_t[input.size()]),
      fourBytePrevious_(fourByteKeys ? new uint32_t[input.size()] : nullptr)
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
    linkKeys<kEightByteKey>(input, bits, eightBytePrevious_.get());
    if (fourByteKeys) linkKeys<kFourByteKey>(input, bits, fourBytePrevious_.get());
    if (samePrevious != 0) runs[runCount++] = {runFirst, static_cast<uint32_t>(count - 2)};

    // The runs of each byte side by side, each byte's list ending in a run past every position.
    std::array<uint32_t, 256> perByte{};
    for (size_t k = 0; k < runCount; ++k) ++perByte[input[runs[k].first]];
    uint32_t total = 0;
    for (size_t value = 0; value < 256; ++value) {
        runHeads_[value] = total;
        total += perByte[value] + 1;
    }
    runList_.resize(total);
    std::array<uint32_t, 256> fill = runHeads_;
    for (size_t k = 0; k < runCount; ++k) runList_[fill[input[runs[k].first]]++] = runs[k];
    for (size_t value = 0; value < 256; ++value) runList_[fill[value]] = {kPastEnd, kPastEnd};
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
    size_t count = p + kEightByteKey <= input.size() ? gatherSharing<kEightByteKey>(input, eightBytePrevious_.get(), p, found) : 0;
    const uint32_t known = count != 0 ? kEightByteKey : kPairKey;
    if (count == 0) count = gatherSharing<kPairKey>(input, previous_.get(), p, found);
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
// (p's run, met where every byte is the same, is the runs').
Match IndexedSearch::searchLonger(size_t p, Match known)
{
    const uint32_t limit = lengthLimit(input_, p);
    if (known.length >= limit) return known;
    const size_t held = known.length + 1;
    if (held >= kEightByteKey && !repeatsOneByte<kEightByteKey>(input_, p + held - kEightByteKey))
        return longestThrough(input_, eightBytePrevious_.get(), p, held - kEightByteKey, known, limit);
    if (fourBytePrevious_ && held >= kFourByteKey && !repeatsOneByte<kFourByteKey>(input_, p + held - kFourByteKey))
        return longestThrough(input_, fourBytePrevious_.get(), p, held - kFourByteKey, known, limit);
    for (size_t offset = std::max<size_t>(held, kPairKey) - 1; offset-- > 0;)
        if (!repeatsOneByte<kPairKey>(input_, p + offset)) return longestThrough(input_, previous_.get(), p, offset, known, limit);
    return findInRuns(p, limit);
}

uint32_t IndexedSearch::runLeft(size_t p, uint32_t cap) const
{
    // Bytes that equal the one after them, from p on, are the run's bytes but its last.
    return cap <= 1 ? cap : 1 + wordwiseMatchLength(input_, p, p + 1, 0, cap - 1);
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
            const uint32_t length = wordwiseMatchLength(input_, aligned, p, runAtP, limit);
            if (length > best.length) {
                best = {length, static_cast<uint32_t>(p - aligned)};
                if (length == limit) return best;  // 63, or the input's end: nothing is longer
            }
        }
    }
    return best;
}
