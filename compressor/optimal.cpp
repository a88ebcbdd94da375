// Optimal parsing. A reference costs two bytes whatever its length and distance, a literal
// one, and every eighth token opens a group with its control byte; so the fewest bytes for the
// input from position i on depend only on i and the slot the next token takes in its group,
// and a dynamic programme over (position, slot), from the input's end back, finds the minimum
// exactly.
//
// A position's costs in the eight slots differ by one at most (a token sequence started in
// another slot opens at most one group more), so they are kept as a base and a mask of eight
// bits, and the eight slots are worked on at once, as bits.
//
// From position i every length from 2 up to the longest match there is possible (the distance
// of the longest match serves them all). That longest reach i + length never decreases as i
// grows, so the ends i + 2 .. reach form a sliding window. Its ends are kept by their base in a
// small deque, grouped by equal base; the group of least base counts, per slot, its ends that
// cost only the base there. That gives the cheapest end in every slot at once.
//
// Ties, so that one input always gives one block: on equal cost a reference beats a literal,
// and a reference is the longest of least cost. It takes the distance at which its position's
// longest match was found.
#include <algorithm>
#include <array>
#include <bit>
#include <memory>

#include "block_writer.h"
#include "compress.h"
#include "match_search.h"

namespace {

constexpr size_t kSlots = kTokensPerGroup;
static_assert(kSlots == 8, "the slots of a group are the bits of a byte");

// Bit k of the result is bit k + 1 (mod 8) of `mask`: the slot after k.
uint8_t nextSlots(uint8_t mask)
{
    return static_cast<uint8_t>(mask >> 1 | mask << 7);
}

// Byte k of the result is bit k of the index: eight counters bumped at once.
constexpr std::array<uint64_t, 256> kSpread = [] {
    std::array<uint64_t, 256> table{};
    for (size_t mask = 0; mask < table.size(); ++mask)
        for (size_t bit = 0; bit < kSlots; ++bit)
            if (mask >> bit & 1) table[mask] |= uint64_t{1} << (8 * bit);
    return table;
}();

// Bit k of the result is set when byte k of `counters` is not 0 (each byte below 128).
uint8_t nonZeroBytes(uint64_t counters)
{
    const uint64_t high = (counters + 0x7F7F7F7F7F7F7F7Full) & 0x8080808080808080ull;
    // Every byte's flag lands on its own bit of the top byte, without carries.
    return static_cast<uint8_t>(((high >> 7) * 0x0102040810204080ull) >> 56);
}

// The window's ends, ascending from front to back, with bases that never grow towards the
// back, in groups of equal base. A group counts, per slot, its ends whose cost there is
// the base itself (their bit clear).
class EndWindow {
public:
    bool empty() const { return ends_.size == 0; }
    void clear()
    {
        ends_.size = 0;
        groups_.size = 0;
    }
    uint32_t leastBase() const { return groups_.back().base; }
    // The slots in which every end of least base costs one more than its base.
    uint8_t dearSlots() const { return static_cast<uint8_t>(~nonZeroBytes(groups_.back().cheap)); }

    // `position` comes in below every end; ends of a higher base can no longer be the least.
    void enter(uint32_t position, uint32_t base, uint8_t extra)
    {
        while (groups_.size != 0 && groups_.front().base > base) {
            ends_.popFront(groups_.front().size);
            groups_.popFront(1);
        }
        if (groups_.size == 0 || groups_.front().base != base) groups_.pushFront({base, 0, 0});
        Group& group = groups_.front();
        group.cheap += kSpread[static_cast<uint8_t>(~extra)];
        ++group.size;
        ends_.pushFront(position);
    }

