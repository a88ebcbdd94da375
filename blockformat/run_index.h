// The run index: every run of two or more equal bytes of an input, listed by byte. A position
// whose two bytes are equal finds the earlier positions of that prefix here, a run at a time,
// where a key chain would visit them one by one.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class RunIndex {
public:
    // A run: its first position, and its last one that is followed by the same byte (the last
    // that has the run's prefix).
    struct Run {
        uint32_t first;
        uint32_t last;
    };

    // Indexes the runs of `input`, which has fewer than 2^32 bytes.
    explicit RunIndex(std::span<const uint8_t> input);

    // The place in the list of the first run of `byte` that still has a position with its
    // prefix at `window` or after; each byte's runs end in one that starts past every position.
    // For each byte, `window` never goes back from one call to the next: the list's head only
    // moves forward.
    size_t firstInWindow(uint8_t byte, size_t window)
    {
        uint32_t& head = heads_[byte];
        assert(head == starts_[byte] || runs_[head - 1].last < window);
        while (runs_[head].last < window) ++head;
        return head;
    }

    // The run at place k of the list, as firstInWindow() and the places after it give it.
    const Run& operator[](size_t k) const
    {
        assert(k < runs_.size());
        return runs_[k];
    }

private:
    // The runs by byte, each byte's ascending and ending in a run past every position.
    std::vector<Run> runs_;
    std::array<uint32_t, 256> starts_{};  // where each byte's runs begin
    std::array<uint32_t, 256> heads_{};   // each byte's first run not yet wholly left behind
};
