#include "depth_guess.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

#include "picture.h"
#include "tiles.h"

namespace {

constexpr size_t kValues = 4;  // of a 2bpp pixel
using Pixels = TilePixels;
using Histogram = std::array<double, kValues>;
using Joint = std::array<Histogram, kValues>;
// A pixel's neighbours in its own tile, the one to its left (else above) and the one above
// (else to its left), as 4 * left + above; the first pixel, which has none, on its own.
constexpr size_t kContexts = kValues * kValues + 1;

// The pixels of one plane pair read as a 2bpp tile of its own.
Pixels pairPixels(std::span<const uint8_t> bytes, size_t at)
{
    return decodeTile(bytes, at, 2);
}

size_t contextOf(const Pixels& pixels, size_t x, size_t y)
{
    if (x == 0 && y == 0) return kContexts - 1;
    const unsigned left = x > 0 ? pixels[y * kTileSide + x - 1] : pixels[(y - 1) * kTileSide + x];
    const unsigned above = y > 0 ? pixels[(y - 1) * kTileSide + x] : left;
    return kValues * left + above;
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

// The mutual information of a joint count, in bits times the count (so that several can be
// summed and then divided by their total), and the count.
std::pair<double, double> informationOf(const Joint& joint)
{
    Histogram first{}, second{};
    double total = 0;
    for (size_t u = 0; u < kValues; ++u)
        for (size_t v = 0; v < kValues; ++v) {
            first[u] += joint[u][v];
            second[v] += joint[u][v];
            total += joint[u][v];
        }
    double bits = 0;
    for (size_t u = 0; u < kValues; ++u)
        for (size_t v = 0; v < kValues; ++v)
            if (joint[u][v] > 0) bits += joint[u][v] * std::log2(joint[u][v] * total / (first[u] * second[v]));
    return {bits, total};
}

double mutualInformation(const Joint& joint)
{
    const auto [bits, total] = informationOf(joint);
    return total > 0 ? bits / total : 0;
}

// The same, where each pixel's own neighbours are known already: what remains is what the other
// pair says of that very pixel, and not what a smooth picture says of any pixel near it.
double conditionalInformation(const std::array<Joint, kContexts>& byContext)
{
    double bits = 0, total = 0;
    for (const Joint& joint : byContext) {
        const auto [contextBits, count] = informationOf(joint);
        bits += contextBits;
        total += count;
    }
    return total > 0 ? bits / total : 0;
}

// The mean and the variance of a sample.
std::pair<double, double> meanAndVariance(const std::vector<double>& sample)
{
    if (sample.empty()) return {0, 0};
    double mean = 0;
    for (const double value : sample) mean += value;
    mean /= static_cast<double>(sample.size());
    double variance = 0;
    for (const double value : sample) variance += (value - mean) * (value - mean);
    return {mean, variance / static_cast<double>(std::max<size_t>(1, sample.size() - 1))};
}

// How far the first sample's mean stands above the second's, in standard errors (Welch's t).
double standardErrorsAbove(const std::vector<double>& first, const std::vector<double>& second)
{
    const auto [mean1, variance1] = meanAndVariance(first);
    const auto [mean2, variance2] = meanAndVariance(second);
    const double error = std::sqrt(variance1 / static_cast<double>(std::max<size_t>(1, first.size())) +
                                   variance2 / static_cast<double>(std::max<size_t>(1, second.size())));
    if (error > 0) return (mean1 - mean2) / error;
    return mean1 > mean2 ? std::numeric_limits<double>::infinity() : 0;
}

}  // namespace

unsigned guessDepth(std::span<const uint8_t> bytes)
{
    const size_t pairs = bytes.size() / kPlanePairBytes;
    if (pairs < 2) return kDefaultDepth;
    // By place (even, odd): the pixels of the pairs there, and each such pair's pixels against
    // the next pair's at the same spot, plainly, in the next pair's neighbours, and pair by pair.
    // At even places also: the pair's edge rows and columns against the next pair's same ones,
    // and against the next pair's far side, as if it lay below or beside.
    std::array<Histogram, 2> byPlace{};
    std::array<Joint, 2> withNext{};
    std::array<std::array<Joint, kContexts>, 2> withNextInContext{};
    std::array<std::vector<double>, 2> pairByPair;
    Joint edgesBelow{}, sameRows{}, edgesBeside{}, sameColumns{};
    Pixels previous = pairPixels(bytes, 0);
    for (const uint8_t value : previous) ++byPlace[0][value];
    for (size_t pair = 1; pair < pairs; ++pair) {
        const Pixels pixels = pairPixels(bytes, pair * kPlanePairBytes);
        const size_t place = (pair - 1) % 2;
        Joint thisPair{};
        for (size_t y = 0; y < kTileSide; ++y)
            for (size_t x = 0; x < kTileSide; ++x) {
                const size_t i = y * kTileSide + x;
                ++byPlace[pair % 2][pixels[i]];
                ++withNext[place][previous[i]][pixels[i]];
                ++withNextInContext[place][contextOf(pixels, x, y)][previous[i]][pixels[i]];
                ++thisPair[previous[i]][pixels[i]];
            }
        pairByPair[place].push_back(mutualInformation(thisPair));
        if (place == 0) {
            constexpr size_t last = kTileSide - 1;
            for (size_t k = 0; k < kTileSide; ++k) {
                ++edgesBelow[previous[last * kTileSide + k]][pixels[k]];
                ++sameRows[previous[last * kTileSide + k]][pixels[last * kTileSide + k]];
                ++sameRows[previous[k]][pixels[k]];
                ++edgesBeside[previous[k * kTileSide + last]][pixels[k * kTileSide]];
                ++sameColumns[previous[k * kTileSide + last]][pixels[k * kTileSide + last]];
                ++sameColumns[previous[k * kTileSide]][pixels[k * kTileSide]];
            }
        }
        previous = pixels;
    }
    Histogram all{};
    for (size_t v = 0; v < kValues; ++v) all[v] = byPlace[0][v] + byPlace[1][v];
    if (entropy(all) == 0) return kDefaultDepth;
    // Planes 2-3 of another kind than 0-1 (a graphic that keeps to a few colours) say 4 alone;
    // else the pairs must be tied more at even places than at odd, also where each pixel's
    // neighbours are known, and pair by pair beyond chance.
    const bool tied = mutualInformation(withNext[0]) - mutualInformation(withNext[1]) > kPlaneTies;
    const bool tiedPixelForPixel = conditionalInformation(withNextInContext[0]) -
                                       conditionalInformation(withNextInContext[1]) >
                                   kPlaneTiesInContext;
    const bool four = divergence(byPlace[0], byPlace[1]) > kPlaneKinds ||
                      (tied && tiedPixelForPixel && standardErrorsAbove(pairByPair[0], pairByPair[1]) > kPairTies);
    // Pairs that continue each other across their edge are the halves of a larger tile (a glyph of
    // 8x16 or 16x16 pixels in 2bpp), not two planes of the same pixels.
    const bool halves = std::max(mutualInformation(edgesBelow) - mutualInformation(sameRows),
                                 mutualInformation(edgesBeside) - mutualInformation(sameColumns)) > kHalvesTies;
    return four && !halves ? 4 : 2;
}
