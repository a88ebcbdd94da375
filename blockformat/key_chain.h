// A key chain: for each position of an input, the latest earlier position whose key (the
// `Width` bytes from it) falls in the same bucket. Walking it back from a position visits every
// earlier position that shares its key, nearest first, and some that only share the bucket.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

#include "block_format.h"
#include "match_length.h"

namespace key_chain_detail {

// The bucket of a key: a multiplicative hash. Which bucket a key gets decides only how many
// strangers a walk passes over, never what it finds.
inline uint32_t hashOf(uint32_t key, unsigned bits)
{
    return (key * 0x9E3779B1u) >> (32 - bits);
}

inline uint32_t hashOf(uint64_t key, unsigned bits)
{
    return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15u) >> (64 - bits));
}

}  // namespace key_chain_detail

// The `Width` bytes from c as one number (c + Width inside the input): equal bytes, equal keys.
template <size_t Width>
auto keyAt(std::span<const uint8_t> input, size_t c)
{
    assert(c + Width <= input.size());
    std::conditional_t<(Width > 4), uint64_t, uint32_t> key = 0;
    std::memcpy(&key, input.data() + c, Width);
    return key;
}

// The `Width` bytes from c are all the same (c + Width inside the input).
template <size_t Width>
bool repeatsOneByte(std::span<const uint8_t> input, size_t c)
{
    assert(c + Width <= input.size());
    std::array<uint8_t, Width> same;
    same.fill(input[c]);
    return std::memcmp(input.data() + c, same.data(), Width) == 0;
}

// How the keys of one byte repeated are chained.
enum class Repeats {
    chained,  // like any other key
    apart,    // in a bucket of their own that is never walked: the run index serves them
};

template <size_t Width>
class KeyChain {
    static_assert(Width >= 2 && Width <= 8, "a key is two to eight bytes");

public:
    // Chains every position of `input` with Width bytes left, over 2^bits buckets; the last
    // Width - 1 positions link to none. The input outlives the chain and has fewer than 2^32 bytes.
    KeyChain(std::span<const uint8_t> input, unsigned bits, Repeats repeats = Repeats::chained)
        : input_(input), links_(new uint32_t[input.size()])
    {
        assert(bits >= 1 && bits < 32 && input.size() < UINT32_MAX);
        // The bucket past the hashed ones holds the repeats set apart.
        const uint32_t apartBucket = 1u << bits;
        std::vector<uint32_t> latest(apartBucket + 1, 0);
        const size_t count = input.size();
        for (size_t c = 0; c + Width <= count; ++c) {
            const uint32_t hashed = key_chain_detail::hashOf(keyAt<Width>(input, c), bits);
            const bool apart = repeats == Repeats::apart && repeatsOneByte<Width>(input, c);
            uint32_t& last = latest[apart ? apartBucket : hashed];
            links_[c] = last;
            last = static_cast<uint32_t>(c + 1);
        }
        for (size_t c = count >= Width ? count - Width + 1 : 0; c < count; ++c) links_[c] = 0;
    }

    // 1 + the latest position before p in p's bucket, 0 for none.
    uint32_t linkOf(size_t p) const
    {
        assert(p < input_.size());
        return links_[p];
    }

    // Puts in `found`, nearest first, the positions of p's window that share its key (p + Width
    // inside the input), and returns how many. Without a branch: the data decide too randomly.
    size_t gatherSharing(size_t p, std::span<uint32_t, kMaxDistance> found) const
    {
        const std::span<const uint8_t> input = input_;
        const uint32_t* links = links_.get();
        const auto key = keyAt<Width>(input, p);
        const size_t window = windowStart(p);
        size_t count = 0;
        for (size_t link = links[p]; link > window; link = links[link - 1]) {
            const size_t candidate = link - 1;
            assert(candidate < p && count < found.size());
            found[count] = static_cast<uint32_t>(candidate);
            count += static_cast<size_t>(keyAt<Width>(input, candidate) == key);
        }
        return count;
    }

    // The longest of `known` and the window's positions that share p's key at p + offset, moved
    // back by the offset: among them is every candidate whose match runs through those bytes.
    // The match may not pass `limit` (p + limit inside the input), and reaches past the key.
    Match longestThrough(size_t p, size_t offset, Match known, uint32_t limit) const
    {
        assert(offset + Width <= limit && p + limit <= input_.size() && known.length < limit);
        const std::span<const uint8_t> input = input_;
        const uint32_t* links = links_.get();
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

private:
    std::span<const uint8_t> input_;
    // Every slot is set while chaining, so it is allocated without the zero fill a vector would
    // spend on it.
    std::unique_ptr<uint32_t[]> links_;
};
