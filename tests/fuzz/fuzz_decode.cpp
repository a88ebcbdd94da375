// The decoder on arbitrary block bytes with an arbitrary declared size.
#include <vector>

#include "decompress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const uint32_t declared = data[0] | data[1] << 8;
    std::vector<uint8_t> output(declared + kDecodeSlack);
    const DecodeResult result = decodeBlock({data + 2, size - 2}, declared, output);
    if (result.blockLength > size - 2) __builtin_trap();
    if (!result.truncated && result.producedLength < declared) __builtin_trap();
    if (result.producedLength > declared + kDecodeSlack) __builtin_trap();
    // A short output buffer is never written past.
    std::vector<uint8_t> small(declared / 2);
    decodeBlock({data + 2, size - 2}, declared, small);
    return 0;
}