    // Ends past `reach` leave, from the back.
    void leaveAbove(size_t reach, const uint8_t* extra)
    {
        while (ends_.size != 0 && ends_.back() > reach) {
            Group& group = groups_.back();
            group.cheap -= kSpread[static_cast<uint8_t>(~extra[ends_.back()])];
            ends_.popBack();
            if (--group.size == 0) groups_.popBack();
        }
    }

private:
    struct Group {
        uint32_t base;
        uint32_t size;
        uint64_t cheap;  // byte k: the group's ends that cost the base in slot k
    };
    // A ring of 64: a window spans at most 62 ends.
    template <class T>
    struct Ring {
        static constexpr size_t kCapacity = 64;
        std::array<T, kCapacity> items{};
        size_t head = 0;
        size_t size = 0;
        T& front() { return items[head]; }
        const T& back() const { return items[(head + size - 1) % kCapacity]; }
        T& back() { return items[(head + size - 1) % kCapacity]; }
        void pushFront(T item)
        {
            head = (head + kCapacity - 1) % kCapacity;
            items[head] = item;
            ++size;
        }
        void popFront(size_t count)
        {
            head = (head + count) % kCapacity;
            size -= count;
        }
        void popBack() { --size; }
    };
    Ring<uint32_t> ends_;
    Ring<Group> groups_;
};

// The longest match at every position but the first (any distance that gives it).
std::unique_ptr<Match[]> longestMatches(std::span<const uint8_t> input)
{
    const size_t count = input.size();
    auto longest = std::make_unique_for_overwrite<Match[]>(count);
    longest[0] = {};
    IndexedSearch search(input, true);
    IndexedSearch::RunMatches run;
    for (size_t p = 1; p < count; ++p) {
        const auto cap = static_cast<uint32_t>(std::min<size_t>(kMaxReferenceLength, count - p));
        // In a run every position follows from one walk over the earlier runs, made at its start
        // (at 1 for a run that starts the input).
        if (p + 1 < count && input[p] == input[p + 1]) {
            const bool starts = input[p - 1] != input[p];
            if (starts || run.runEnd <= p) search.longestInRun(p, run);
            if (starts) {
                longest[p] = run.atStart;
                continue;
            }
            const size_t left = run.runEnd - p;
            longest[p] = left >= cap ? Match{cap, 1} : Match{std::min(run.byLeft[left].length, cap), run.byLeft[left].distance};
            continue;
        }
        // The match at p - 1 goes on at p one byte shorter: the search looks only for longer
        // ones, and for none when it reaches the cap (long repeats).
        const Match& before = longest[p - 1];
        Match known;
        if (before.length > kMinReferenceLength) {
            uint32_t length = before.length - 1;
            while (length < cap && input[p + length] == input[p + length - before.distance]) ++length;
            known = {length, before.distance};
        }
        longest[p] = search.findLongest(p, known);
    }
    return longest;
}

// The fewest bytes for input[i..] when the next token takes slot k: base[i] + bit k of
// extra[i]; bit k of useReference[i] tells whether that token is a reference.
struct Costs {
    std::unique_ptr<uint32_t[]> base;
    std::unique_ptr<uint8_t[]> extra;
    std::unique_ptr<uint8_t[]> useReference;
};

size_t reachOf(const Match* longest, size_t i)
{
    return longest[i].length >= kMinReferenceLength ? i + longest[i].length : i + 1;
}

Costs leastCosts(size_t count, const Match* longest)
{
    Costs costs{std::make_unique_for_overwrite<uint32_t[]>(count + 1), std::make_unique_for_overwrite<uint8_t[]>(count + 1),
                std::make_unique_for_overwrite<uint8_t[]>(count)};
    uint32_t* const base = costs.base.get();
    uint8_t* const extra = costs.extra.get();
    base[count] = 0;  // nothing left: no token, no control byte
    extra[count] = 0;
    EndWindow window;  // ends i + 2 .. reach
    for (size_t i = count - 1; i >= 1; --i) {
        const size_t reach = reachOf(longest, i);
        if (reach < i + 2) {
            window.clear();  // no match here, and the reach only falls from here on
        } else {
            window.enter(static_cast<uint32_t>(i + 2), base[i + 2], extra[i + 2]);
            window.leaveAbove(reach, extra);
        }

        // Per slot k, as bits: a literal costs 1 + the cost at i + 1 in slot k + 1, a
        // reference 2 + the window's least cost in slot k + 1.
        const uint32_t literalBase = 1 + base[i + 1];
        const uint8_t literalExtra = nextSlots(extra[i + 1]);
        uint32_t least = literalBase;
        uint8_t over = literalExtra;
        uint8_t references = 0;
        if (!window.empty()) {
            const uint32_t referenceBase = 2 + window.leastBase();
            const uint8_t referenceExtra = nextSlots(window.dearSlots());
            if (literalBase > referenceBase) {
                // Cheaper or as cheap in every slot.
                least = referenceBase;
                over = referenceExtra;
                references = 0xFF;
            } else if (literalBase == referenceBase) {
                least = referenceBase;
                over = literalExtra & referenceExtra;
                references = static_cast<uint8_t>(~referenceExtra | literalExtra);
            } else if (literalBase + 1 == referenceBase) {
                // As cheap where the literal costs one more and the reference does not.
                references = static_cast<uint8_t>(literalExtra & ~referenceExtra);
            }
        }
        // Slot 0 opens a group: one byte more there.
        if ((over | 1) != 0xFF) {
            base[i] = least;
            extra[i] = static_cast<uint8_t>(over | 1);  // slot 0 costs least + 1: over's bit 0 is clear
        } else {
            base[i] = least + 1;
            extra[i] = static_cast<uint8_t>(over & 1);
        }
        costs.useReference[i] = references;
    }
    return costs;
}

// Gives writeBlock the chosen tokens, one a call in input order, from the second token on
// (slot 1). A reference goes to the farthest end of least cost in the next slot.
class ChosenTokens {
public:
    ChosenTokens(const Costs& costs, const Match* longest) : costs_(costs), longest_(longest) {}
    Match find(size_t i)
    {
        const size_t slot = slot_;
        const size_t next = (slot + 1) % kSlots;
        slot_ = next;
        if ((costs_.useReference[i] >> slot & 1) == 0) return {};
        auto costAt = [&](size_t j) { return costs_.base[j] + (costs_.extra[j] >> next & 1); };
        size_t end = reachOf(longest_, i);
        uint32_t endCost = costAt(end);
        for (size_t j = end; j-- > i + 2;) {
            if (costAt(j) < endCost) {
                end = j;
                endCost = costAt(j);
            }
        }
        return {static_cast<uint32_t>(end - i), longest_[i].distance};
    }

private:
    const Costs& costs_;
    const Match* longest_;
    size_t slot_ = 1;
};

}  // namespace

uint32_t compressBlockOptimal(std::span<const uint8_t> input, std::span<uint8_t> output)
{
    const size_t count = input.size();
    if (count == 0 || output.size() < maxBlockLength(count)) return 0;
    const std::unique_ptr<Match[]> longest = longestMatches(input);
    const Costs costs = leastCosts(count, longest.get());
    ChosenTokens tokens(costs, longest.get());
    return writeBlock(input, output, tokens);
}
