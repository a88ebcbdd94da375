// The encoder's round trip: every block decodes back to its input, consuming exactly the
// block; the indexed search gives the plain scan's bytes; optimal coding is never longer.
#include <cstring>
#include <vector>

#include "compress.h"
#include "decompress.h"
#include "../reference/plain_search.h"

namespace {

void expectRoundTrip(const uint8_t* data, size_t size, const std::vector<uint8_t>& block, uint32_t length)
{
    std::vector<uint8_t> decoded(size + kDecodeSlack);
    const DecodeResult result = decodeBlock({block.data(), length}, static_cast<uint32_t>(size), decoded);
    if (result.truncated || result.blockLength != length || result.producedLength != size) __builtin_trap();
    if (std::memcmp(decoded.data(), data, size) != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    std::vector<uint8_t> indexed(maxBlockLength(size));
    std::vector<uint8_t> plain(maxBlockLength(size));
    std::vector<uint8_t> optimal(maxBlockLength(size));
    const uint32_t length = compressBlock({data, size}, indexed);
    if (compressBlockPlain({data, size}, plain) != length || indexed != plain) __builtin_trap();
    expectRoundTrip(data, size, indexed, length);
    const uint32_t shortest = compressBlockOptimal({data, size}, optimal);
    if (shortest > length) __builtin_trap();
    expectRoundTrip(data, size, optimal, shortest);
    return 0;
}
