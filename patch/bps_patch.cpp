#include <algorithm>
#include <array>
#include <cassert>
#include <optional>

#include "checksum.h"
#include "copy_finder.h"
#include "patch.h"
#include "patch_bytes.h"

using namespace patching;

namespace {

// The bytes BPS's number takes for a value.
size_t numberLength(uint64_t value)
{
    size_t length = 1;
    while (value >>= 7) {
        --value;
        ++length;
    }
    return length;
}

// BPS's signed offset, relative to where the last copy of its kind ended.
uint64_t relativeOffset(size_t from, size_t last)
{
    return from >= last ? uint64_t{from - last} << 1 : (uint64_t{last - from} << 1) | 1;
}

// A step this long is not weighed against the next byte's.
constexpr size_t kLongStep = 256;

enum BpsAction : uint64_t { sourceRead = 0, targetRead = 1, sourceCopy = 2, targetCopy = 3 };

// One way to go on at a target position: what it writes, from where, and what it costs.
struct Step {
    BpsAction action = targetRead;
    size_t from = 0;
    size_t length = 0;
    size_t cost = 0;
    // Bytes saved against writing the same bytes as literals.
    long long gain() const { return static_cast<long long>(length) - static_cast<long long>(cost); }
};

// The best step at `at`: the source's bytes in place (SourceRead), a copy from anywhere in the
// source or from the target written so far (the copy that ends where the last one of its kind
// did is tried first, its offset being the cheapest), each weighed by the bytes it saves.
Step bestStep(CopyFinder& finder, std::span<const uint8_t> source, std::span<const uint8_t> target, size_t at,
              size_t sourceOffset, size_t targetOffset)
{
    Step best;
    auto weigh = [&](BpsAction action, size_t from, size_t length, size_t last) {
        if (length == 0) return;
        Step step{action, from, length, numberLength((length - 1) << 2 | action)};
        if (action == sourceCopy || action == targetCopy) step.cost += numberLength(relativeOffset(from, last));
        if (step.gain() > best.gain()) best = step;
    };
    weigh(sourceRead, at, finder.agreement(source, at, at), 0);
    weigh(sourceCopy, sourceOffset, finder.agreement(source, sourceOffset, at), sourceOffset);
    const CopyFinder::Match inSource = finder.inSource(at);
    weigh(sourceCopy, inSource.from, inSource.length, sourceOffset);
    if (targetOffset < at) weigh(targetCopy, targetOffset, finder.agreement(target, targetOffset, at), targetOffset);
    const CopyFinder::Match inTarget = finder.inTarget(at);
    weigh(targetCopy, inTarget.from, inTarget.length, targetOffset);
    return best;
}


// The steps of the greedy walk: at each byte the step that saves most, unless the next byte's
// saves more; the bytes between steps are literals (targetRead steps).
std::vector<Step> greedySteps(CopyFinder& finder, std::span<const uint8_t> source, std::span<const uint8_t> target)
{
    std::vector<Step> steps;
    size_t at = 0;
    size_t literalsFrom = 0;  // the literals waiting for a TargetRead are target[literalsFrom, at)
    size_t sourceOffset = 0;
    size_t targetOffset = 0;
    // The next byte's best step, looked at before this byte was left a literal: a literal moves
    // neither offset, so it is the best step there still.
    std::optional<Step> ahead;
    while (at < target.size()) {
        const Step step = ahead ? *ahead : bestStep(finder, source, target, at, sourceOffset, targetOffset);
        ahead.reset();
        // A step that saves nothing, or one that a step from the next byte beats by more than the
        // literal it costs, leaves this byte a literal. Amid literals a step must save more than
        // one byte, the header of the TargetRead that it splits off.
        if (step.gain() <= (literalsFrom < at ? 1 : 0)) {
            ++at;
            continue;
        }
        // A long step is taken as it is: the next byte's could beat it by a byte or two at most.
        if (step.length < kLongStep && at + 1 < target.size()) {
            const Step next = bestStep(finder, source, target, at + 1, sourceOffset, targetOffset);
            if (next.gain() > step.gain() + 1) {
                ahead = next;
                ++at;
                continue;
            }
        }
        if (literalsFrom < at) steps.push_back({targetRead, literalsFrom, at - literalsFrom, 0});
        steps.push_back(step);
        if (step.action == sourceCopy) sourceOffset = step.from + step.length;
        if (step.action == targetCopy) targetOffset = step.from + step.length;
        at += step.length;
        literalsFrom = at;
    }
    if (literalsFrom < at) steps.push_back({targetRead, literalsFrom, at - literalsFrom, 0});
    return steps;
}

// The steps of a priced walk: over each stretch of changes, the cheapest way to each byte is
// kept with the offsets it leaves, and each way on from a byte is priced from those (one byte a
// literal, and a header the first of a run and where the run's length needs another byte; a
// copy its header and its offset from where that way left the last of its kind). Copies are
// tried at every length up to kNiceLength and at their whole length; one of kNiceLength or more
// is taken as it is. Between stretches the source's bytes in place are read.
std::vector<Step> pricedSteps(CopyFinder& finder, std::span<const uint8_t> source, std::span<const uint8_t> target,
                              std::span<const std::pair<size_t, size_t>> changed)
{
    constexpr size_t kNiceLength = 32;
    constexpr size_t kJoinedGap = 8;     // equal bytes a stretch goes on over
    constexpr size_t kOvershoot = 4096;  // how far past its stretch a copy is followed
    struct Way {
        uint64_t cost = UINT64_MAX;
        size_t sourceOffset = 0;
        size_t targetOffset = 0;
        size_t literals = 0;  // in the run the way ends with
        size_t from = 0;      // the byte the last step starts at
        size_t back = 0;      // and which of the ways to it
        Step step;
    };
    std::vector<Step> steps;
    size_t sourceOffset = 0;
    size_t targetOffset = 0;
    size_t at = 0;
    constexpr size_t kBeam = 4;  // ways kept to each byte, the cheapest with other offsets
    using Ways = std::array<Way, kBeam>;
    std::vector<Ways> ways;
    for (size_t k = 0; k < changed.size();) {
        size_t first = changed[k].first;
        size_t end = changed[k].second;
        for (++k; k < changed.size() && changed[k].first - end < kJoinedGap; ++k) end = changed[k].second;
        first = std::max(first, at);
        if (first >= end) continue;
        if (at < first) steps.push_back({sourceRead, at, first - at, 0});
        size_t n = end - first;
        ways.assign(n + 1, Ways{});
        ways[0][0] = {0, sourceOffset, targetOffset, 0, 0, 0, {}};
        size_t expandFrom = 0;
        for (size_t i = 0; i < n; ++i) {
            if (ways[i][0].cost == UINT64_MAX || i < expandFrom) continue;
          for (size_t w = 0; w < kBeam && ways[i][w].cost != UINT64_MAX; ++w) {
            const Way way = ways[i][w];  // a copy: the ways may grow
            const size_t here = first + i;
            auto reach = [&](size_t j, Way next) {
                next.back = w;
                Ways& at = ways[j];
                for (Way& kept : at)
                    if (kept.cost != UINT64_MAX && kept.sourceOffset == next.sourceOffset && kept.targetOffset == next.targetOffset &&
                        (kept.literals == 0) == (next.literals == 0)) {
                        if (next.cost < kept.cost) kept = next;
                        std::sort(at.begin(), at.end(), [](const Way& a, const Way& b) { return a.cost < b.cost; });
                        return;
                    }
                if (next.cost < at.back().cost) {
                    at.back() = next;
                    std::sort(at.begin(), at.end(), [](const Way& a, const Way& b) { return a.cost < b.cost; });
                }
            };
            const size_t literalCost = 1 + (way.literals == 0 ? 1
                                                               : numberLength(way.literals << 2 | targetRead) -
                                                                     numberLength((way.literals - 1) << 2 | targetRead));
            reach(i + 1, {way.cost + literalCost, way.sourceOffset, way.targetOffset, way.literals + 1, i, 0,
                          {targetRead, here, 1, 0}});
            struct Candidate {
                BpsAction action;
                size_t from;
                size_t length;
            };
            Candidate candidates[5];
            size_t count = 0;
            // A copy may run on past the stretch, which then grows to where it ends and takes in
            // the changes it reaches; the source's bytes in place are read up to the stretch's end.
            auto add = [&](BpsAction action, size_t from, size_t length) {
                if (action == sourceRead) length = std::min(length, n - i);
                else length = std::min(length, n - i + kOvershoot);
                if (length < 2) return;
                candidates[count++] = {action, from, length};
                if (i + length > n) {
                    size_t grown = first + i + length;
                    while (k < changed.size() && changed[k].first < grown + kJoinedGap) grown = std::max(grown, changed[k++].second);
                    n = grown - first;
                    ways.resize(n + 1, Ways{});
                }
            };
            add(sourceRead, here, finder.agreement(source, here, here));
            add(sourceCopy, way.sourceOffset, finder.agreement(source, way.sourceOffset, here));
            if (way.targetOffset < here) add(targetCopy, way.targetOffset, finder.agreement(target, way.targetOffset, here));
            const CopyFinder::Match inSource = finder.inSource(here);
            add(sourceCopy, inSource.from, inSource.length);
            const CopyFinder::Match inTarget = finder.inTarget(here);
            add(targetCopy, inTarget.from, inTarget.length);
            size_t longest = 0;
            for (size_t c = 0; c < count; ++c) {
                const Candidate& copy = candidates[c];
                const size_t last = copy.action == sourceCopy ? way.sourceOffset : way.targetOffset;
                const size_t offsetCost = copy.action == sourceRead ? 0 : numberLength(relativeOffset(copy.from, last));
                longest = std::max(longest, copy.length);
                for (size_t length = 2; length <= copy.length; ++length) {
                    if (length > kNiceLength && length < copy.length) length = copy.length;
                    const size_t cost = numberLength((length - 1) << 2 | copy.action) + offsetCost;
                    // Amid literals a copy must save more than the header of the run it splits
                    // off, which the price of a run's first literal undercounts.
                    if (way.literals > 0 && length < cost + 2) continue;
                    Way next{way.cost + cost, way.sourceOffset, way.targetOffset, 0, i, 0, {copy.action, copy.from, length, 0}};
                    if (copy.action == sourceCopy) next.sourceOffset = copy.from + length;
                    if (copy.action == targetCopy) next.targetOffset = copy.from + length;
                    reach(i + length, next);
                }
            }
            if (longest >= kNiceLength) expandFrom = std::max(expandFrom, i + longest);
          }
        }
        std::vector<Step> stretch;
        for (size_t j = n, w = 0; j > 0;) {
            const Way& way = ways[j][w];
            stretch.push_back(way.step);
            j = way.from;
            w = way.back;
        }
        for (auto step = stretch.rbegin(); step != stretch.rend(); ++step) {
            if (step->action == targetRead && !steps.empty() && steps.back().action == targetRead &&
                steps.back().from + steps.back().length == step->from)
                ++steps.back().length;
            else
                steps.push_back(*step);
        }
        sourceOffset = ways[n][0].sourceOffset;
        targetOffset = ways[n][0].targetOffset;
        at = first + n;
    }
    if (at < target.size()) steps.push_back({sourceRead, at, target.size() - at, 0});
    return steps;
}

// The actions of the steps, each offset from where the last copy of its kind ended.
void writeSteps(Output& out, std::span<const uint8_t> target, std::span<const Step> steps)
{
    size_t sourceOffset = 0;
    size_t targetOffset = 0;
    for (const Step& step : steps) {
        out.number((step.length - 1) << 2 | step.action);
        if (step.action == targetRead) out.bytes(target.subspan(step.from, step.length));
        if (step.action == sourceCopy) {
            out.number(relativeOffset(step.from, sourceOffset));
            sourceOffset = step.from + step.length;
        } else if (step.action == targetCopy) {
            out.number(relativeOffset(step.from, targetOffset));
            targetOffset = step.from + step.length;
        }
    }
}

size_t bytesOf(std::span<const Step> steps)
{
    size_t bytes = 0;
    size_t sourceOffset = 0;
    size_t targetOffset = 0;
    for (const Step& step : steps) {
        bytes += numberLength((step.length - 1) << 2 | step.action);
        if (step.action == targetRead) bytes += step.length;
        if (step.action == sourceCopy) {
            bytes += numberLength(relativeOffset(step.from, sourceOffset));
            sourceOffset = step.from + step.length;
        } else if (step.action == targetCopy) {
            bytes += numberLength(relativeOffset(step.from, targetOffset));
            targetOffset = step.from + step.length;
        }
    }
    return bytes;
}

std::vector<uint8_t> bpsPatch(std::span<const uint8_t> source, std::span<const uint8_t> target,
                              std::span<const std::pair<size_t, size_t>> changed, CopyFinder& finder, uint32_t sourceCrc)
{
    Output out;
    out.text("BPS1");
    out.number(source.size());
    out.number(target.size());
    out.number(0);  // no metadata
    // Two walks, and the shorter patch: the priced one is mostly, not always, the shorter. It
    // weighs many ways at every changed byte, so past kMostPriced changed bytes (an image mostly
    // rewritten, which no edit of graphics gives) the greedy walk alone is taken.
    constexpr size_t kMostPriced = size_t{1} << 19;
    size_t changedBytes = 0;
    for (const auto& [first, end] : changed) changedBytes += end - first;
    const std::vector<Step> greedy = greedySteps(finder, source, target);
    if (changedBytes > kMostPriced) {
        writeSteps(out, target, greedy);
    } else {
        finder.restartTarget();
        const std::vector<Step> priced = pricedSteps(finder, source, target, changed);
        writeSteps(out, target, bytesOf(priced) < bytesOf(greedy) ? priced : greedy);
    }
    out.littleEndian32(sourceCrc);
    out.littleEndian32(crc32Of(target));
    out.littleEndian32(crc32Of(out.data()));
    return out.take();
}

}  // namespace

