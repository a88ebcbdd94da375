// Optimal parsing. A reference costs two bytes whatever its length and distance, a literal
// one, and every eighth token opens a group with its control byte; so the fewest bytes for the
// input from position i on depend only on i and the slot the next token takes in its group,
// and a dynamic programme over (position, slot) finds the minimum exactly.
//
// From position i every length from 2 up to the longest match there is possible (the distance
// of the longest match serves them all). That longest reach i + length never decreases as i
// grows, so the ends i + 2 .. reach form a sliding window. A position's costs in the eight
// slots differ by one at most, so the window keeps its ends by their least cost (base) in a
// small deque, and an end of the window's least base is the cheapest for every slot in which
// one of them costs no more than that base; for the other slots any of them costs one more,
// which nothing in the window beats.
//
// Ties, so that one input always gives one block: on equal cost a reference beats a literal.
// A reference ends at an end of the window's least base: the farthest that costs that base in
// its slot, else the farthest of them. It takes the distance at which its position's longest
// match was found.
#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "block_writer.h"
#include "compress.h"
#include "match_search.h"

namespace {

constexpr size_t kSlots = kTokensPerGroup;

// The ends of the window, ascending from front to back, with base costs that never grow
// towards the back: the back holds the least base and, among equal ones, the farthest end.
class WindowMinimum {
public:
    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }
    uint32_t at(size_t k) const { return items_[(head_ + k) % kCapacity]; }  // from the front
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
                const size_t left = search.runLeft(p, cap);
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

    // The fewest bytes for input[i..] when the next token takes slot k: base[i] + bit k of
    // extra[i]. The eight slots differ by one byte at most (a token sequence started in another
    // slot opens at most one group more), so a base and a mask of eight bits hold them all.
    std::vector<uint32_t> base(count + 1, 0);
    std::vector<uint8_t> extra(count + 1, 0);
    std::vector<std::array<uint8_t, kSlots>> choice(count);  // the token's length, 0 a literal
    auto costAt = [&](size_t j, size_t slot) { return base[j] + (extra[j] >> slot & 1u); };
    WindowMinimum window;  // ends i + 2 .. reach, by base
    size_t lastReach = count;
    for (size_t i = count - 1; i >= 1; --i) {
        const size_t reach = longest[i].length >= kMinReferenceLength ? i + longest[i].length : i + 1;
        if (i + 2 <= count) {
            const auto entering = static_cast<uint32_t>(i + 2);
            while (!window.empty() && base[window.front()] > base[entering]) window.popFront();
            window.pushFront(entering);
        }
        // Inside a long match the reach stays where it was: nothing leaves the window then,
        // unless the entering position is already past it.
        if (reach < lastReach || i + 2 > reach)
            while (!window.empty() && window.back() > reach) window.popBack();
        lastReach = reach;

        // The cheapest end per slot: the least base is the back's; a slot costs that where some
        // end of that base has its bit clear (the farthest such), else one more (at the back).
        std::array<uint32_t, kSlots> endCost{};
        std::array<uint32_t, kSlots> end{};
        if (!window.empty()) {
            const uint32_t least = base[window.back()];
            unsigned open = 0xFF;  // slots without an end at the least cost yet
            for (size_t k = window.size(); k-- > 0 && open != 0;) {
                const uint32_t j = window.at(k);
                if (base[j] != least) break;
                unsigned found = ~extra[j] & open;
                open &= ~found;
                for (; found != 0; found &= found - 1) end[static_cast<size_t>(std::countr_zero(found))] = j;
            }
            for (size_t slot = 0; slot < kSlots; ++slot) {
                const bool atLeast = (open >> slot & 1u) == 0;
                endCost[slot] = least + (atLeast ? 0 : 1);
                if (!atLeast) end[slot] = window.back();
            }
        }
        std::array<uint32_t, kSlots> here{};
        for (size_t slot = 0; slot < kSlots; ++slot) {
            const size_t next = (slot + 1) % kSlots;
            const uint32_t opening = slot == 0 ? 1 : 0;
            here[slot] = opening + 1 + costAt(i + 1, next);
            choice[i][slot] = 0;
            if (!window.empty() && opening + 2 + endCost[next] <= here[slot]) {
                here[slot] = opening + 2 + endCost[next];
                choice[i][slot] = static_cast<uint8_t>(end[next] - i);
            }
        }
        const uint32_t least = *std::min_element(here.begin(), here.end());
        base[i] = least;
        uint8_t mask = 0;
        for (size_t slot = 0; slot < kSlots; ++slot) mask |= static_cast<uint8_t>((here[slot] - least) << slot);
        extra[i] = mask;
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
