// The decoder against the plain reference decoder, on the input of fuzz_decode: the same result
// and the same bytes, and into a buffer too short the same up to its end, nothing written past it.
#include <algorithm>
#include <vector>

#include "decompress.h"
#include "reference/plain_decode.h"

namespace {

bool sameResult(const DecodeResult& a, const DecodeResult& b)
{
    return a.producedLength == b.producedLength && a.blockLength == b.blockLength && a.truncated == b.truncated;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const uint32_t declared = data[0] | data[1] << 8;
    const std::span<const uint8_t> block(data + 2, size - 2);
    std::vector<uint8_t> output(declared + kDecodeSlack, 0xA5);
    std::vector<uint8_t> expected(output);
    const DecodeResult result = decodeBlock(block, declared, output);
    if (!sameResult(result, decodeBlockPlain(block, declared, expected)) || output != expected) __builtin_trap();

    std::vector<uint8_t> storage(declared / 2 + 1, 0xA5);  // the last byte is past the buffer given
    const std::span<uint8_t> small = std::span(storage).first(storage.size() - 1);
    if (!sameResult(decodeBlock(block, declared, small), result)) __builtin_trap();
    if (!std::equal(small.begin(), small.end(), output.begin()) || storage.back() != 0xA5) __builtin_trap();
    return 0;
}
