/*
 * Writes one compressed block using the match search asked for, returning 0 when the input is
 * empty or the output is below maxBlockLength.
 */
#include "compress.h"

#include "block_writer.h"
#include "match_search.h"

uint32_t compressBlock(std::span<const uint8_t> input, std::span<uint8_t> output, MatchSearch search)
{
    if (input.empty() || output.size() < maxBlockLength(input.size())) return 0;
    if (search == MatchSearch::plain) {
        PlainSearch plain(input);
        return writeBlock(input, output, plain);
    }
    IndexedSearch indexed(input);
    return writeBlock(input, output, indexed);
}
