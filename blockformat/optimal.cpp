// Optimal parsing. A reference costs two bytes whatever its length and distance, a literal
// one, and a token that takes slot 0 of a group brings the group's control byte; so the fewest
// bytes for the input from position i on, C_k(i), depend only on i and the slot k the next
// token takes, and a dynamic programme from the input's end back finds them exactly.
//
// Why two choices per position are enough. The eight slots' costs at one position differ by one
// at most (a parse started in another slot opens at most one group more). From that, for a
// fixed slot, C_k(j) never increases as j grows: a parse of input[j..] gives one of
// input[j+1..] that costs no more, by shortening its first reference by a byte (same distance;
// one of two bytes becomes a literal) or, for a first literal, by dropping it, which moves the
// rest one slot earlier and so costs at most the one byte the literal took. Every length from 2
// to the longest match at i is a valid reference at the longest match's distance, and its end
// i + length ranges over ends whose costs fall towards the farthest; so the longest match is
// always among the cheapest references, and position i weighs just a literal against it.
//
// Ties, so that one input always gives one block: on equal cost the reference wins.
#include <algorithm>
#include <array>
#include <cassert>
#include <vector>

#include "block_writer.h"
#include "compress.h"
#include "match_search.h"

namespace {

constexpr size_t kSlots = kTokensPerGroup;

// The longest match at every position but the first (at the distance that gives it).
std::vector<Match> longestMatches(std::span<const uint8_t> input)
{
    const size_t count = input.size();
    // Filled as found, without a zero fill first.
    std::vector<Match> longest;
    longest.reserve(count);
    longest.emplace_back();
    IndexedSearch search(input, /*fourByteKeys=*/ true);
    Match before;
    for (size_t p = 1; p < count; ++p) {
        const auto cap = static_cast<uint32_t>(std::min<size_t>(kMaxReferenceLength, count - p));
        // The match at p - 1 goes on at p one byte shorter: the search looks only for longer
        // ones, and for none when it reaches the cap (long repeats).
        Match known;
        if (before.length > kMinReferenceLength) {
            uint32_t length = before.length - 1;
            while (length < cap && input[p + length] == input[p + length - before.distance]) ++length;
            known = {length, before.distance};
        }
        before = search.nextLongest(p, known);
        longest.push_back(before);
    }
    return longest;
}

// The costs of one position in the eight slots: slot k costs base + bit k of `over`. They
// differ by one at most, so a base and a mask of eight bits hold them, and the slots are worked
// on at once, as bits.
struct SlotCosts {
    uint32_t base = 0;
    uint8_t over = 0;
};

// Bit k of the result is bit k + 1 (mod 8) of `mask`: the next token takes the slot after k.
uint8_t nextSlots(uint8_t mask)
{
    return static_cast<uint8_t>(mask >> 1 | mask << 7);
}

// Bit k of chosen[i]: in slot k, position i takes its longest match rather than a literal.
std::vector<uint8_t> chooseTokens(size_t count, const Match* longest)
{
    static_assert(kSlots == 8, "the slots of a group are the bits of a byte");
    std::vector<uint8_t> chosen(count);
    // The costs of the 64 positions from i on, by position modulo 64: a reference reaches 63
    // on. cost[count % kRows] stands for nothing left: no token, no control byte.
    constexpr size_t kRows = kMaxReferenceLength + 1;
    std::array<SlotCosts, kRows> cost{};
    // The costs from i + 1 on, kept at hand: each position starts from them.
    SlotCosts next{};
    for (size_t i = count - 1; i >= 1; --i) {
        const SlotCosts literal{1 + next.base, nextSlots(next.over)};
        SlotCosts least = literal;
        uint8_t references = 0;
        if (longest[i].length >= kMinReferenceLength) {
            assert(i + longest[i].length <= count);
            const SlotCosts& end = cost[(i + longest[i].length) % kRows];
            const SlotCosts reference{2 + end.base, nextSlots(end.over)};
            // Per slot the reference wins where it costs no more (ties go to it).
            if (reference.base < literal.base) {
                least = reference;
                references = 0xFF;
            } else if (reference.base == literal.base) {
                least.over = literal.over & reference.over;
                references = static_cast<uint8_t>(~reference.over | literal.over);
            } else if (reference.base == literal.base + 1) {
                references = static_cast<uint8_t>(literal.over & ~reference.over);
            }
        }
        // Slot 0 opens a group: its control byte costs one more there. Where every other slot
        // already costs base + 1, all eight do now; else slot 0 had the base itself.
        if ((least.over | 1) == 0xFF) {
            next = {least.base + 1, static_cast<uint8_t>(least.over & 1)};
        } else {
            assert((least.over & 1) == 0);
            next = {least.base, static_cast<uint8_t>(least.over | 1)};
        }
        cost[i % kRows] = next;
        chosen[i] = references;
    }
    return chosen;
}

}  // namespace

uint32_t compressBlockOptimal(std::span<const uint8_t> input, std::span<uint8_t> output)
{
    const size_t count = input.size();
    if (count == 0 || output.size() < maxBlockLength(count)) return 0;
    const std::vector<Match> longest = longestMatches(input);
    const std::vector<uint8_t> chosen = chooseTokens(count, longest.data());
    return writeBlock(input, output, [&](size_t p, unsigned slot) {
        return (chosen[p] >> slot & 1) != 0 ? longest[p] : Match{};
    });
}
