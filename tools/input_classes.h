// Inputs of known shapes for the encoders' benchmarks and tests: tile graphics and the kinds
// of data that stress a match search (no repeats, one long repeat, tiny alphabets, short runs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

struct InputClass {
    std::string_view name;
    std::vector<uint8_t> (*make)(size_t size, uint32_t seed);
};

// tiles, random, zeros, period2, period63, period1023, period1024, distinct_pairs,
// two_symbols, ab_noise, short_runs.
std::span<const InputClass> inputClasses();
