/*
 * Builds byte sequences of a requested size, each with a different kind of repetition, and offers
 * them as one table of named generators. A caller walks the table and calls each entry's function
 * with a size and a seed. The generators keep no state between calls: those that draw numbers here
 * seed their own engine, and some entries ignore the seed.
 */
#include "input_classes.h"

#include <array>
#include <random>

#include "rom_builder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The standard fixes the output of mt19937, so equal size and seed give equal bytes on every
// platform.
Bytes random(size_t size, uint32_t seed)
{
    std::mt19937 generator(seed);
    Bytes bytes(size);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(generator());
    return bytes;
}

// A random block of `period` bytes repeated to the size.
Bytes periodic(size_t size, uint32_t seed, size_t period)
{
    // The period must not be zero, since it divides the index below.
    const Bytes unit = random(period, seed);
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = unit[i % period];
    return bytes;
}

// Each two-byte sequence at most once (as far as 65,536 pairs go): no match of two bytes.
Bytes distinctPairs(size_t size, uint32_t)
{
    std::vector<std::array<bool, 256>> used(256);
    Bytes bytes;
    unsigned previous = 0;
    bytes.push_back(0);
    while (bytes.size() < size) {
        unsigned next = (previous + 1) % 256;
        // Tries successors of the previous byte upwards from previous + 1. After 0, 1, ..., 255, 0
        // the pair (0, 1) is taken, so 2 comes next. If all 256 are taken, the search stops at
        // step 256 and a pair repeats.
        for (unsigned step = 1; step < 256 && used[previous][next]; ++step) next = (previous + step + 1) % 256;
        used[previous][next] = true;
        bytes.push_back(static_cast<uint8_t>(next));
        previous = next;
    }
    return bytes;
}

Bytes twoSymbols(size_t size, uint32_t seed)
{
    std::mt19937 generator(seed);
    Bytes bytes(size);
    for (uint8_t& b : bytes) b = (generator() & 1) ? 'B' : 'A';
    return bytes;
}

// ABAB... with one random byte in forty.
Bytes abNoise(size_t size, uint32_t seed)
{
    std::mt19937 generator(seed);
    Bytes bytes(size);
    // A second number is drawn only when the first is a multiple of 40.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = generator() % 40 == 0 ? static_cast<uint8_t>(generator()) : (i % 2 ? 'B' : 'A');
    return bytes;
}

// Runs of 1 to 8 equal bytes of a few values.
Bytes shortRuns(size_t size, uint32_t seed)
{
    std::mt19937 generator(seed);
    Bytes bytes;
    while (bytes.size() < size) {
        const auto value = static_cast<uint8_t>(generator() % 4);
        const size_t length = 1 + generator() % 8;
        // The last run is cut at the size. Neighbouring runs may draw the same value and join into
        // one longer than 8.
        for (size_t k = 0; k < length && bytes.size() < size; ++k) bytes.push_back(value);
    }
    return bytes;
}

// tileGraphics takes the seed first, hence the lambda that swaps the arguments.
const InputClass kClasses[] = {
    {"tiles", [](size_t size, uint32_t seed) { return tileGraphics(seed, size); }},
    {"random", random},
    {"zeros", [](size_t size, uint32_t) { return Bytes(size, 0); }},
    {"period2", [](size_t size, uint32_t seed) { return periodic(size, seed, 2); }},
    {"period63", [](size_t size, uint32_t seed) { return periodic(size, seed, 63); }},
    {"period1023", [](size_t size, uint32_t seed) { return periodic(size, seed, 1023); }},
    {"period1024", [](size_t size, uint32_t seed) { return periodic(size, seed, 1024); }},
    {"distinct_pairs", distinctPairs},
    {"two_symbols", twoSymbols},
    {"ab_noise", abNoise},
    {"short_runs", shortRuns},
};

}  // namespace

std::span<const InputClass> inputClasses()
{
    // The span views a static array, so it stays valid after the return.
    return kClasses;
}
