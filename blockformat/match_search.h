// The encoders' match search. At a position p the greedy coder takes the candidate farthest back
// among those with the longest match (at least 2 bytes, capped at 63) that starts within the
// 1023 bytes before p; the optimal coder needs only the longest length, at any such distance.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "block_format.h"
#include "key_chain.h"
#include "match_length.h"
#include "run_index.h"

// Visits only the window positions that share the two-byte prefix at p: every other candidate
// gives a length below 2. A key chain of the prefixes, one of the eight bytes from each position
// (and, when asked for, one of the four) gather a window's candidates, nearest first. The greedy
// coder weighs them in the plain scan's order, farthest first, those that share all eight bytes
// alone where there are any. A coder that knows a match looks a longer one up by a key that ends
// at the byte the known one misses. A prefix of two equal bytes is looked up in the run index
// instead, a run a step, farthest first. The run index only moves forward, so nextMatch() and
// nextLongest() are called with p ascending.
class IndexedSearch {
public:
    // `fourByteKeys`: also chain the four bytes from each position, which nextLongest() uses.
    // The input outlives the search and has fewer than 2^32 bytes.
    explicit IndexedSearch(std::span<const uint8_t> input, bool fourByteKeys = false);
    // The greedy coder's match at p, p above the previous call's. Most positions of graphics
    // have no candidate at all: those are answered here, inline.
    Match nextMatch(size_t p)
    {
        checkAscending(p);
        if (p + kMinReferenceLength > input_.size() || withoutCandidates(p)) return {};
        return search(p);
    }

    // For a coder that needs only lengths: a longest match at p, of any distance, given a
    // match `known` that holds there (length 0 for none); p above the previous call's.
    Match nextLongest(size_t p, Match known)
    {
        checkAscending(p);
        if (p + kMinReferenceLength > input_.size()) return {};
        assert(p + known.length <= input_.size());
        // Nothing is longer than a known match that reaches the cap or the input's end, and
        // without one most positions of graphics have no candidate at all.
        const bool longest = known.length == kMaxReferenceLength || p + known.length == input_.size();
        return longest || (known.length == 0 && withoutCandidates(p)) ? known : searchLonger(p, known);
    }

private:
    // The keys chained: the two-byte prefix, and longer ones, since on data of few symbols two
    // bytes say little and a candidate for a match of at least a key's length shares the whole key.
    static constexpr size_t kPairKey = 2;
    static constexpr size_t kFourByteKey = 4;
    static constexpr size_t kEightByteKey = 8;

    // Debug builds check that the positions asked for only grow; release builds keep nothing.
#ifdef NDEBUG
    static void checkAscending(size_t) {}
#else
    void checkAscending(size_t p)
    {
        assert(p + 1 > asked_);
        asked_ = p + 1;
    }
    size_t asked_ = 0;
#endif
    // p's prefix is of two bytes that differ, and no other position of its bucket lies in p's window.
    bool withoutCandidates(size_t p) const
    {
        return input_[p] != input_[p + 1] && pairs_.linkOf(p) + kMaxDistance <= std::max<size_t>(p, kMaxDistance);
    }
    Match search(size_t p);
    Match searchLonger(size_t p, Match known);
    Match findInRuns(size_t p, uint32_t limit);
    // Equal bytes from p on, p's own included, counted up to `cap` (p + cap inside the input).
    uint32_t runLeft(size_t p, uint32_t cap) const;

    std::span<const uint8_t> input_;
    KeyChain<kPairKey> pairs_;  // the two-byte prefixes; those of one byte repeated are the runs'
    KeyChain<kEightByteKey> eightBytes_;
    std::optional<KeyChain<kFourByteKey>> fourBytes_;
    RunIndex runs_;
};
