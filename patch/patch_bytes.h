// What the patch writers share: the bytes of a patch as they are written, and how two images
// are compared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace patching {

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

// How many bytes a[0..] and b[0..] share, at most n: eight bytes a compare, for the long equal
// stretches of two images that differ in an edit.
size_t equalPrefix(const uint8_t* a, const uint8_t* b, size_t n);

// The target's stretches that differ from the source, each [first, end), exactly: positions
// past the source's end differ.
std::vector<std::pair<size_t, size_t>> changedRuns(std::span<const uint8_t> source, std::span<const uint8_t> target);

}  // namespace patching
