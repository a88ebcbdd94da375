// The decoding alone, in memory: the demo image's 165 blocks, and blocks of the two token
// kinds at their extremes (all literals; references of every length over short distances).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "block_format.h"
#include "decompress.h"
#include "rom.h"
#include "rom_builder.h"
#include "table_decoder.h"

namespace {

constexpr uint32_t kDemoSeed = 2;

void decodeDemoTable(benchmark::State& state)
{
    const LoadedRom loaded = romFromImage(buildGameRom(kDemoSeed).image);
    size_t bytes = 0;
    for (auto _ : state) {
        Rom rom = loaded.rom;
        const Result<std::vector<Graphic>> graphics = decodeTable(rom);
        if (!graphics.ok()) throw std::runtime_error(graphics.failure().text());
        for (const Graphic& graphic : *graphics) bytes += graphic.bytes.size();
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

// A block of `groups` groups of one control byte and its eight tokens.
std::vector<uint8_t> blockOf(size_t groups, uint8_t control, const std::vector<uint8_t>& tokens)
{
    std::vector<uint8_t> block;
    for (size_t g = 0; g < groups; ++g) {
        block.push_back(control);
        block.insert(block.end(), tokens.begin(), tokens.end());
    }
    return block;
}

void decodeBlockOf(benchmark::State& state, const std::vector<uint8_t>& block, uint32_t declaredSize)
{
    std::vector<uint8_t> output(declaredSize + kDecodeSlack);
    for (auto _ : state) {
        const DecodeResult result = decodeBlock(block, declaredSize, output);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * declaredSize);
}

void decodeLiterals(benchmark::State& state)
{
    const std::vector<uint8_t> tokens{1, 2, 3, 4, 5, 6, 7, 8};
    decodeBlockOf(state, blockOf(8192, 0x00, tokens), 65535);
}

void decodeReferences(benchmark::State& state)
{
    // Eight references a group, lengths 2 to 63 and distances 1 to 8, after a first group of literals.
    std::vector<uint8_t> block = blockOf(1, 0x00, {1, 2, 3, 4, 5, 6, 7, 8});
    uint32_t produced = 8;
    for (uint32_t k = 0; produced < 65535; ++k) {
        block.push_back(0xFF);
        for (uint32_t t = 0; t < kTokensPerGroup; ++t) {
            const uint32_t length = kMinReferenceLength + (k * 8 + t) % (kMaxReferenceLength - 1);
            const uint32_t distance = 1 + t;
            block.push_back(referenceByte0(length, distance));
            block.push_back(referenceByte1(distance));
            produced += length;
        }
    }
    decodeBlockOf(state, block, 65535);
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("decode/demo_table", decodeDemoTable)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("decode/literals", decodeLiterals)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("decode/references", decodeReferences)->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
