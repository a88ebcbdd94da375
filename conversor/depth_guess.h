// A depth for a graphics file that nothing describes, told from its bytes alone.
#pragma once

#include <cstdint>
#include <span>

// 2 or 4: whether the file reads as 4bpp tiles, each the two 16-byte plane pairs of one
// picture, or as 2bpp tiles, each 16 bytes a picture of its own. In 4bpp data the pairs at
// even and odd places differ in kind (planes 0-1 against 2-3: other colours, and each tied
// pixel for pixel to its partner); in 2bpp data every place holds the same kind of tile.
// That asymmetry, in bits, above kPlaneAsymmetry says 4. A file with no such evidence
// (shorter than one 4bpp tile, or every pixel one value) keeps kDefaultDepth. 8bpp is never
// guessed: on the same test its 4bpp halves differ as much as whole 4bpp tiles do.
inline constexpr double kPlaneAsymmetry = 0.01;
unsigned guessDepth(std::span<const uint8_t> bytes);
