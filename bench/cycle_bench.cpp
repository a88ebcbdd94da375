// The edit cycle around the codec, each step beside its floor, as ratios of medians of
// alternating runs in one process:
// - conversor writing the 165 pictures of the demo extraction against a bare writer of the same
//   picture files, and conversor again over pictures that are already right against its first run;
// - a re-extraction of an unchanged image against a fresh one, and a fresh one against its I/O
//   floor;
// - compressor -e -s -b against -e -s in CPU time, on images of 1.5, 4 and 8 MiB, and its patch
//   against Flips's;
// - the BPS and IPS patches against Flips's for a table of edits (1, 3, 20 and every graphics
//   file edited; -e and a full run), when Flips's source lies beside the project.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "conversion.h"
#include "convert.h"
#include "extract.h"
#include "extraction_log.h"
#include "file_io.h"
#include "graphics_table.h"
#include "insert.h"
#include "palette.h"
#include "patch.h"
#include "picture.h"
#include "png_io.h"
#include "rom_builder.h"
#include "scratch_directory.h"
#include "support/flips.h"
#include "tiles.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kDemoSeed = 2;

double wallSeconds(const std::function<void()>& step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The process's CPU time, user and system, that the step takes.
double cpuSeconds(const std::function<void()>& step)
{
    const std::clock_t start = std::clock();
    step();
    return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    return n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

// Two steps run in turn each iteration; their medians, and the first's over the second's.
struct SideBySide {
    std::vector<double> first;
    std::vector<double> second;
    void report(benchmark::State& state, const std::string& firstName, const std::string& secondName) const
    {
        state.counters[firstName + "_ms"] = 1e3 * median(first);
        state.counters[secondName + "_ms"] = 1e3 * median(second);
        state.counters[firstName + "_over_" + secondName] = median(first) / median(second);
    }
};

std::vector<uint8_t> readFile(const fs::path& path)
{
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path, bytes)) throw std::runtime_error("cannot read " + path.string());
    return bytes;
}

