#include "depth_guess.h"

#include <array>
#include <cmath>
#include <cstddef>

#include "picture.h"
#include "tiles.h"

namespace {

constexpr size_t kValues = 4;  // of a 2bpp pixel
using Histogram = std::array<double, kValues>;
using Joint = std::array<Histogram, kValues>;

// The 64 2-bit pixels of the plane pair at `at`, row by row.
std::array<uint8_t, 64> pairPixels(std::span<const uint8_t> bytes, size_t at)
{
    std::array<uint8_t, 64> pixels{};
    for (size_t row = 0; row < kTileSide; ++row)
        for (size_t column = 0; column < kTileSide; ++column) {
            const unsigned bit = 7 - static_cast<unsigned>(column);
            pixels[row * kTileSide + column] =
                static_cast<uint8_t>((bytes[at + 2 * row] >> bit & 1) | (bytes[at + 2 * row + 1] >> bit & 1) << 1);
        }
    return pixels;
}

double entropy(const Histogram& counts)
{
    double total = 0;
    for (const double count : counts) total += count;
    double bits = 0;
    for (const double count : counts)
        if (count > 0) bits -= count / total * std::log2(count / total);
    return bits;
}

// How far apart two samples' distributions are: the Jensen-Shannon divergence, weighted by size.
double divergence(const Histogram& a, const Histogram& b)
{
    double na = 0, nb = 0;
    Histogram both{};
    for (size_t v = 0; v < kValues; ++v) {
        na += a[v];
        nb += b[v];
        both[v] = a[v] + b[v];
    }
    if (na == 0 || nb == 0) return 0;
    return entropy(both) - (na * entropy(a) + nb * entropy(b)) / (na + nb);
}

// How much one pixel of a pair tells of the pixel at the same place in the next pair.
double mutualInformation(const Joint& joint)
{
    Histogram first{}, second{};
    double total = 0;
    for (size_t u = 0; u < kValues; ++u)
        for (size_t v = 0; v < kValues; ++v) {
            first[u] += joint[u][v];
            second[v] += joint[u][v];
            total += joint[u][v];
        }
    if (total == 0) return 0;
    double bits = 0;
    for (size_t u = 0; u < kValues; ++u)
        for (size_t v = 0; v < kValues; ++v)
            if (joint[u][v] > 0) bits += joint[u][v] / total * std::log2(joint[u][v] * total / (first[u] * second[v]));
    return bits;
}

}  // namespace

unsigned guessDepth(std::span<const uint8_t> bytes)
{
    const size_t pairs = bytes.size() / kPlanePairBytes;
    if (pairs < 2) return kDefaultDepth;
    std::array<Histogram, 2> byPlace{};  // the pixels of the pairs at even and at odd places
    std::array<Joint, 2> withNext{};     // each pair's pixels against the next pair's, by the first's place
    std::array<uint8_t, 64> previous = pairPixels(bytes, 0);
    for (const uint8_t value : previous) ++byPlace[0][value];
    for (size_t pair = 1; pair < pairs; ++pair) {
        const std::array<uint8_t, 64> pixels = pairPixels(bytes, pair * kPlanePairBytes);
        for (size_t i = 0; i < pixels.size(); ++i) {
            ++byPlace[pair % 2][pixels[i]];
            ++withNext[(pair - 1) % 2][previous[i]][pixels[i]];
        }
        previous = pixels;
    }
    Histogram all{};
    for (size_t v = 0; v < kValues; ++v) all[v] = byPlace[0][v] + byPlace[1][v];
    if (entropy(all) == 0) return kDefaultDepth;
    const double tied = mutualInformation(withNext[0]) - mutualInformation(withNext[1]);
    const double asymmetry = divergence(byPlace[0], byPlace[1]) + (tied > 0 ? tied : 0);
    return asymmetry > kPlaneAsymmetry ? 4 : 2;
}
