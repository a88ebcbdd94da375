// A whole extraction of the demo image into an empty working directory, and again over the
// files of an earlier one, side by side in every iteration: re-extraction's time over a fresh one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "extract.h"
#include "file_io.h"
#include "rom_builder.h"
#include "scratch_directory.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kDemoSeed = 2;

double extractOnce(bool answerOverwrite)
{
    const std::vector<std::string> args{"descompressor", "-i", "demo.smc"};
    std::istringstream in(answerOverwrite ? "s\n" : "");
    std::ostringstream out;
    const auto start = std::chrono::steady_clock::now();
    const int status = runDescompressor(args, in, out);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (status != 0) throw std::runtime_error("extraction failed: " + out.str());
    return seconds;
}

void freshAndAgain(benchmark::State& state)
{
    double fresh = 0;
    double again = 0;
    for (auto _ : state) {
        fs::remove_all("arquivos");
        fs::remove("log.txt");
        fresh += extractOnce(false);
        again += extractOnce(true);
    }
    state.counters["fresh_ms"] = 1e3 * fresh / static_cast<double>(state.iterations());
    state.counters["again_ms"] = 1e3 * again / static_cast<double>(state.iterations());
    state.counters["again_over_fresh"] = again / fresh;
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const ScratchDirectory scratch("mmx2gfx-extract-bench");
    if (!writeWholeFile("demo.smc", buildGameRom(kDemoSeed).image)) return 1;
    benchmark::RegisterBenchmark("extract/fresh_and_again", freshAndAgain)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
