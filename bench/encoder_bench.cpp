// Throughput and block sizes of the encoder (its two match searches, and optimal coding)
// over a set of graphics files, and the three side by side.
//   encoder_bench [DIRECTORY] [--benchmark_* flags]
// DIRECTORY: every regular file in it (for example ../shared/corpus/tiles); without one, a
// generated set of tile graphics.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "compress.h"
#include "file_io.h"
#include "rom_builder.h"

namespace {

using Files = std::vector<std::vector<uint8_t>>;

Files loadFiles(int argc, char** argv)
{
    Files files;
    if (argc > 1) {
        for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
            std::vector<uint8_t> bytes;
            if (entry.is_regular_file() && readWholeFile(entry.path(), bytes) && !bytes.empty())
                files.push_back(std::move(bytes));
        }
    } else {
        for (uint32_t seed = 0; seed < 64; ++seed) files.push_back(tileGraphics(seed, 512 + 480 * seed));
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
    case Coder::plain: return compressBlock(file, output, MatchSearch::plain);
    case Coder::optimal: return compressBlockOptimal(file, output);
    default: return compressBlock(file, output, MatchSearch::indexed);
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

// The three coders one after another within each iteration, so that a machine whose speed
// drifts slows them alike: their time ratios, the figures the targets are set in.
void sideBySide(benchmark::State& state, const Files& files)
{
    std::vector<uint8_t> output = outputArea(files);
    std::array<double, 3> seconds{};
    for (auto _ : state) {
        for (const Coder coder : {Coder::indexed, Coder::plain, Coder::optimal}) {
            const auto start = std::chrono::steady_clock::now();
            size_t blockBytes = 0;
            for (const auto& file : files) blockBytes += encode(file, output, coder);
            benchmark::DoNotOptimize(blockBytes);
            seconds[static_cast<size_t>(coder)] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    }
    const double indexed = seconds[static_cast<size_t>(Coder::indexed)];
    state.counters["plain_time_over_indexed"] = seconds[static_cast<size_t>(Coder::plain)] / indexed;
    state.counters["optimal_time_over_indexed"] = seconds[static_cast<size_t>(Coder::optimal)] / indexed;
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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
