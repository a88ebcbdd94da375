#include <algorithm>
#include <array>
#include <cassert>
#include <optional>

#include "checksum.h"
#include "copy_finder.h"
#include "patch.h"
#include "bps_walks.h"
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
// How many bytes the stretches hold.
size_t bytesIn(std::span<const std::pair<size_t, size_t>> stretches)
{
    size_t bytes = 0;
    for (const auto& [first, end] : stretches) bytes += end - first;
    return bytes;
}

// The bytes of the header of a run of literals that long, none for no run: two ways whose runs
// differ in it pay differently for the same literals to come, so neither stands for the other.
size_t runHeader(size_t literals)
{
    return literals == 0 ? 0 : numberLength((literals - 1) << 2 | targetRead);
}

// A priced walk: over each stretch of changes, the cheapest ways to each byte are kept with the
// offsets they leave (a beam of them, told apart by their offsets and their run's header), and
// each way on from a byte is priced from those: one byte a literal, and a header the first of a
// run and where the run's length needs another byte; a copy its header and its offset from where
// that way left the last of its kind. Copies are tried at every length up to kCutLength and at
// their whole length; one of kNiceLength or more is taken as it is. Between stretches the
// source's bytes in place are read.
class PricedWalk {
public:
    PricedWalk(CopyFinder& finder, std::span<const uint8_t> source, std::span<const uint8_t> target,
               std::span<const std::pair<size_t, size_t>> changed)
        : finder_(finder), source_(source), target_(target), changed_(changed)
    {
        beam_ = bytesIn(changed) <= kMostWidelyWalked ? kWideBeam : kNarrowBeam;
        assert(source.size() < UINT32_MAX && target.size() < UINT32_MAX);
    }

    std::vector<Step> steps()
    {
        while (next_ < changed_.size()) {
            size_t first = changed_[next_].first;
            size_t end = changed_[next_].second;
            for (++next_; next_ < changed_.size() && changed_[next_].first - end < kJoinedGap; ++next_) end = changed_[next_].second;
            first = std::max(first, at_);
            if (first >= end) continue;
            if (at_ < first) steps_.push_back({sourceRead, at_, first - at_, 0});
            walkStretch(first, end - first);
        }
        if (at_ < target_.size()) steps_.push_back({sourceRead, at_, target_.size() - at_, 0});
        return std::move(steps_);
    }

private:
    static constexpr size_t kNiceLength = 32;
    // Cut shorter than this, a copy leaves room for one that starts a few bytes on; cut longer,
    // it seldom does, and each cut is a way to weigh.
    static constexpr size_t kCutLength = 8;
    static constexpr size_t kJoinedGap = 8;     // equal bytes a stretch goes on over
    static constexpr size_t kOvershoot = 4096;  // how far past its stretch a copy is followed
    // Ways kept to each byte, the cheapest with other offsets: kWideBeam over a few changes, two
    // over many (an image mostly rewritten), where the walk's cost would pass what the patch
    // saves by them, a few bytes in tens of thousands.
    static constexpr size_t kWideBeam = 4;
    static constexpr size_t kNarrowBeam = 2;
    static constexpr size_t kMostWidelyWalked = size_t{32} << 10;  // changed bytes
    static constexpr size_t kNearbyWays = 2;

    // Half the size with 32-bit places (images are far smaller than 4 GiB): a stretch keeps
    // kWideBeam of these for each of its bytes.
    struct Way {
        uint64_t cost = UINT64_MAX;
        uint32_t sourceOffset = 0;
        uint32_t targetOffset = 0;
        uint32_t literals = 0;   // in the run the way ends with
        uint32_t from = 0;       // the byte of the stretch the last step starts at
        uint32_t stepFrom = 0;   // where the last step reads from, and how much
        uint32_t stepLength = 0;
        uint8_t back = 0;        // which of the ways to `from`
        BpsAction action = targetRead;
        bool known() const { return cost != UINT64_MAX; }
        Step step() const { return {action, stepFrom, stepLength, 0}; }
    };
    using Ways = std::array<Way, kWideBeam>;
    struct Candidate {
        BpsAction action;
        size_t from;
        size_t length;
    };
    // At most the three every way shares, or the six of a way's own.
    struct Candidates {
        std::array<Candidate, 6> list;
        size_t count = 0;
        void clear() { count = 0; }
        const Candidate* begin() const { return list.data(); }
        const Candidate* end() const { return list.data() + count; }
    };

