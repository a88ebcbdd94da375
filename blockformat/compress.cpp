/*
 * Lets writeBlock pull each token after the first from one match search over the input.
 */
#include "compress.h"

#include "block_writer.h"
#include "match_search.h"

uint32_t compressBlock(std::span<const uint8_t> input, std::span<uint8_t> output)
{
    // writeBlock only asserts these conditions; 9 input bytes need 11 of output.
    if (input.empty() || output.size() < maxBlockLength(input.size())) return 0;
    IndexedSearch search(input);
    return writeBlock(input, output, [&](size_t p, unsigned) { return search.nextMatch(p); });
}
