// The encoders' match search. At a position p the greedy coder takes the candidate farthest back
// among those with the longest match (at least 2 bytes, capped at 63) that starts within the
// 1023 bytes before p; the optimal coder needs only the longest length, at any such distance.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "block_format.h"

struct Match {
    uint32_t length = 0;  // 0: no match, emit a literal
    uint32_t distance = 0;
};

// Visits only the window positions that share the two-byte prefix at p: every other candidate
// gives a length below 2. Each position links back to the latest earlier one of its bucket of
// prefixes, and again of its eight bytes (and, when asked for, of its four); a walk gathers its
// window's candidates, nearest first. The greedy coder weighs them in the plain scan's order,
// farthest first, those that share all eight bytes alone where there are any. A coder that
// knows a match looks a longer one up by a key that ends at the byte the known one misses. A
// prefix of two equal bytes is looked up in a list of the runs of that byte instead, a run a
// step, farthest first. The lists' heads only move forward, so nextMatch() and nextLongest()
// are called with p ascending.
class IndexedSearch {
public:
    // `fourByteKeys`: also index the four bytes from each position, which nextLongest() uses.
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
        // Nothing is longer than a known match that reaches the cap or the input's end, and
        // without one most positions of graphics have no candidate at all.
        const bool longest = known.length == kMaxReferenceLength || p + known.length == input_.size();
        return longest || (known.length == 0 && withoutCandidates(p)) ? known : searchLonger(p, known);
    }

private:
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
    // A run of two or more equal bytes: its first position, and its last one that is
    // followed by the same byte (the last that has the run's prefix).
    struct Run {
        uint32_t first;
        uint32_t last;
    };
    // p's prefix is of two bytes that differ, and no other position of its bucket lies in p's window.
    bool withoutCandidates(size_t p) const
    {
        return input_[p] != input_[p + 1] && previous_[p] + kMaxDistance <= std::max<size_t>(p, kMaxDistance);
    }
    Match search(size_t p);
    Match searchLonger(size_t p, Match known);
    Match findInRuns(size_t p, uint32_t limit);
    // Equal bytes from p on, p's own included, counted up to `cap` (p + cap inside the input).
    uint32_t runLeft(size_t p, uint32_t cap) const;
    static size_t firstInWindow(const std::vector<Run>& list, uint32_t& head, size_t window);
    size_t firstRunInWindow(size_t p);

    std::span<const uint8_t> input_;
    // Per position: 1 + the latest earlier one of its bucket, 0 for none. Every slot is set while
    // indexing, so it is allocated without the zero fill a vector would spend on it.
    std::unique_ptr<uint32_t[]> previous_;
    // The same links for the eight bytes from each position, and for the four when asked for
    // (0 where fewer bytes are left).
    std::unique_ptr<uint32_t[]> eightBytePrevious_;
    std::unique_ptr<uint32_t[]> fourBytePrevious_;
    // The runs by byte, ascending, each byte's ending in a run that starts past every position;
    // runHeads_ holds each byte's first run not yet wholly left behind by the window.
    std::vector<Run> runList_;
    std::array<uint32_t, 256> runHeads_{};
};
