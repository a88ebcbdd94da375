/*
 * Runs the block decoder over hand-made blocks, over random blocks checked against a slower plain
 * decoder, into a buffer that is too short, and through a ROM's cursor. In a block, a control byte
 * holds eight flags, highest bit first, and each flag tells whether the next token is a literal
 * byte or a two-byte reference into the output so far. The random and short-buffer tests fill the
 * output with EE first, so that a stray write shows.
 */
#include <gtest/gtest.h>

#include <random>

#include "decompress.h"
#include "reference/plain_decode.h"
#include "rom.h"
#include "support/workspace.h"

namespace {

struct DecodeCase {
    const char* what;
    // A threshold, not an exact length: decoding stops after the first token that brings the
    // output to this size or beyond it.
    uint32_t declaredSize;
    const char* block;
    const char* expected;  // the produced bytes
    uint32_t blockLength;
    bool truncated = false;
};

// A reference keeps its length in the upper six bits of its first byte and its distance in the
// other ten bits: 0C 01 is length 3 at distance 1, 18 02 is length 6 at distance 2. The block
// length counts control bytes and whole tokens, so 40 41 0C 01 gives 4, but the same block cut
// after 0C gives 2.
const DecodeCase kDecodeCases[] = {
    {"literal then run at distance 1", 4, "40 41 0C 01", "41 41 41 41", 4},
    {"reference overlapping its own output", 8, "20 61 62 18 02", "61 62 61 62 61 62 61 62", 5},
    {"eight literals end the block, the byte after is not read", 8, "00 01 02 03 04 05 06 07 08 99",
     "01 02 03 04 05 06 07 08", 9},
    {"a ninth token opens a second group", 9, "00 01 02 03 04 05 06 07 08 00 09",
     "01 02 03 04 05 06 07 08 09", 11},
    {"unused flags of a cut group are never examined", 3, "1F 78 79 7A", "78 79 7A", 4},
    {"the same block with clear flags", 3, "00 78 79 7A", "78 79 7A", 4},
    {"a reference of length 0 produces nothing", 2, "40 41 03 07 42", "41 42", 5},
    {"a reference first in its group ends the block", 10, "00 01 02 03 04 05 06 07 08 80 08 01",
     "01 02 03 04 05 06 07 08 08 08", 12},
    {"the last reference may run past the declared size", 2, "40 41 0C 01", "41 41 41 41", 4},
    {"declared size 0 still decodes the first token", 0, "00 41 42", "41", 2},
    {"distance 0 copies zeros", 3, "40 41 08 00", "41 00 00", 4},
    {"a source before the output's start reads as 0", 4, "20 41 42 08 03", "41 42 00 41", 5},
    {"a block cut short by the end of its input", 4, "00 41", "41", 2, true},
    {"a reference cut in half by the end of its input", 4, "40 41 0C", "41", 2, true},
    {"an empty input", 1, "", "", 0, true},
};

}  // namespace

TEST(Decoder, BlocksOfTheFormat)
{
    for (const DecodeCase& c : kDecodeCases) {
        SCOPED_TRACE(c.what);
        const Bytes block = hexBytes(c.block);
        Bytes output(c.declaredSize + kDecodeSlack, 0xEE);
        const DecodeResult result = decodeBlock(block, c.declaredSize, output);
        const Bytes expected = hexBytes(c.expected);
        EXPECT_EQ(result.truncated, c.truncated);
        EXPECT_EQ(result.blockLength, c.blockLength);
        // Stops the test on a mismatch, because the next check slices output by producedLength and
        // a larger value could reach past its end.
        ASSERT_EQ(result.producedLength, expected.size());
        EXPECT_EQ(Bytes(output.begin(), output.begin() + result.producedLength), expected);
    }
}

// The decoder copies literals and references in bulk; the plain decoder, a token and a byte at a
// time, says what every byte must be. Blocks of random tokens favour what bulk copying could get
// wrong: groups of eight literals, short and zero distances, sources before the output's start,
// declared sizes that cut a group, ends of input inside a token, and outputs too short.
TEST(Decoder, AgreesWithThePlainDecoderByteForByte)
{
    // The fixed seed makes the same blocks on each run, so the round number in the trace is enough
    // to find a failing block again.
    std::mt19937 random(2026);
    for (int round = 0; round < 3000; ++round) {
        Bytes block;
        const size_t groups = 1 + random() % 40;
        for (size_t g = 0; g < groups; ++g) {
            const auto control = static_cast<uint8_t>(random() % 3 == 0 ? 0 : random());
            block.push_back(control);
            for (unsigned t = 0; t < kTokensPerGroup; ++t) {
                // The shift binds before the mask, so token t is governed by bit 7 - t.
                if ((control << t & 0x80) == 0) {
                    block.push_back(static_cast<uint8_t>(random()));
                    continue;
                }
                const uint32_t distance = random() % 2 == 0 ? random() % 10 : random() % 1024;
                const uint32_t length = random() % (kMaxReferenceLength + 1);
                block.push_back(referenceByte0(length, distance));
                block.push_back(referenceByte1(distance));
            }
        }
        // At least 9 bytes are here, a control byte and eight tokens of one byte or more, so
        // taking off up to 2 cannot wrap around.
        block.resize(block.size() - random() % 3);  // the input may end inside a token
        const auto declared = static_cast<uint32_t>(random() % (block.size() * 4 + 2));
        for (const size_t room : {size_t{declared} + kDecodeSlack, size_t{declared} / 2, size_t{random() % 70}}) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", room " << room);
            Bytes output(room, 0xEE);
            Bytes expected(room, 0xEE);
            const DecodeResult result = decodeBlock(block, declared, output);
            const DecodeResult plain = decodeBlockPlain(block, declared, expected);
            ASSERT_EQ(result.producedLength, plain.producedLength);
            ASSERT_EQ(result.blockLength, plain.blockLength);
            ASSERT_EQ(result.truncated, plain.truncated);
            // The whole buffers are compared, so bytes beyond the produced length must still be EE
            // in both.
            ASSERT_EQ(output, expected);
        }
    }
}

TEST(Decoder, NeverWritesPastAShortOutput)
{
    // Length 63 at distance 1 after one literal: 64 bytes produced into a 10-byte buffer.
    const Bytes block = hexBytes("40 41 FC 01");
    // The decoder is given the first 10 bytes; the last 6 are a guard that must stay EE.
    Bytes storage(16, 0xEE);
    const DecodeResult result = decodeBlock(block, 4, std::span(storage).first(10));
    EXPECT_EQ(result.producedLength, 64u);
    EXPECT_EQ(Bytes(storage.begin(), storage.begin() + 10), Bytes(10, 0x41));
    EXPECT_EQ(Bytes(storage.begin() + 10, storage.end()), Bytes(6, 0xEE));
}

TEST(Decoder, ReadsThroughTheRomCursorAndCarriesNothingOver)
{
    Rom rom;
    rom.image = hexBytes("FF 20 61 62 18 02 77");
    rom.fileSize = static_cast<int32_t>(rom.image.size());
    for (int pass = 0; pass < 2; ++pass) {
        rom.seek(1, ADDR_PC);
        // The buffer is new on each pass, so the second can match only if the decoder starts
        // afresh.
        Bytes output(8 + kDecodeSlack);
        const DecodeResult result = decompressBlock(rom, 8, output);
        EXPECT_EQ(result.blockLength, 5u);
        EXPECT_EQ(rom.cursor, 6u) << "the cursor stops on the first byte after the block";
        EXPECT_EQ(Bytes(output.begin(), output.begin() + 8), hexBytes("61 62 61 62 61 62 61 62"));
    }
}
