// The BPS writer's two walks one at a time, for the tests: makeBpsPatch keeps the shorter patch
// of the two, so a walk that went wrong would hide behind the other.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

enum class BpsWalk { greedy, priced };

// makeBpsPatch's patch with the steps of `walk` alone.
std::vector<uint8_t> makeBpsPatchBy(BpsWalk walk, std::span<const uint8_t> source, std::span<const uint8_t> target);
