// Tests of the programs run them in-process inside a fresh temporary working directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "rom_builder.h"

using Bytes = std::vector<uint8_t>;

// Makes and enters a temporary directory for each test, and leaves and removes it after.
// Messages are pinned to Windows-1252, the programs' own bytes.
class Workspace : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The synthetic image of `seed`, written as rom.smc.
    static GameRom placeGame(uint32_t seed);

private:
    std::filesystem::path original_;
    std::filesystem::path directory_;
};

struct Outcome {
    int status;
    std::string output;
};

// Runs a program in this process, `name` before the arguments, and keeps what it printed.
Outcome runProgram(const std::string& name, const std::vector<std::string>& arguments,
                   const std::function<int(std::span<const std::string>, std::ostream&)>& program);
// Runs the extracting program with the arguments after its name and `answer` as standard input.
Outcome extract(const std::vector<std::string>& arguments, const std::string& answer = "");
// The same, and then the work record removed, as a folder of an earlier version holds no record:
// what the other programs do then is what they have always done.
Outcome extractWithoutRecord(const std::vector<std::string>& arguments, const std::string& answer = "");
// Runs the inserting program with the arguments after its name.
Outcome insert(const std::vector<std::string>& arguments);

#ifndef _WIN32  // Windows has no file-size limit to set
// Runs `run` with files unable to grow past `bytes` (a write beyond fails, without a signal),
// then lifts the limit again. A limit that cannot be set fails the test.
Outcome underFileSizeLimit(uint64_t bytes, const std::function<Outcome()>& run);
#endif

// A file as a refusal must leave it: its bytes, its modification time and (POSIX) its inode.
struct Snapshot {
    Bytes bytes;
    std::filesystem::file_time_type modified;
    uint64_t inode = 0;
};
Snapshot snapshot(const std::filesystem::path& path);
void expectUnchanged(const std::filesystem::path& path, const Snapshot& before);
// The names in the working directory and arquivos/, to show that nothing was left beside.
std::set<std::string> directoryListing();

Bytes readBytes(const std::filesystem::path& path);
std::string readText(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, const Bytes& bytes);
void writeText(const std::filesystem::path& path, const std::string& text);
// The lines of log.txt without their line ends, each checked to end as the platform's do.
std::vector<std::string> readLogLines(const std::filesystem::path& path = "log.txt");
// The text of a log with these lines.
std::string logText(const std::vector<std::string>& lines);

// "arquivos/grafico_86fa01.bin" with this platform's separator.
std::string graphicsPath(uint32_t entryAddress);

// FNV-1a, 64 bits, of bytes[from, from + length): a packed region pinned by its length and this.
uint64_t hashOf(const Bytes& bytes, size_t from, size_t length);

// The image of seed 11 (buildGameRom(11)), extracted: its 165 files pack, by the default
// coder, into kPackedLength bytes whose hash is kPackedHash, wherever the region lies.
inline constexpr uint32_t kPackedLength = 0x17ab6;
inline constexpr uint64_t kPackedHash = 0x2084c595ff41b749;

Bytes hexBytes(const std::string& hex);  // "40 41 0C" -> {0x40, 0x41, 0x0C}

// MinGW's plain `printf` archetype is Microsoft's old one, which lacks %zu; the C runtime the
// tests run on has it, as GNU's does.
#if defined(__MINGW32__)
#define TEST_PRINTF_FORMAT __attribute__((format(gnu_printf, 1, 2)))
#elif defined(__GNUC__)
#define TEST_PRINTF_FORMAT __attribute__((format(printf, 1, 2)))
#else
#define TEST_PRINTF_FORMAT
#endif
// printf into a string, for expected texts built from numbers.
std::string formatted(const char* format, ...) TEST_PRINTF_FORMAT;

// Whether this run must have every tool of the host's its tests use (ImageMagick, Pillow, GIMP,
// Flips): CI says so with MMX2GFX_REQUIRE_TOOLS=1, so that none of its checks is ever skipped.
bool toolsRequired();
// A test that needs a tool that is not here: a failure where tools are required, else a skip,
// each naming it.
#define MISSING_TOOL(what)                                            \
    do {                                                              \
        if (toolsRequired()) FAIL() << "missing here: " << what;      \
        GTEST_SKIP() << "missing here: " << what;                     \
    } while (0)

// What compressor says of a patch it wrote: the file it applies to and the CRC-32 a patcher
// checks (of the ROM data for BPS, of the whole file for IPS).
std::string patchLine(const std::string& patch, const std::string& source, const Bytes& sourceBytes);