    static Way way(uint64_t cost, size_t sourceOffset, size_t targetOffset, size_t literals, size_t from, const Step& step)
    {
        return {cost,
                static_cast<uint32_t>(sourceOffset),
                static_cast<uint32_t>(targetOffset),
                static_cast<uint32_t>(literals),
                static_cast<uint32_t>(from),
                static_cast<uint32_t>(step.from),
                static_cast<uint32_t>(step.length),
                0,
                step.action};
    }

    // The stretch of `n` bytes from `first`, which a copy running past it may grow.
    void walkStretch(size_t first, size_t n)
    {
        first_ = first;
        n_ = n;
        ways_.assign(n_ + 1, Ways{});
        ways_[0][0] = way(0, sourceOffset_, targetOffset_, 0, 0, {targetRead, 0, 0, 0});
        size_t expandFrom = 0;
        for (size_t i = 0; i < n_; ++i) {
            if (!ways_[i][0].known() || i < expandFrom) continue;
            const size_t here = first_ + i;
            // What every way at this byte may copy, whatever its offsets.
            shared_.clear();
            addCandidate(shared_, i, sourceRead, here, finder_.agreement(source_, here, here));
            const CopyFinder::Match inSource = finder_.inSource(here);
            addCandidate(shared_, i, sourceCopy, inSource.from, inSource.length);
            const CopyFinder::Match inTarget = finder_.inTarget(here);
            addCandidate(shared_, i, targetCopy, inTarget.from, inTarget.length);
            for (size_t w = 0; w < beam_ && ways_[i][w].known(); ++w) {
                const size_t longest = expand(i, w);
                if (longest >= kNiceLength) expandFrom = std::max(expandFrom, i + longest);
            }
        }
        traceBack();
    }

    // A copy may run on past the stretch, which then grows to where it ends and takes in the
    // changes it reaches; the source's bytes in place are read up to the stretch's end.
    void addCandidate(Candidates& candidates, size_t i, BpsAction action, size_t from, size_t length)
    {
        if (action == sourceRead) length = std::min(length, n_ - i);
        else length = std::min(length, n_ - i + kOvershoot);
        if (length < 2) return;
        assert(candidates.count < candidates.list.size());
        candidates.list[candidates.count++] = {action, from, length};
        if (i + length > n_) {
            size_t grown = first_ + i + length;
            while (next_ < changed_.size() && changed_[next_].first < grown + kJoinedGap)
                grown = std::max(grown, changed_[next_++].second);
            n_ = grown - first_;
            ways_.resize(n_ + 1, Ways{});
        }
    }

    // Every way on from way `w` at byte `i`; the longest copy among them.
    size_t expand(size_t i, size_t w)
    {
        const Way way = ways_[i][w];  // a copy: the ways may grow
        const size_t here = first_ + i;
        const size_t literalCost = 1 + runHeader(way.literals + 1) - runHeader(way.literals);
        reach(i + 1, w, PricedWalk::way(way.cost + literalCost, way.sourceOffset, way.targetOffset, way.literals + 1, i, {targetRead, here, 1, 0}));
        Candidates& own = own_;
        own.clear();
        addCandidate(own, i, sourceCopy, way.sourceOffset, finder_.agreement(source_, way.sourceOffset, here));
        if (way.targetOffset < here)
            addCandidate(own, i, targetCopy, way.targetOffset, finder_.agreement(target_, way.targetOffset, here));
        // Each cursor where the other one is: where the target still holds the source's bytes,
        // a copy of either kind from there is cheap to point at.
        if (way.targetOffset != way.sourceOffset) {
            addCandidate(own, i, sourceCopy, way.targetOffset, finder_.agreement(source_, way.targetOffset, here));
            if (way.sourceOffset < here)
                addCandidate(own, i, targetCopy, way.sourceOffset, finder_.agreement(target_, way.sourceOffset, here));
        }
        // A short copy a little way from a cursor costs a byte of offset: shorter than the
        // finder's keys, it saves a byte or two where the target moved a few bytes on.
        // The two cheapest ways look for them: the others rarely gain by it, and each look tries
        // many places.
        if (w < kNearbyWays) {
            const CopyFinder::Match nearSource = finder_.nearby(source_, way.sourceOffset, here, source_.size());
            addCandidate(own, i, sourceCopy, nearSource.from, nearSource.length);
            const CopyFinder::Match nearTarget = finder_.nearby(target_, way.targetOffset, here, here);
            addCandidate(own, i, targetCopy, nearTarget.from, nearTarget.length);
        }
        size_t longest = 0;
        for (const Candidates* list : {&shared_, &own})
            for (const Candidate& copy : *list) {
                longest = std::max(longest, copy.length);
                reachByCopy(i, w, way, copy);
            }
        return longest;
    }