std::vector<uint8_t> makeBpsPatch(std::span<const uint8_t> source, std::span<const uint8_t> target)
{
    const SourceStretch everything[] = {{0, source.size()}};
    const std::pair<size_t, size_t> everywhere[] = {{0, target.size()}};
    CopyFinder finder(source, target, everything, everywhere);
    return bpsPatch(source, target, changedRuns(source, target), finder, crc32Of(source));
}

std::vector<uint8_t> makeBpsPatch(std::span<const uint8_t> source, std::span<const uint8_t> target, const KnownSource& known)
{
    // What the target changes, and a few bytes either side: a repeat may start in the equal
    // bytes just before a change.
    constexpr size_t kMargin = 16;
    const std::vector<std::pair<size_t, size_t>> changed = changedRuns(source, target);
    std::vector<std::pair<size_t, size_t>> written;
    for (const auto& [first, end] : changed) {
        const size_t start = first > kMargin ? first - kMargin : 0;
        const size_t stop = std::min(end + kMargin, target.size());
        if (!written.empty() && start <= written.back().second) written.back().second = stop;
        else written.emplace_back(start, stop);
    }
    CopyFinder finder(source, target, known.searched, written);
    assert(!known.crc || *known.crc == crc32Of(source));
    return bpsPatch(source, target, changed, finder, known.crc ? *known.crc : crc32Of(source));
}
