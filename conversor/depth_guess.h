// A depth for a graphics file that nothing describes, told from its bytes alone.
#pragma once

#include <cstdint>
#include <span>

// 2 or 4: whether the file reads as 4bpp tiles, each the two 16-byte plane pairs of one
// picture, or as 2bpp tiles, each 16 bytes a picture of its own. In 4bpp data the pairs at
// even and odd places differ: those at even places are planes 0-1, the next ones planes 2-3 of
// the same pixels. So 4 when the two places hold pixels of other kinds (a Jensen-Shannon
// divergence above kPlaneKinds bits), or when each even pair says more of the pair after it than
// each odd pair does, plainly (mutual information, by more than kPlaneTies bits), once each
// pixel's neighbours are known (by more than kPlaneTiesInContext), which a picture that is
// merely smooth across its tiles does not give, and pair by pair by more than kPairTies standard
// errors, which a few glyphs that happen to look alike in pairs do not give. But 2 when the even
// pairs' edges say more of the next pair's far edge than of its same one by more than kHalvesTies
// bits: the pairs continue each other, as the halves of 8x16 or 16x16 glyphs of a 2bpp font do.
// A file with no such evidence (shorter than one 4bpp tile, or every pixel one value) keeps
// kDefaultDepth. 8bpp is never guessed: on the same tests its 4bpp halves differ no more than
// whole 4bpp tiles do.
inline constexpr double kPlaneKinds = 0.02;
inline constexpr double kPlaneTies = 0.02;
inline constexpr double kPlaneTiesInContext = 0.01;
inline constexpr double kPairTies = 2.0;
inline constexpr double kHalvesTies = 0.08;
unsigned guessDepth(std::span<const uint8_t> bytes);