    // The ways on from `way` by `copy`, cut at every length up to kCutLength and whole.
    void reachByCopy(size_t i, size_t w, const Way& way, const Candidate& copy)
    {
        const size_t last = copy.action == sourceCopy ? way.sourceOffset : way.targetOffset;
        const size_t offsetCost = copy.action == sourceRead ? 0 : numberLength(relativeOffset(copy.from, last));
        for (size_t length = 2; length <= copy.length; ++length) {
            if (length > kCutLength && length < copy.length) length = copy.length;
            const size_t cost = numberLength((length - 1) << 2 | copy.action) + offsetCost;
            // Amid literals a copy must save a byte at least: the run it splits off is priced
            // from its next literal on.
            if (way.literals > 0 && length < cost + 1) continue;
            Way next = PricedWalk::way(way.cost + cost, way.sourceOffset, way.targetOffset, 0, i, {copy.action, copy.from, length, 0});
            if (copy.action == sourceCopy) next.sourceOffset = static_cast<uint32_t>(copy.from + length);
            if (copy.action == targetCopy) next.targetOffset = static_cast<uint32_t>(copy.from + length);
            reach(i + length, w, next);
        }
    }

    // Keeps `next` among the ways to byte `j` when it is one of the beam_ cheapest, or cheaper
    // than the one with its offsets and run header; the ways stay cheapest first.
    void reach(size_t j, size_t w, Way next)
    {
        next.back = static_cast<uint8_t>(w);
        Ways& kept = ways_[j];
        size_t slot = beam_ - 1;
        for (size_t k = 0; k < beam_; ++k)
            if (kept[k].known() && kept[k].sourceOffset == next.sourceOffset && kept[k].targetOffset == next.targetOffset &&
                runHeader(kept[k].literals) == runHeader(next.literals)) {
                slot = k;
                break;
            }
        if (next.cost >= kept[slot].cost) return;
        kept[slot] = next;
        for (; slot > 0 && kept[slot].cost < kept[slot - 1].cost; --slot) std::swap(kept[slot], kept[slot - 1]);
    }

    // The cheapest way to the stretch's end, step by step back to its start.
    void traceBack()
    {
        std::vector<Step> stretch;
        for (size_t j = n_, w = 0; j > 0;) {
            const Way& way = ways_[j][w];
            stretch.push_back(way.step());
            j = way.from;
            w = way.back;
        }
        for (auto step = stretch.rbegin(); step != stretch.rend(); ++step) {
            if (step->action == targetRead && !steps_.empty() && steps_.back().action == targetRead &&
                steps_.back().from + steps_.back().length == step->from)
                ++steps_.back().length;
            else
                steps_.push_back(*step);
        }
        sourceOffset_ = ways_[n_][0].sourceOffset;
        targetOffset_ = ways_[n_][0].targetOffset;
        at_ = first_ + n_;
    }

