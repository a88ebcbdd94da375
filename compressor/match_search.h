// Longest-match searches of the encoder. Both give, at every position p, the candidate
// farthest back among those with the longest match (at least 2 bytes, capped at 63) that starts
// within the 1023 bytes before p; the plain scan is the reference for the indexed one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct Match {
    uint32_t length = 0;  // 0: no match, emit a literal
    uint32_t distance = 0;
};

// Scans every window position, farthest first, as the coding rules are worded.
class PlainSearch {
public:
    explicit PlainSearch(std::span<const uint8_t> input) : input_(input) {}
    Match find(size_t p) const;

private:
    std::span<const uint8_t> input_;
};

// Visits, in the plain scan's ascending order, only the window positions that share the
// two-byte prefix at p: every other candidate gives a length below 2. The positions are linked
// once, oldest first, into a list per bucket of prefixes; a list's head moves on as the window
// passes its positions, and a walk stops at p. find() must be called with p ascending.
class IndexedSearch {
public:
    explicit IndexedSearch(std::span<const uint8_t> input);
    Match find(size_t p);

    // The longest matches inside one run of equal bytes, for a coder that needs the longest
    // match at every position. `byLeft[r]` serves every position p of the run with r bytes of
    // the run left (2 <= r < 63) whose byte before is in the run too: its longest match,
    // before the cap of the input's end, is byLeft[r].length, at byLeft[r].distance.
    struct RunMatches {
        size_t runEnd = 0;
        Match byLeft[64];
    };
    // Fills `run` for the run that p lies inside; p's byte before and after equal p's.
    void longestInRun(size_t p, RunMatches& run) const;
    size_t runLeft(size_t p) const { return runs_[p]; }

private:
    Match findInRuns(size_t p, int32_t head, uint32_t limit) const;
    size_t bucket(size_t position) const;
    bool samePrefix(size_t c, size_t p) const { return input_[c] == input_[p] && input_[c + 1] == input_[p + 1]; }

    std::span<const uint8_t> input_;
    unsigned bucketBits_;
    std::vector<int32_t> heads_;        // per bucket: its oldest position in the window
    std::unique_ptr<int32_t[]> next_;   // per position: the next one in its bucket
    std::unique_ptr<uint32_t[]> runs_;  // per position: equal bytes from it on, itself included
    size_t expired_ = 0;                // positions below this have left the window
};
