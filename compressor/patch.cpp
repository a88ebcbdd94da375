#include "patch.h"

#include <algorithm>
#include <string_view>

#include <zlib.h>

namespace {

// A changed stretch goes on over fewer equal bytes than this: each action or record costs more.
constexpr size_t kMinEqualRun = 8;
// A run of one byte this long, or longer, becomes an IPS RLE record.
constexpr size_t kMinRleRun = 16;

class Output {
public:
    void bytes(std::span<const uint8_t> data) { out_.insert(out_.end(), data.begin(), data.end()); }
    void text(std::string_view text) { out_.insert(out_.end(), text.begin(), text.end()); }
    void byte(uint8_t value) { out_.push_back(value); }
    // BPS's number: 7 bits a byte, low first, the last byte's high bit set, one subtracted
    // after every byte but the last so that each value has one form.
    void number(uint64_t value)
    {
        for (;;) {
            const auto low = static_cast<uint8_t>(value & 0x7F);
            value >>= 7;
            if (value == 0) {
                byte(0x80 | low);
                return;
            }
            byte(low);
            --value;
        }
    }
    void bigEndian(uint32_t value, unsigned width)
    {
        for (unsigned i = width; i-- > 0;) byte(static_cast<uint8_t>(value >> (8 * i)));
    }
    void littleEndian32(uint32_t value)
    {
        for (unsigned i = 0; i < 4; ++i) byte(static_cast<uint8_t>(value >> (8 * i)));
    }
    const std::vector<uint8_t>& data() const { return out_; }
    std::vector<uint8_t> take() { return std::move(out_); }

private:
    std::vector<uint8_t> out_;
};

uint32_t crc32Of(std::span<const uint8_t> bytes)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes at most 4 GiB a call; images are far smaller.
    crc = crc32(crc, bytes.data(), static_cast<uInt>(bytes.size()));
    return static_cast<uint32_t>(crc);
}

// The target's stretches that differ from the source (positions past the source's end differ),
// each [first, end), joined over equal gaps shorter than kMinEqualRun.
std::vector<std::pair<size_t, size_t>> changedStretches(std::span<const uint8_t> source, std::span<const uint8_t> target)
{
    auto same = [&](size_t i) { return i < source.size() && source[i] == target[i]; };
    std::vector<std::pair<size_t, size_t>> stretches;
    size_t i = 0;
    while (i < target.size()) {
        if (same(i)) {
            ++i;
            continue;
        }
        const size_t first = i;
        size_t end = i;
        while (end < target.size()) {
            size_t equal = end;
            while (equal < target.size() && same(equal) && equal - end < kMinEqualRun) ++equal;
            if (equal == target.size() || equal - end >= kMinEqualRun) break;  // a gap worth keeping
            end = equal;
            while (end < target.size() && !same(end)) ++end;
        }
        stretches.emplace_back(first, end);
        i = end;
    }
    return stretches;
}

}  // namespace

std::vector<uint8_t> makeBpsPatch(std::span<const uint8_t> source, std::span<const uint8_t> target)
{
    enum Action : uint64_t { sourceRead = 0, targetRead = 1 };
    Output out;
    out.text("BPS1");
    out.number(source.size());
    out.number(target.size());
    out.number(0);  // no metadata
    size_t at = 0;
    auto action = [&](Action kind, size_t end) {
        out.number((end - at - 1) << 2 | kind);
        if (kind == targetRead) out.bytes(target.subspan(at, end - at));
        at = end;
    };
    for (const auto& [first, end] : changedStretches(source, target)) {
        if (first > at) action(sourceRead, first);
        action(targetRead, end);
    }
    if (at < target.size()) action(sourceRead, target.size());
    out.littleEndian32(crc32Of(source));
    out.littleEndian32(crc32Of(target));
    out.littleEndian32(crc32Of(out.data()));
    return out.take();
}

std::optional<std::vector<uint8_t>> makeIpsPatch(std::span<const uint8_t> source, std::span<const uint8_t> target)
{
    constexpr size_t kReach = size_t{1} << 24;
    constexpr size_t kMaxRecord = 0xFFFF;
    constexpr uint32_t kEofOffset = 0x454F46;  // "EOF": a record here would read as the end
    if (target.size() < source.size()) return std::nullopt;
    Output out;
    out.text("PATCH");
    auto record = [&](size_t offset, size_t end) {
        out.bigEndian(static_cast<uint32_t>(offset), 3);
        size_t run = 1;
        while (offset + run < end && target[offset + run] == target[offset]) ++run;
        if (run == end - offset && run >= kMinRleRun) {
            out.bigEndian(0, 2);
            out.bigEndian(static_cast<uint32_t>(run), 2);
            out.byte(target[offset]);
        } else {
            out.bigEndian(static_cast<uint32_t>(end - offset), 2);
            out.bytes(target.subspan(offset, end - offset));
        }
    };
    for (const auto& [first, end] : changedStretches(source, target)) {
        if (end > kReach) return std::nullopt;
        // Records of at most kMaxRecord bytes; runs of one byte on their own, as RLE.
        size_t at = first;
        while (at < end) {
            // A record at "EOF" would end the patch: it starts a byte earlier, rewriting a byte
            // that already holds the target's value, and reaches past the offset.
            const bool shifted = at == kEofOffset;
            if (shifted) --at;
            size_t run = 1;
            while (at + run < end && run < kMaxRecord && target[at + run] == target[at]) ++run;
            size_t stop;
            if (run >= kMinRleRun) {
                stop = at + run;
            } else {
                stop = at + 1;
                while (stop < end && stop - at < kMaxRecord) {
                    size_t next = 1;
                    while (stop + next < end && next < kMinRleRun && target[stop + next] == target[stop]) ++next;
                    if (next >= kMinRleRun) break;
                    ++stop;
                }
            }
            if (shifted) stop = std::max(stop, at + 2);
            record(at, stop);
            at = stop;
        }
    }
    out.text("EOF");
    return out.take();
}
