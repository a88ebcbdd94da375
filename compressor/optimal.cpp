// Optimal parsing. A reference costs two bytes whatever its length and distance, a literal
// one, and every eighth token opens a group with its control byte; so the fewest bytes for the
// input from position i on depend only on i and the slot the next token takes in its group,
// and a dynamic programme over (position, slot) finds the minimum exactly.
//
// From position i every length from 2 up to the longest match there is possible (the distance
// of the longest match serves them all). That longest reach i + length never decreases as i
// grows, so for each slot the best reference is a sliding-window minimum over the positions
// i + 2 .. reach, kept in a small deque.
//
// Ties, so that one input always gives one block: on equal cost a reference beats a literal,
// and the longest reference beats shorter ones; a reference takes the distance at which its
// position's longest match was found.
#include <array>
#include <vector>

#include "block_writer.h"
#include "compress.h"
#include "match_search.h"

namespace {

constexpr size_t kSlots = kTokensPerGroup;

// The positions of one slot's window, ascending from front to back with costs that never
// grow towards the back: the back holds the minimum and, among equal minima, the largest
// position (the longest reference).
class WindowMinimum {
public:
    bool empty() const { return size_ == 0; }
    uint32_t back() const { return items_[(head_ + size_ - 1) % kCapacity]; }
    uint32_t front() const { return items_[head_]; }
    void popBack() { --size_; }
    void popFront()
    {
        head_ = (head_ + 1) % kCapacity;
        --size_;
    }
    void pushFront(uint32_t position)
    {
        head_ = (head_ + kCapacity - 1) % kCapacity;
        items_[head_] = position;
        ++size_;
    }

private:
    static constexpr size_t kCapacity = 64;  // a window spans at most 62 positions
    std::array<uint32_t, kCapacity> items_{};
    size_t head_ = 0;
    size_t size_ = 0;
};

struct PlannedTokens {
    const std::vector<Match>& plan;
    Match find(size_t p) const { return plan[p]; }
};

}  // namespace

uint32_t compressBlockOptimal(std::span<const uint8_t> input, std::span<uint8_t> output)
{
    const size_t count = input.size();
    if (count == 0 || output.size() < maxBlockLength(count)) return 0;

    std::vector<Match> longest(count);
    {
        IndexedSearch search(input);
        IndexedSearch::RunMatches run;
        for (size_t p = 1; p < count; ++p) {
            const auto cap = static_cast<uint32_t>(std::min<size_t>(kMaxReferenceLength, count - p));
            // Inside a run every position follows from one walk over the earlier runs.
            if (p + 1 < count && input[p - 1] == input[p] && input[p] == input[p + 1]) {
                const size_t left = search.runLeft(p);
                if (left >= cap) {
                    longest[p] = {cap, 1};
                    continue;
                }
                if (run.runEnd != p + left) search.longestInRun(p, run);
                longest[p] = {std::min(run.byLeft[left].length, cap), run.byLeft[left].distance};
                continue;
            }
            // The match at p - 1 goes on at p one byte shorter; when it still reaches the cap,
            // nothing can be longer and the search is spared (long repeats).
            const Match& before = longest[p - 1];
            if (before.length > kMinReferenceLength) {
                uint32_t length = before.length - 1;
                while (length < cap && input[p + length] == input[p + length - before.distance]) ++length;
                if (length == cap) {
                    longest[p] = {length, before.distance};
                    continue;
                }
            }
            longest[p] = search.find(p);
        }
    }

    // cost[i][k]: fewest bytes for input[i..] when the next token takes slot k of its group.
    std::vector<std::array<uint32_t, kSlots>> cost(count + 1);
    std::vector<std::array<uint8_t, kSlots>> choice(count);  // that token's length, 0 a literal
    cost[count].fill(0);
    std::array<WindowMinimum, kSlots> windows;
    size_t lastReach = count;
    for (size_t i = count - 1; i >= 1; --i) {
        const size_t reach = longest[i].length >= kMinReferenceLength ? i + longest[i].length : i + 1;
        // Inside a long match the reach stays where it was: nothing leaves the windows then,
        // unless the entering position is already past it.
        const bool shrinks = reach < lastReach || i + 2 > reach;
        lastReach = reach;
        for (size_t slot = 0; slot < kSlots; ++slot) {
            WindowMinimum& window = windows[slot];
            if (i + 2 <= count) {
                const auto entering = static_cast<uint32_t>(i + 2);
                while (!window.empty() && cost[window.front()][slot] > cost[entering][slot]) window.popFront();
                window.pushFront(entering);
            }
            if (shrinks)
                while (!window.empty() && window.back() > reach) window.popBack();
        }
        for (size_t slot = 0; slot < kSlots; ++slot) {
            const size_t next = (slot + 1) % kSlots;
            const uint32_t opening = slot == 0 ? 1 : 0;
            uint32_t best = opening + 1 + cost[i + 1][next];
            uint8_t length = 0;
            if (!windows[next].empty()) {
                const uint32_t end = windows[next].back();
                const uint32_t reference = opening + 2 + cost[end][next];
                if (reference <= best) {
                    best = reference;
                    length = static_cast<uint8_t>(end - i);
                }
            }
            cost[i][slot] = best;
            choice[i][slot] = length;
        }
    }

    // The first token is a literal in slot 0; follow the choices from slot 1.
    std::vector<Match> plan(count);
    for (size_t i = 1, slot = 1; i < count; slot = (slot + 1) % kSlots) {
        const uint8_t length = choice[i][slot];
        if (length == 0) {
            ++i;
        } else {
            plan[i] = {length, longest[i].distance};
            i += length;
        }
    }
    PlannedTokens tokens{plan};
    return writeBlock(input, output, tokens);
}