// Runs in a folder of its own, left when it ends.
class InFolder {
public:
    explicit InFolder(const fs::path& folder) : previous_(fs::current_path())
    {
        fs::create_directories(folder);
        fs::current_path(folder);
    }
    ~InFolder() { fs::current_path(previous_); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    fs::path previous_;
};

void extract(bool answerOverwrite = false)
{
    std::istringstream in(answerOverwrite ? "s\n" : "");
    std::ostringstream out;
    const std::vector<std::string> args{"descompressor", "-i", "demo.smc"};
    if (runDescompressor(args, in, out) != 0) throw std::runtime_error("descompressor failed: " + out.str());
}

void compress(const std::vector<std::string>& options)
{
    std::vector<std::string> args{"compressor"};
    args.insert(args.end(), options.begin(), options.end());
    std::ostringstream out;
    if (runCompressor(args, out) != 0) throw std::runtime_error("compressor failed: " + out.str());
}

void convert(const std::vector<std::string>& options)
{
    std::vector<std::string> args{"conversor"};
    args.insert(args.end(), options.begin(), options.end());
    std::ostringstream out;
    if (runConversor(args, out) != 0) throw std::runtime_error("conversor failed: " + out.str());
}

// A folder with the demo image (of `romSize` bytes) extracted into it.
void extractedDemo(const fs::path& folder, size_t romSize = kDemoRomSize)
{
    const InFolder in(folder);
    if (!writeWholeFile("demo.smc", buildGameRom(kDemoSeed, romSize).image)) throw std::runtime_error("cannot write demo.smc");
    extract();
}

// The demo's edit (the first tile inverted) in the first `count` graphics files.
void editFiles(size_t count)
{
    for (uint32_t index = 0; index < count && index < kTableEntries; ++index) {
        const fs::path file = graphicsFilePath(graphicsFileName(tableEntryAddress(index)));
        std::vector<uint8_t> bytes = readFile(file);
        for (size_t i = 0; i < 32 && i < bytes.size(); ++i) bytes[i] ^= 0xFF;
        if (!writeWholeFile(file, bytes)) throw std::runtime_error("cannot write " + file.string());
    }
}

// The same picture as conversor writes for a graphics file by default, encoded and written
// plainly: no temporary, no rename, no record, no check.
std::vector<uint8_t> barePicture(const std::vector<uint8_t>& bytes)
{
    Arrangement plain;
    plain.perRow = kDefaultTilesPerRow;
    const Result<SheetLayout> layout = layoutOf(plain, tilesIn(bytes.size(), kDefaultDepth));
    if (!layout.ok()) throw std::runtime_error("no layout of the graphics");
    const PngImage image = pictureOf(bytes, kDefaultDepth, *layout, plain, distinctColours(greyRamp(1u << kDefaultDepth)));
    return encodeIndexedPng(image, kDefaultDepth).value();
}

void writeBarePictures(const std::vector<fs::path>& graphics)
{
    for (const fs::path& file : graphics) {
        const std::vector<uint8_t> picture = barePicture(readFile(file));
        std::ofstream out(fs::path(file).replace_extension(".png"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(picture.data()), static_cast<std::streamsize>(picture.size()));
        if (!out) throw std::runtime_error("cannot write the picture of " + file.string());
    }
}

void pictures(benchmark::State& state)
{
    const InFolder in("pictures");
    std::vector<fs::path> graphics;
    for (const auto& entry : fs::directory_iterator("arquivos"))
        if (entry.path().extension() == ".bin") graphics.push_back(entry.path());
    auto removePictures = [&] {
        for (fs::path file : graphics) fs::remove(file.replace_extension(".png"));
    };
    // The floor writes what conversor writes.
    convert({"arquivos"});
    for (const fs::path& file : graphics)
        if (barePicture(readFile(file)) != readFile(fs::path(file).replace_extension(".png")))
            throw std::runtime_error("the bare writer's picture of " + file.string() + " is not conversor's");
    SideBySide againstBare;
    SideBySide rerun;
    for (auto _ : state) {
        removePictures();
        const double first = wallSeconds([] { convert({"arquivos"}); });
        rerun.first.push_back(wallSeconds([] { convert({"arquivos"}); }));
        rerun.second.push_back(first);
        removePictures();
        againstBare.first.push_back(first);
        againstBare.second.push_back(wallSeconds([&] { writeBarePictures(graphics); }));
    }
    againstBare.report(state, "conversor", "bare_writer");
    rerun.report(state, "unchanged", "first_run");
    state.counters["pictures"] = static_cast<double>(graphics.size());
}

void reextraction(benchmark::State& state)
{
    const InFolder in("extraction");
    SideBySide runs;
    for (auto _ : state) {
        fs::remove_all("arquivos");
        fs::remove("log.txt");
        const double fresh = wallSeconds([] { extract(); });
        runs.first.push_back(wallSeconds([] { extract(true); }));
        runs.second.push_back(fresh);
    }
    runs.report(state, "again", "fresh");
}

// A fresh extraction against its I/O floor: the ROM read and the same files written plainly
// (the graphics decoded beforehand, log.txt as the run wrote it; no temporary, no rename, no
// record, no check).
void extractionFloor(benchmark::State& state)
{
    const InFolder in("extraction-floor");
    if (!writeWholeFile("demo.smc", buildGameRom(kDemoSeed).image)) throw std::runtime_error("cannot write demo.smc");
    fs::remove_all(kGraphicsDirectory);
    fs::remove(kLogFileName);
    extract();
    std::vector<std::pair<fs::path, std::vector<uint8_t>>> files;
    for (const auto& entry : fs::directory_iterator(kGraphicsDirectory))
        if (entry.path().extension() == ".bin") files.emplace_back(entry.path(), readFile(entry.path()));
    files.emplace_back(kLogFileName, readFile(kLogFileName));
    auto writePlainly = [&] {
        benchmark::DoNotOptimize(readFile("demo.smc"));
        fs::create_directory(kGraphicsDirectory);
        for (const auto& [file, bytes] : files) {
            std::ofstream out(file, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            if (!out) throw std::runtime_error("cannot write " + file.string());
        }
    };
    SideBySide runs;
    for (auto _ : state) {
        fs::remove_all(kGraphicsDirectory);
        fs::remove(kLogFileName);
        runs.first.push_back(wallSeconds([] { extract(); }));
        fs::remove_all(kGraphicsDirectory);
        fs::remove(kLogFileName);
        runs.second.push_back(wallSeconds(writePlainly));
    }
    runs.report(state, "fresh", "io_floor");
}

// The edit grows the blocks, and -e moves them: the patch beside Flips's of the same pair too.
void patchCost(benchmark::State& state, const std::string& folder, const std::string& patch,
               const std::optional<fs::path>& flips)
{
    const InFolder in(folder);
    SideBySide runs;
    for (auto _ : state) {
        runs.second.push_back(cpuSeconds([] { compress({"-e", "-s", "out.smc"}); }));
        runs.first.push_back(cpuSeconds([&] { compress({"-e", "-s", "out.smc", "-b", patch}); }));
    }
    runs.report(state, "with_patch_cpu", "without_cpu");
    const std::string format = fs::path(patch).extension().string().substr(1);
    if (flips && runFlips(*flips, "--create --" + format + " demo.smc out.smc flips." + format) == 0)
        state.counters["patch_over_flips"] =
            static_cast<double>(fs::file_size(patch)) / static_cast<double>(fs::file_size("flips." + format));
}

// The edits of the size table: each pair compressed with -e and in full, then our patches and
// Flips's of the same pair.
void patchSizes(benchmark::State& state, const fs::path& flips, size_t edited, bool onlyEdited)
{
    const InFolder in("sizes-" + std::to_string(edited) + (onlyEdited ? "-e" : "-full"));
    if (!fs::exists("demo.smc")) {
        if (!writeWholeFile("demo.smc", buildGameRom(kDemoSeed).image)) throw std::runtime_error("cannot write demo.smc");
        extract();
        editFiles(edited);
    }
    std::vector<std::string> options = {"-s", "out.smc", "-b", "ours.bps"};
    if (onlyEdited) options.insert(options.begin(), "-e");
    compress(options);
    options.back() = "ours.ips";
    compress(options);
    const std::vector<uint8_t> source = readFile("demo.smc");
    const std::vector<uint8_t> target = readFile("out.smc");
    for (auto _ : state) {
        const auto ips = makeIpsPatch(source, target);
        benchmark::DoNotOptimize(ips);
    }
    const double ipsSeconds = wallSeconds([&] {
        if (runFlips(flips, "--create --ips demo.smc out.smc flips.ips") != 0) throw std::runtime_error("flips --ips failed");
    });
    if (runFlips(flips, "--create --bps demo.smc out.smc flips.bps") != 0) throw std::runtime_error("flips --bps failed");
    const double ours = static_cast<double>(fs::file_size("ours.bps"));
    const double theirs = static_cast<double>(fs::file_size("flips.bps"));
    state.counters["bps_bytes"] = ours;
    state.counters["flips_bps_bytes"] = theirs;
    state.counters["bps_over_flips"] = ours / theirs;
    state.counters["ips_bytes"] = static_cast<double>(fs::file_size("ours.ips"));
    state.counters["flips_ips_bytes"] = static_cast<double>(fs::file_size("flips.ips"));
    state.counters["ips_over_flips"] = state.counters["ips_bytes"] / state.counters["flips_ips_bytes"];
    state.counters["flips_ips_process_ms"] = 1e3 * ipsSeconds;
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const ScratchDirectory scratch("mmx2gfx-cycle-bench");
    extractedDemo("pictures");
    fs::create_directories("extraction");
    if (!writeWholeFile("extraction/demo.smc", buildGameRom(kDemoSeed).image)) return 1;
    benchmark::RegisterBenchmark("conversor/165_pictures", pictures)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("descompressor/again_over_fresh", reextraction)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("descompressor/fresh_over_io_floor", extractionFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
    for (const size_t mebibytes : {0, 4, 8}) {
        const std::string folder = "patch-" + std::to_string(mebibytes);
        extractedDemo(folder, mebibytes == 0 ? kDemoRomSize : size_t{mebibytes} << 20);
        {
            const InFolder in(folder);
            editFiles(3);
        }
        const std::string size = mebibytes == 0 ? "1.5MiB" : std::to_string(mebibytes) + "MiB";
        for (const char* patch : {"p.bps", "p.ips"})
            benchmark::RegisterBenchmark(("compressor/e_s_b_over_e_s/" + size + "/" + fs::path(patch).extension().string().substr(1)).c_str(),
                                         patchCost, folder, std::string(patch), builtFlips())
                ->Unit(benchmark::kMillisecond);
    }
    if (const std::optional<fs::path> flips = builtFlips()) {
        for (const size_t edited : {size_t{1}, size_t{3}, size_t{20}, size_t{kTableEntries}})
            for (const bool onlyEdited : {true, false})
                benchmark::RegisterBenchmark(
                    ("patch_sizes/" + std::to_string(edited) + "_edited/" + (onlyEdited ? "e" : "full")).c_str(), patchSizes,
                    *flips, edited, onlyEdited)
                    ->Unit(benchmark::kMillisecond);
    } else {
        std::fprintf(stderr, "no Flips built at [%s]: the patch sizes are not compared\n", FLIPS_PROGRAM);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
