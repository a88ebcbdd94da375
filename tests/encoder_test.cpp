/*
 * Holds the greedy and the optimal encoder to exact blocks, to the decoder and to slower models of
 * the same rules. The helpers build inputs and spell out expected blocks; compress and
 * compressOptimal return blocks cut to their length, and expectRoundTrip sends a block through
 * decodeBlock. Greedy blocks are compared byte for byte with the plain scan's, while optimal ones
 * are mostly measured by size, against exhaustiveMinimum or the greedy block. Random inputs come
 * from fixed seeds, so a failure repeats on the next run.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <random>

#include "compress.h"
#include "decompress.h"
#include "input_classes.h"
#include "reference/plain_search.h"
#include "support/workspace.h"
#include "rom_builder.h"

namespace {

// The greedy coder with its match search, or with the plain scan that words the rules.
enum class Search { indexed, plain };

// A refusal, reported as length 0, comes back as an empty block. The 0xEE filler makes a byte that
// was counted but not written stand out in a comparison.
Bytes compress(const Bytes& input, Search search = Search::indexed)
{
    Bytes output(maxBlockLength(input.size()), 0xEE);
    const uint32_t length = search == Search::plain ? compressBlockPlain(input, output) : compressBlock(input, output);
    return Bytes(output.begin(), output.begin() + length);
}

Bytes repeated(uint8_t value, size_t count)
{
    return Bytes(count, value);
}

struct EncodeCase {
    const char* what;
    Bytes input;
    const char* block;
};

// Bytes in which no two-byte sequence occurs twice, none of them in `avoid`.
Bytes withoutRepeatedPairs(size_t size, const Bytes& avoid)
{
    // used[a][b] is set once b has followed a.
    std::array<std::array<bool, 256>, 256> used{};
    Bytes bytes;
    unsigned previous = 0;
    while (bytes.size() < size) {
        // Tries the previous byte plus 1, then plus 2, up to plus 255, so no byte follows itself.
        // With nothing to avoid the output starts 1, 2, 3; when 1 comes round again its follower 2
        // is used up and 3 is taken.
        unsigned step = 1;
        unsigned next = (previous + step) % 256;
        while (used[previous][next] || std::find(avoid.begin(), avoid.end(), next) != avoid.end()) {
            if (++step == 256) throw std::logic_error("no pair left");
            next = (previous + step) % 256;
        }
        // The first byte has no real predecessor, only the starting value 0, so it records no
        // pair.
        if (!bytes.empty()) used[previous][next] = true;
        bytes.push_back(static_cast<uint8_t>(next));
        previous = next;
    }
    return bytes;
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The block of `literals` literal tokens followed by one reference token.
Bytes literalsThenReference(const Bytes& literals, uint32_t length, uint32_t distance)
{
    Bytes block;
    size_t control = 0;
    unsigned tokens = 0;
    // Appends one token, first opening a group with a zero control byte when the last group is
    // full. control is an index and not a pointer because later insertions may move the vector's
    // storage.
    auto token = [&](std::initializer_list<uint8_t> bytes, bool reference) {
        if (tokens % 8 == 0) {
            control = block.size();
            block.push_back(0);
        }
        // Flags fill from the high bit down: the third token of a group sets 0x80 >> 2, which is
        // 0x20.
        if (reference) block[control] |= static_cast<uint8_t>(0x80 >> (tokens % 8));
        block.insert(block.end(), bytes);
        ++tokens;
    };
    for (uint8_t b : literals) token({b}, false);
    // Six length bits sit above the top two distance bits: length 3 at distance 1023 gives 0F FF.
    // Length 0 asks for literals alone.
    if (length) token({static_cast<uint8_t>(length << 2 | distance >> 8), static_cast<uint8_t>(distance)}, true);
    return block;
}

}  // namespace

TEST(Encoder, WorkedExamples)
{
    // The 130 zeros show how to read a row: one literal, 63 bytes from 1 back, 63 from 64 back and
    // the last 3 from 127 back. Tokens two to four are references, so the control byte is 0111
    // 0000, or 70.
    const EncodeCase cases[] = {
        {"two literals", hexBytes("41 42"), "00 41 42"},
        {"a one-byte match is no reference", hexBytes("41 41"), "00 41 41"},
        {"length 2 at distance 1", hexBytes("41 41 41"), "40 41 08 01"},
        {"a reference overlapping its own output", hexBytes("61 62 63 61 62 63 61 62 63"), "10 61 62 63 18 03"},
        {"64 equal bytes", repeated(0, 64), "40 00 FC 01"},
        {"65 equal bytes end in a literal", repeated(0, 65), "40 00 FC 01 00"},
        {"the farthest candidate reaching 63 wins", repeated(0, 130), "70 00 FC 01 FC 40 0C 7F"},
        {"the farther of two equal matches wins", hexBytes("58 41 42 31 58 41 42 32 58 41 42"),
         "0A 58 41 42 31 0C 04 32 0C 08"},
        {"a nearer and longer match beats a farther one", hexBytes("58 41 42 31 58 41 42 43 32 58 41 42 43"),
         "09 58 41 42 31 0C 04 43 32 10 05"},
        {"eight tokens close the group", hexBytes("00 01 02 03 04 05 06 07"), "00 00 01 02 03 04 05 06 07"},
        {"a ninth token opens a second group", hexBytes("00 01 02 03 04 05 06 07 08"),
         "00 00 01 02 03 04 05 06 07 00 08"},
        {"a single byte", hexBytes("41"), "00 41"},
    };
    for (const EncodeCase& c : cases) {
        for (const Search search : {Search::plain, Search::indexed}) {
            EXPECT_EQ(compress(c.input, search), hexBytes(c.block)) << c.what;
        }
    }
}

TEST(Encoder, WindowEndsAt1023BytesBack)
{
    const Bytes pattern = hexBytes("F0 F1 F2");
    // Three pattern bytes and 1020 of filler put the second pattern 1023 bytes after the first;
    // one more filler byte makes it 1024, out of reach. The filler shares no byte with the pattern
    // and repeats no pair, so no other reference can form.
    const Bytes atEdge = concat({pattern, withoutRepeatedPairs(1020, pattern), pattern});
    const Bytes pastEdge = concat({pattern, withoutRepeatedPairs(1021, pattern), pattern});
    for (const Search search : {Search::plain, Search::indexed}) {
        EXPECT_EQ(compress(atEdge, search), literalsThenReference(Bytes(atEdge.begin(), atEdge.end() - 3), 3, 1023));
        EXPECT_EQ(compress(pastEdge, search), literalsThenReference(pastEdge, 0, 0));
    }
}

TEST(Encoder, NoReferenceLongerThan63AndLastGroupPaddedWithZeros)
{
    // One literal, fifteen references of 63 and one of 54 make the 1000 bytes. That is seventeen
    // tokens, so the third group holds just one.
    const Bytes block = compress(repeated(0x55, 1000));
    Bytes decoded(1000 + kDecodeSlack);
    // Walk the tokens: every reference within 2..63 and 1..1023, unused flag bits clear.
    size_t at = 0;
    uint32_t produced = 0;
    while (produced < 1000) {
        // at() throws on a block that stops short, where plain indexing would read past its end.
        const uint8_t control = block.at(at++);
        unsigned flag = 0;
        for (; flag < 8 && produced < 1000; ++flag) {
            if (control & (0x80 >> flag)) {
                const uint32_t length = block.at(at) >> 2;
                const uint32_t distance = (block.at(at) & 3) << 8 | block.at(at + 1);
                EXPECT_GE(length, 2u);
                EXPECT_LE(length, 63u);
                EXPECT_GE(distance, 1u);
                produced += length;
                at += 2;
            } else {
                ++produced;
                ++at;
            }
        }
        // flag now counts the tokens read from this group: after one token the mask is 0x7F, after
        // eight it is 0 and nothing is checked.
        EXPECT_EQ(control & (0xFF >> flag), 0) << "low bits of a cut group";
    }
    EXPECT_EQ(at, block.size());
}

TEST(Encoder, RefusesEmptyInputAndShortOutput)
{
    Bytes output(16, 0xEE);
    EXPECT_EQ(compressBlock({}, output), 0u);
    const Bytes input = hexBytes("00 01 02 03 04 05 06 07 08");
    // Nine literals and two control bytes make a bound of eleven, so a span of ten must be refused
    // before the first write.
    EXPECT_EQ(compressBlock(input, std::span(output).first(maxBlockLength(input.size()) - 1)), 0u);
    EXPECT_EQ(output, Bytes(16, 0xEE)) << "nothing written";
    // The bound is one byte per literal and one control byte per eight literals begun: 58254 +
    // 7282 = 65536, and 65535 + 8192 = 73727.
    EXPECT_EQ(maxBlockLength(58254), 65536u);
    EXPECT_EQ(maxBlockLength(65535), 73727u);
}

namespace {

// Inputs of the kinds the graphics hold, and some that stress the search.
std::vector<Bytes> generatedInputs()
{
    // The noise calls share this generator, so adding one in the middle changes the noise drawn
    // after it.
    std::mt19937 random(12345);
    std::vector<Bytes> inputs;
    auto noise = [&](size_t size, unsigned alphabet) {
        Bytes bytes(size);
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(random() % alphabet);
        return bytes;
    };
    for (const size_t size : {2, 3, 7, 8, 9, 15, 16, 17, 64, 100, 1023, 1024, 1025, 3000}) {
        inputs.push_back(noise(size, 256));
        inputs.push_back(noise(size, 2));
        inputs.push_back(noise(size, 4));
    }
    // These periods lie on both sides of the 63-byte cap and of the 1023-byte window; from 1024
    // on, the previous copy is out of reach.
    for (const size_t period : {1, 2, 3, 62, 63, 64, 65, 127, 1000, 1022, 1023, 1024, 1025}) {
        Bytes bytes = noise(period, 256);
        while (bytes.size() < 5000) bytes.push_back(bytes[bytes.size() - period]);
        // Changed after the repetition is complete, so the new value is not copied onward: it cuts
        // the match running across it, and the old period resumes behind it.
        bytes[2500] ^= 0x5A;
        inputs.push_back(bytes);
    }
    for (uint32_t seed = 0; seed < 20; ++seed) inputs.push_back(tileGraphics(seed, 512 + 613 * seed));
    for (const InputClass& kind : inputClasses()) inputs.push_back(kind.make(4096, 2));
    inputs.push_back(Bytes(65535, 0));
    // A length kept in 16 bits would wrap here, from 70000 to 4464.
    inputs.push_back(noise(70000, 256));
    return inputs;
}

// The block must not be empty, as its first byte is read at the end. A failed ASSERT leaves only
// this function; the calling test carries on.
void expectRoundTrip(const Bytes& input, const Bytes& block)
{
    Bytes decoded(input.size() + kDecodeSlack, 0);
    const DecodeResult result = decodeBlock(block, static_cast<uint32_t>(input.size()), decoded);
    EXPECT_FALSE(result.truncated);
    EXPECT_EQ(result.blockLength, block.size()) << "the decoder consumes exactly the block";
    ASSERT_EQ(result.producedLength, input.size());
    EXPECT_TRUE(std::equal(input.begin(), input.end(), decoded.begin()));
    EXPECT_EQ(block[0] & 0x80, 0) << "the first token is a literal";
}

}  // namespace

TEST(Encoder, BlocksDecodeBackAndBothSearchesAgree)
{
    for (const Bytes& input : generatedInputs()) {
        SCOPED_TRACE(testing::Message() << "input of " << input.size() << " bytes");
        const Bytes block = compress(input, Search::indexed);
        expectRoundTrip(input, block);
        // Comparing bytes and not sizes also catches a search that picks another distance for the
        // same length.
        EXPECT_EQ(block, compress(input, Search::plain));
    }
}

TEST(Encoder, CorpusFilesDecodeBackAndBothSearchesAgree)
{
    const std::filesystem::path corpus = CORPUS_DIR;
    // Stops the test here, since directory_iterator throws on a missing directory.
    ASSERT_TRUE(std::filesystem::is_directory(corpus)) << "no corpus at " << corpus;
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        const Bytes input = readBytes(entry.path());
        SCOPED_TRACE(entry.path().filename().string());
        const Bytes block = compress(input, Search::indexed);
        expectRoundTrip(input, block);
        EXPECT_EQ(block, compress(input, Search::plain));
        ++files;
    }
    // Without this an empty directory would pass with nothing compared.
    EXPECT_GT(files, 0u);
}

namespace {

// The fewest bytes of any block that decodes to `input`, found by trying every token at
// every position: literals, and references of each length that some distance can copy (a
// distance that copies a length copies every shorter one too).
size_t exhaustiveMinimum(const Bytes& input)
{
    const size_t n = input.size();
    // Position 0 has nothing before it and keeps 0, which leaves it a literal.
    std::vector<size_t> longestCopy(n, 0);
    for (size_t i = 1; i < n; ++i) {
        const size_t cap = std::min<size_t>(63, n - i);
        for (size_t d = 1; d <= std::min<size_t>(i, 1023) && longestCopy[i] < cap; ++d) {
            // k may run past d, into bytes the reference itself would produce; that is how
            // distance 1 copies a whole run.
            size_t k = 0;
            while (k < cap && input[i - d + k] == input[i + k]) ++k;
            longestCopy[i] = std::max(longestCopy[i], k);
        }
    }
    // best[i][k]: fewest bytes for input[i..] with k tokens already in the current group.
    std::vector<std::array<size_t, 8>> best(n + 1);
    // At the end nothing is left to pay, however full the group is: its unused flags lie in a
    // control byte already counted.
    best[n].fill(0);
    // Runs backwards because each entry is built from entries for later positions.
    for (size_t i = n; i-- > 0;) {
        for (size_t k = 0; k < 8; ++k) {
            // The token that opens a group also pays for its control byte.
            const size_t opening = k == 0 ? 1 : 0;
            // For 41 41 41 both ways cost 4: a control byte with three literals, or with one
            // literal and a two-byte reference.
            size_t cost = opening + 1 + best[i + 1][(k + 1) % 8];
            for (size_t length = 2; length <= longestCopy[i]; ++length)
                cost = std::min(cost, opening + 2 + best[i + length][(k + 1) % 8]);
            best[i][k] = cost;
        }
    }
    return best[0][0];
}

Bytes compressOptimal(const Bytes& input)
{
    Bytes output(maxBlockLength(input.size()), 0xEE);
    // Only shrinks the buffer to the block; a refusal leaves it empty.
    output.resize(compressBlockOptimal(input, output));
    return output;
}

}  // namespace

TEST(OptimalEncoder, MatchesAnExhaustiveSearchOnSmallInputs)
{
    std::mt19937 random(99);
    for (int trial = 0; trial < 400; ++trial) {
        Bytes input(1 + random() % 40);
        // Two or three letters in at most 40 bytes make matches and ties frequent, while the
        // exhaustive search stays quick.
        const unsigned alphabet = 2 + trial % 2;
        for (uint8_t& b : input) b = static_cast<uint8_t>('a' + random() % alphabet);
        const Bytes block = compressOptimal(input);
        SCOPED_TRACE(std::string(input.begin(), input.end()));
        expectRoundTrip(input, block);
        EXPECT_EQ(block.size(), exhaustiveMinimum(input));
    }
}

// Past the window and the cap, where runs of one byte are cut by the window's start and
// runs are told apart by the byte after them, and on the inputs that stress a match search.
TEST(OptimalEncoder, MatchesTheMinimumOnLongerInputs)
{
    std::mt19937 random(7);
    std::vector<Bytes> inputs;
    // Runs of up to 70 go beyond the 63-byte cap, and 2600 bytes go beyond the window.
    for (const unsigned longest : {3u, 9u, 70u}) {
        Bytes runs;  // runs of zeros of random lengths, each followed by one of a few bytes
        while (runs.size() < 2600) {
            runs.insert(runs.end(), 1 + random() % longest, 0);
            runs.push_back(static_cast<uint8_t>(1 + random() % 3));
        }
        inputs.push_back(runs);
    }
    // The copy loop flips the low bit of about one byte in 97, so long matches at the period break
    // off at scattered places.
    for (const size_t period : {1021u, 1023u, 1025u}) {
        Bytes repeated(period);
        for (uint8_t& b : repeated) b = static_cast<uint8_t>(random() % 4 == 0 ? 0 : random() % 6);
        while (repeated.size() < 2400) repeated.push_back(repeated[repeated.size() - period] ^ (random() % 97 == 0));
        inputs.push_back(repeated);
    }
    // The benchmark's classes: few symbols, periods, runs, noise on a period.
    for (const InputClass& kind : inputClasses()) inputs.push_back(kind.make(2048, 5));
    for (const Bytes& input : inputs) {
        SCOPED_TRACE(testing::Message() << "input of " << input.size() << " bytes");
        const Bytes block = compressOptimal(input);
        expectRoundTrip(input, block);
        EXPECT_EQ(block.size(), exhaustiveMinimum(input));
    }
}

TEST(OptimalEncoder, NeverLongerThanTheGreedyBlockAndSometimesShorter)
{
    const std::string text = "babbaabaaaba";
    const Bytes input(text.begin(), text.end());
    // Greedy takes three literals and four references: 1 + 3 + 8 = 12. A literal for the sixth
    // byte instead lets "baa" and "aba" be copied whole, so four literals and three references
    // give 1 + 4 + 6 = 11.
    EXPECT_EQ(compress(input).size(), 12u);
    EXPECT_EQ(compressOptimal(input).size(), 11u);
    expectRoundTrip(input, compressOptimal(input));

    for (const Bytes& generated : generatedInputs()) {
        SCOPED_TRACE(testing::Message() << "input of " << generated.size() << " bytes");
        const Bytes block = compressOptimal(generated);
        expectRoundTrip(generated, block);
        EXPECT_LE(block.size(), compress(generated).size());
        EXPECT_EQ(block, compressOptimal(generated)) << "the same input gives the same block";
    }
}

TEST(OptimalEncoder, RefusesWhatTheGreedyEncoderRefuses)
{
    Bytes output(16, 0xEE);
    EXPECT_EQ(compressBlockOptimal({}, output), 0u);
    EXPECT_EQ(compressBlockOptimal(Bytes(20, 1), std::span(output).first(maxBlockLength(20) - 1)), 0u);
    EXPECT_EQ(compressOptimal(hexBytes("41")), hexBytes("00 41"));
}

// Where a literal and a reference cost the same the reference wins, so that one input gives one
// block: "ABAB" is five bytes either way, as four literals or as two and a reference of 2 back.
TEST(OptimalEncoder, OnEqualCostTheReferenceWins)
{
    const Bytes input = {'A', 'B', 'A', 'B'};
    const Bytes block = compressOptimal(input);
    // Three tokens, the third a reference: flags 001 in the high bits of the one control byte.
    EXPECT_EQ(block, (Bytes{0x20, 'A', 'B', referenceByte0(2, 2), referenceByte1(2)}));
    expectRoundTrip(input, block);
    // Size alone cannot tell which of two equally short blocks was chosen; the byte comparison
    // above does that.
    EXPECT_EQ(block.size(), exhaustiveMinimum(input)) << "the tie is a tie";
}