    CopyFinder& finder_;
    std::span<const uint8_t> source_;
    std::span<const uint8_t> target_;
    std::span<const std::pair<size_t, size_t>> changed_;
    size_t beam_;
    size_t next_ = 0;  // the first change not walked yet
    size_t at_ = 0;    // the target walked up to here
    size_t sourceOffset_ = 0;
    size_t targetOffset_ = 0;
    size_t first_ = 0;  // the stretch walked: its first byte, its length
    size_t n_ = 0;
    std::vector<Ways> ways_;
    Candidates shared_;
    Candidates own_;
    std::vector<Step> steps_;
};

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

// The steps with each copy run on over the step after it where its bytes go on agreeing and the
// patch comes out shorter so: the walks end a copy where their stretch of changes ends, and one
// that goes on over padding that its source has too saves the next step's header.
std::vector<Step> joinedCopies(std::span<const uint8_t> source, std::span<const uint8_t> target, std::vector<Step> steps)
{
    size_t bytes = bytesOf(steps);
    size_t at = 0;  // where steps[i] writes
    for (size_t i = 0; i + 1 < steps.size();) {
        const Step& copy = steps[i];
        const Step& next = steps[i + 1];
        const std::span<const uint8_t> origin = copy.action == targetCopy ? target : source;
        const size_t continued = copy.from + copy.length;
        const size_t nextAt = at + copy.length;
        const bool joinable = (copy.action == sourceCopy || copy.action == targetCopy) && next.action != targetRead &&
                              continued + next.length <= origin.size() &&
                              std::equal(origin.begin() + static_cast<std::ptrdiff_t>(continued),
                                         origin.begin() + static_cast<std::ptrdiff_t>(continued + next.length),
                                         target.begin() + static_cast<std::ptrdiff_t>(nextAt));
        if (joinable) {
            std::vector<Step> joined = steps;
            joined[i].length += next.length;
            joined.erase(joined.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            if (const size_t joinedBytes = bytesOf(joined); joinedBytes < bytes) {
                steps = std::move(joined);
                bytes = joinedBytes;
                continue;  // the longer copy may run on over the step now after it
            }
        }
        at += steps[i].length;
        ++i;
    }
    return steps;
}

// `only`: one walk's steps, whatever the other's would be.
std::vector<uint8_t> bpsPatch(std::span<const uint8_t> source, std::span<const uint8_t> target,
                              std::span<const std::pair<size_t, size_t>> changed, CopyFinder& finder, uint32_t sourceCrc,
                              std::optional<BpsWalk> only = std::nullopt)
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
    const size_t changedBytes = bytesIn(changed);
    const std::vector<Step> greedy = joinedCopies(source, target, greedySteps(finder, source, target));
    if (only == BpsWalk::greedy || (!only && changedBytes > kMostPriced)) {
        writeSteps(out, target, greedy);
    } else {
        finder.restartTarget();
        const std::vector<Step> priced = joinedCopies(source, target, PricedWalk(finder, source, target, changed).steps());
        writeSteps(out, target, only == BpsWalk::priced || bytesOf(priced) < bytesOf(greedy) ? priced : greedy);
    }
    out.littleEndian32(sourceCrc);
    out.littleEndian32(crc32Of(target));
    out.littleEndian32(crc32Of(out.data()));
    return out.take();
}

// The patch with copies looked for anywhere in the source and the target.
std::vector<uint8_t> wholeSourcePatch(std::span<const uint8_t> source, std::span<const uint8_t> target, std::optional<BpsWalk> only)
{
    const SourceStretch everything[] = {{0, source.size()}};
    const std::pair<size_t, size_t> everywhere[] = {{0, target.size()}};
    CopyFinder finder(source, target, everything, everywhere);
    return bpsPatch(source, target, changedRuns(source, target), finder, crc32Of(source), only);
}

}  // namespace

std::vector<uint8_t> makeBpsPatch(std::span<const uint8_t> source, std::span<const uint8_t> target)
{
    return wholeSourcePatch(source, target, std::nullopt);
}

std::vector<uint8_t> makeBpsPatchBy(BpsWalk walk, std::span<const uint8_t> source, std::span<const uint8_t> target)
{
    return wholeSourcePatch(source, target, walk);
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
