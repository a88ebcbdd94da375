// Throughput and block sizes of the encoder (its two match searches, and optimal coding)
// over a set of graphics files, the three side by side, and both coders on input classes that
// stress a match search.
//   encoder_bench [DIRECTORY | --generated] [--benchmark_* flags]
// DIRECTORY: every regular file in it; without one, the project's corpus of real tile graphics
// (tests/data/corpus/tiles); --generated: a generated set of tile graphics.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "compress.h"
#include "reference/plain_search.h"
#include "file_io.h"
#include "input_classes.h"
#include "rom_builder.h"

namespace {

using Files = std::vector<std::vector<uint8_t>>;

Files loadFiles(int argc, char** argv)
{
    Files files;
    if (argc > 1 && std::string_view(argv[1]) == "--generated") {
        for (uint32_t seed = 0; seed < 64; ++seed) files.push_back(tileGraphics(seed, 512 + 480 * seed));
        return files;
    }
    // Sorted, so that the side-by-side runs meet the files in one order on every system.
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(argc > 1 ? argv[1] : CORPUS_DIR))
        if (entry.is_regular_file()) paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) {
        std::vector<uint8_t> bytes;
        if (readWholeFile(path, bytes) && !bytes.empty()) files.push_back(std::move(bytes));
    }
    return files;
}

// An output area that holds the largest block of any of the files.
std::vector<uint8_t> outputArea(const Files& files)
{
    size_t size = 0;
    for (const auto& file : files) size = std::max(size, maxBlockLength(file.size()));
    return std::vector<uint8_t>(size);
}

enum class Coder { indexed, plain, optimal };

uint32_t encode(const std::vector<uint8_t>& file, std::vector<uint8_t>& output, Coder coder)
{
    switch (coder) {
    case Coder::plain: return compressBlockPlain(file, output);
    case Coder::optimal: return compressBlockOptimal(file, output);
    default: return compressBlock(file, output);
    }
}

void encodeAll(benchmark::State& state, const Files& files, Coder coder)
{
    size_t inputBytes = 0;
    size_t blockBytes = 0;
    std::vector<uint8_t> output = outputArea(files);
    for (const auto& file : files) inputBytes += file.size();
    for (auto _ : state) {
        blockBytes = 0;
        for (const auto& file : files) blockBytes += encode(file, output, coder);
        benchmark::DoNotOptimize(blockBytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * inputBytes));
    state.counters["files"] = static_cast<double>(files.size());
    state.counters["ratio"] = static_cast<double>(blockBytes) / static_cast<double>(inputBytes);
    state.counters["block_bytes"] = static_cast<double>(blockBytes);
}

// The three coders one after another on each file, so that a machine whose speed drifts
// slows them alike: their time ratios, the figures the targets are set in.
void sideBySide(benchmark::State& state, const Files& files)
{
    std::vector<uint8_t> output = outputArea(files);
    std::array<double, 3> seconds{};
    for (auto _ : state) {
        for (const auto& file : files) {
            for (const Coder coder : {Coder::indexed, Coder::plain, Coder::optimal}) {
                const auto start = std::chrono::steady_clock::now();
                benchmark::DoNotOptimize(encode(file, output, coder));
                seconds[static_cast<size_t>(coder)] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            }
        }
    }
    const double indexed = seconds[static_cast<size_t>(Coder::indexed)];
    state.counters["plain_time_over_indexed"] = seconds[static_cast<size_t>(Coder::plain)] / indexed;
    state.counters["optimal_time_over_indexed"] = seconds[static_cast<size_t>(Coder::optimal)] / indexed;
}

// `size` bytes of the files' graphics, one file after another, repeated if need be.
std::vector<uint8_t> tileSample(const Files& files, size_t size)
{
    std::vector<uint8_t> sample;
    while (sample.size() < size)
        for (const auto& file : files) sample.insert(sample.end(), file.begin(), file.end());
    sample.resize(size);
    return sample;
}

// One input at one size against tile graphics of the same size (the files'), the four encodings
// one after another in every iteration: each coder's cost per byte, -o over the greedy coder, and
// each coder over its own cost on tiles.
void inputClass(benchmark::State& state, const std::vector<uint8_t>& input, const std::vector<uint8_t>& tiles)
{
    const size_t size = input.size();
    std::vector<uint8_t> output(maxBlockLength(size));
    enum { greedy, optimal, greedyTiles, optimalTiles };
    std::array<double, 4> seconds{};
    auto timed = [&](const std::vector<uint8_t>& bytes, bool optimalCoding, double& total) {
        const auto start = std::chrono::steady_clock::now();
        const uint32_t length = optimalCoding ? compressBlockOptimal(bytes, output) : compressBlock(bytes, output);
        benchmark::DoNotOptimize(length);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    for (auto _ : state) {
        timed(input, false, seconds[greedy]);
        timed(input, true, seconds[optimal]);
        timed(tiles, false, seconds[greedyTiles]);
        timed(tiles, true, seconds[optimalTiles]);
    }
    const double perByte = 1e9 / static_cast<double>(state.iterations() * size);
    state.counters["greedy_ns_per_byte"] = seconds[greedy] * perByte;
    state.counters["optimal_ns_per_byte"] = seconds[optimal] * perByte;
    state.counters["optimal_over_greedy"] = seconds[optimal] / seconds[greedy];
    state.counters["greedy_over_tiles"] = seconds[greedy] / seconds[greedyTiles];
    state.counters["optimal_over_tiles"] = seconds[optimal] / seconds[optimalTiles];
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const Files files = loadFiles(argc, argv);
    if (files.empty()) {
        std::cerr << "no files to encode\n";
        return 1;
    }
    benchmark::RegisterBenchmark("encode/indexed", encodeAll, files, Coder::indexed)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("encode/plain", encodeAll, files, Coder::plain)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("encode/optimal", encodeAll, files, Coder::optimal)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("encode/side_by_side", sideBySide, files)->Unit(benchmark::kMillisecond);
    for (const size_t size : {size_t{1} << 10, size_t{1} << 12, size_t{1} << 14, size_t{1} << 16}) {
        const std::vector<uint8_t> tiles = tileSample(files, size);
        benchmark::RegisterBenchmark(("class/tiles/" + std::to_string(size)).c_str(), inputClass, tiles, tiles)
            ->Unit(benchmark::kMicrosecond);
        for (const InputClass& kind : inputClasses()) {
            if (kind.name == "tiles") continue;  // the files' own graphics stand for them
            benchmark::RegisterBenchmark(("class/" + std::string(kind.name) + "/" + std::to_string(size)).c_str(),
                                         inputClass, kind.make(size, 1), tiles)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
