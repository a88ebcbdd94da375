#include "run_index.h"

#include <cstdint>

namespace {

constexpr uint32_t kPastEnd = UINT32_MAX;

// The runs in the input's order. One pass, with arithmetic rather than conditions: the data
// decide too randomly for branches. A run is noted where it ends: at a position that repeats
// the byte before it but not the byte after.
std::vector<RunIndex::Run> runsInOrder(std::span<const uint8_t> input)
{
    const size_t count = input.size();
    std::vector<RunIndex::Run> runs(count / 2 + 1);  // no more than one for every two bytes
    size_t runCount = 0;
    uint32_t runFirst = 0;
    uint32_t samePrevious = 0;
    for (size_t c = 0; c + 1 < count; ++c) {
        const uint32_t sameNext = input[c] == input[c + 1];
        const auto position = static_cast<uint32_t>(c);
        runs[runCount] = {runFirst, position - 1};
        runCount += samePrevious & (sameNext ^ 1);
        runFirst = (sameNext & (samePrevious ^ 1)) != 0 ? position : runFirst;
        samePrevious = sameNext;
    }
    if (samePrevious != 0) runs[runCount++] = {runFirst, static_cast<uint32_t>(count - 2)};
    runs.resize(runCount);
    return runs;
}

}  // namespace

RunIndex::RunIndex(std::span<const uint8_t> input)
{
    assert(input.size() < UINT32_MAX);
    const std::vector<Run> runs = runsInOrder(input);
    std::array<uint32_t, 256> perByte{};
    for (const Run& run : runs) ++perByte[input[run.first]];
    uint32_t total = 0;
    for (size_t value = 0; value < 256; ++value) {
        starts_[value] = total;
        total += perByte[value] + 1;
    }
    runs_.resize(total);
    std::array<uint32_t, 256> fill = starts_;
    for (const Run& run : runs) {
        uint32_t& place = fill[input[run.first]];
        assert(run.first <= run.last && (place == starts_[input[run.first]] || runs_[place - 1].last + 1 < run.first));
        runs_[place++] = run;
    }
    for (size_t value = 0; value < 256; ++value) runs_[fill[value]] = {kPastEnd, kPastEnd};
    heads_ = starts_;
}
