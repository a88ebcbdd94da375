// The patch that ships a fixed edit of the demo image (three graphics files edited, as the demo
// does): its size against the bytes the edit changes in the image, for a run with -e and a full
// run that moves every block, and the time to write it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "extract.h"
#include "extraction_log.h"
#include "file_io.h"
#include "graphics_table.h"
#include "insert.h"
#include "patch.h"
#include "rom_builder.h"
#include "scratch_directory.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kDemoSeed = 2;
constexpr uint32_t kEditedEntries[] = {0x86fa01, 0x86fa60, 0x86fd35};

std::vector<uint8_t> readFile(const fs::path& path)
{
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path, bytes)) throw std::runtime_error("cannot read " + path.string());
    return bytes;
}

// The image as read and the image a compressor run with these options writes from it.
struct Pair {
    std::vector<uint8_t> before;
    std::vector<uint8_t> after;
};

Pair compressed(const std::vector<std::string>& options)
{
    std::vector<std::string> args{"compressor", "-s", "out.smc"};
    args.insert(args.end(), options.begin(), options.end());
    std::ostringstream out;
    fs::remove("out.smc");
    if (runCompressor(args, out) != 0) throw std::runtime_error("compressor failed: " + out.str());
    return {readFile("demo.smc"), readFile("out.smc")};
}

void patchOf(benchmark::State& state, const Pair& pair)
{
    size_t changed = 0;
    for (size_t i = 0; i < pair.after.size(); ++i) changed += i >= pair.before.size() || pair.before[i] != pair.after[i];
    size_t patchBytes = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> patch = makeBpsPatch(pair.before, pair.after);
        patchBytes = patch.size();
        benchmark::DoNotOptimize(patch.data());
    }
    state.counters["patch_bytes"] = static_cast<double>(patchBytes);
    state.counters["changed_bytes"] = static_cast<double>(changed);
    state.counters["patch_over_changed"] = static_cast<double>(patchBytes) / static_cast<double>(changed);
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const ScratchDirectory scratch("mmx2gfx-patch-bench");
    if (!writeWholeFile("demo.smc", buildGameRom(kDemoSeed).image)) return 1;
    std::istringstream noAnswer;
    std::ostringstream said;
    if (runDescompressor(std::vector<std::string>{"descompressor", "-i", "demo.smc"}, noAnswer, said) != 0) return 1;
    for (const uint32_t entry : kEditedEntries) {
        const fs::path file = graphicsFilePath(graphicsFileName(entry));
        std::vector<uint8_t> bytes = readFile(file);
        for (size_t i = 0; i < 32 && i < bytes.size(); ++i) bytes[i] ^= 0xFF;  // the demo's edit
        if (!writeWholeFile(file, bytes)) return 1;
    }
    const Pair edited = compressed({"-e"});
    const Pair full = compressed({});
    benchmark::RegisterBenchmark("bps/edited_only", patchOf, edited)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("bps/full_run", patchOf, full)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
