#include "compress.h"

#include <algorithm>
#include <vector>

#include "descompressor/block_format.h"

namespace {

struct Match {
    uint32_t length = 0;  // 0: no match, emit a literal
    uint32_t distance = 0;
};

// Bytes that match from c and p onward, counted from `known` on and never past `limit`.
uint32_t matchLength(std::span<const uint8_t> input, size_t c, size_t p, uint32_t known, uint32_t limit)
{
    uint32_t length = known;
    while (length < limit && input[c + length] == input[p + length]) ++length;
    return length;
}

// The rule every search must give: the candidate farthest back among those with the longest
// match, a match being capped at 63 and needing at least 2 bytes.
class PlainSearch {
public:
    explicit PlainSearch(std::span<const uint8_t> input) : input_(input) {}

    Match find(size_t p) const
    {
        const size_t window = p > kMaxDistance ? p - kMaxDistance : 0;
        const auto limit = static_cast<uint32_t>(std::min<size_t>(kMaxReferenceLength, input_.size() - p));
        Match best;
        for (size_t c = window; c < p; ++c) {
            if (input_[c] != input_[p]) continue;
            const uint32_t length = matchLength(input_, c, p, 1, limit);
            if (length >= kMaxReferenceLength) return {kMaxReferenceLength, static_cast<uint32_t>(p - c)};
            if (length >= kMinReferenceLength && length > best.length)
                best = {length, static_cast<uint32_t>(p - c)};
        }
        return best;
    }

private:
    std::span<const uint8_t> input_;
};

// Visits, in the plain search's ascending order, only the window positions that share the
// two-byte prefix at p: every other candidate gives a length below 2. Each prefix keeps a
// list of its positions, oldest first; positions enter as p passes them and leave as the
// window passes them, so the head of a list is always its oldest position in the window.
class IndexedSearch {
public:
    explicit IndexedSearch(std::span<const uint8_t> input) : input_(input), next_(input.size(), kNone)
    {
        if (heads().empty()) {
            heads().assign(kPrefixes, kNone);
            tails().assign(kPrefixes, kNone);
        }
    }

    // The prefix tables outlive the call; only the entries this input touched are cleared.
    ~IndexedSearch()
    {
        for (size_t c = 0; c < inserted_; ++c) {
            heads()[prefix(c)] = kNone;
            tails()[prefix(c)] = kNone;
        }
    }
    IndexedSearch(const IndexedSearch&) = delete;
    IndexedSearch& operator=(const IndexedSearch&) = delete;

    Match find(size_t p)
    {
        if (p + kMinReferenceLength > input_.size()) return {};
        for (; inserted_ < p; ++inserted_) insert(inserted_);
        const size_t window = p > kMaxDistance ? p - kMaxDistance : 0;
        for (; expired_ < window; ++expired_) expire(expired_);

        const auto limit = static_cast<uint32_t>(std::min<size_t>(kMaxReferenceLength, input_.size() - p));
        Match best;
        for (int32_t c = heads()[prefix(p)]; c != kNone; c = next_[static_cast<size_t>(c)]) {
            const auto candidate = static_cast<size_t>(c);
            const uint32_t length = matchLength(input_, candidate, p, kMinReferenceLength, limit);
            if (length >= kMaxReferenceLength) return {kMaxReferenceLength, static_cast<uint32_t>(p - candidate)};
            if (length > best.length) best = {length, static_cast<uint32_t>(p - candidate)};
        }
        return best;
    }

private:
    static constexpr int32_t kNone = -1;
    static constexpr size_t kPrefixes = 1 << 16;

    static std::vector<int32_t>& heads()
    {
        static thread_local std::vector<int32_t> table;
        return table;
    }
    static std::vector<int32_t>& tails()
    {
        static thread_local std::vector<int32_t> table;
        return table;
    }

    size_t prefix(size_t position) const { return input_[position] | size_t{input_[position + 1]} << 8; }

    void insert(size_t c)
    {
        const size_t key = prefix(c);
        const auto position = static_cast<int32_t>(c);
        if (tails()[key] == kNone)
            heads()[key] = position;
        else
            next_[static_cast<size_t>(tails()[key])] = position;
        tails()[key] = position;
    }

    // Positions leave in ascending order, so the one leaving heads its prefix's list.
    void expire(size_t c)
    {
        const size_t key = prefix(c);
        heads()[key] = next_[c];
        if (heads()[key] == kNone) tails()[key] = kNone;
    }

    std::span<const uint8_t> input_;
    std::vector<int32_t> next_;  // the next position with the same prefix, once inserted
    size_t inserted_ = 0;        // positions below this are in the lists (or expired)
    size_t expired_ = 0;         // positions below this have left the window
};

template <class Search>
uint32_t encode(std::span<const uint8_t> input, std::span<uint8_t> output, Search& search)
{
    const size_t count = input.size();
    // The first token is always a literal and its flag, 0, already stands in the group.
    output[1] = input[0];
    size_t p = 1;
    size_t out = 2;
    size_t control = 0;
    unsigned flags = 0;
    unsigned tokens = 1;
    if (p == count) {
        output[control] = 0;
        return static_cast<uint32_t>(out);
    }
    for (;;) {
        const Match match = search.find(p);
        unsigned flag = 0;
        if (match.length == 0) {
            output[out++] = input[p++];
        } else {
            output[out++] = referenceByte0(match.length, match.distance);
            output[out++] = referenceByte1(match.distance);
            p += match.length;
            flag = 1;
        }
        flags = ((flags << 1) | flag) & 0xFF;
        ++tokens;
        if (tokens == kTokensPerGroup || p == count) {
            output[control] = static_cast<uint8_t>(flags << (kTokensPerGroup - tokens));
            if (p == count) return static_cast<uint32_t>(out);
            control = out++;
            flags = 0;
            tokens = 0;
        }
    }
}

}  // namespace

uint32_t compressBlock(std::span<const uint8_t> input, std::span<uint8_t> output, MatchSearch search)
{
    if (input.empty() || output.size() < maxBlockLength(input.size())) return 0;
    if (search == MatchSearch::plain) {
        PlainSearch plain(input);
        return encode(input, output, plain);
    }
    IndexedSearch indexed(input);
    return encode(input, output, indexed);
}
