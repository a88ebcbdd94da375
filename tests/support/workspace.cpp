/*
 * Gives a test a directory of its own and the helpers with which it runs a program, prepares files
 * and checks what came out. SetUp makes that directory the process's current one, so relative
 * names such as rom.smc and arquivos lead into it until TearDown goes back. A run passes from
 * extract or insert through runProgram, which calls the program as a function and gathers its
 * status and text in an Outcome. The file helpers report trouble as test failures rather than
 * error codes.
 */
#include "workspace.h"

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include "checksum.h"
#include "console.h"
#include "extract.h"
#include "extraction_log.h"
#include "file_io.h"
#include "layout.h"
#include "insert.h"
#include "program_texts.h"
#include "update_messages.h"
#include "work_record.h"

namespace fs = std::filesystem;

void Workspace::SetUp()
{
    original_ = fs::current_path();
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "-" + test->name();
    // Names of parameterized tests hold '/', which would split the path, so whatever is not a
    // letter or digit becomes '-'. The cast matters: isalnum is undefined for a negative char.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
    // The random number keeps two runs of the same test apart.
    directory_ = fs::temp_directory_path() / ("mmx2gfx-" + name + "-" + std::to_string(std::random_device{}()));
    fs::create_directories(directory_);
    fs::current_path(directory_);
    setConsoleEncoding(TextEncoding::windows1252);
}

void Workspace::TearDown()
{
    // Leave first: Windows does not remove a directory that is a process's current one.
    fs::current_path(original_);
    std::error_code error;
    // A test may have taken write permission from the directory, which would stop the removal of
    // what it holds. The error_code forms keep a failed cleanup from throwing.
    fs::permissions(directory_, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(directory_, error);
}

GameRom Workspace::placeGame(uint32_t seed)
{
    GameRom game = buildGameRom(seed);
    writeBytes("rom.smc", game.image);
    return game;
}

Outcome runProgram(const std::string& name, const std::vector<std::string>& arguments,
                   const std::function<int(std::span<const std::string>, std::ostream&)>& program)
{
    std::vector<std::string> args{name};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::ostringstream out;
    const int status = program(args, out);
    return {status, out.str()};
}

Outcome extract(const std::vector<std::string>& arguments, const std::string& answer)
{
    std::istringstream in(answer);
    return runProgram("descompressor", arguments,
                      [&](std::span<const std::string> args, std::ostream& out) { return runDescompressor(args, in, out); });
}

Outcome extractWithoutRecord(const std::vector<std::string>& arguments, const std::string& answer)
{
    const Outcome run = extract(arguments, answer);
    // A run that left no record does no harm: remove then returns false without throwing.
    std::filesystem::remove(recordPathIn(kGraphicsDirectory));
    return run;
}

Outcome insert(const std::vector<std::string>& arguments)
{
    return runProgram("compressor", arguments, [](std::span<const std::string> args, std::ostream& out) { return runCompressor(args, out); });
}

#ifndef _WIN32
Outcome underFileSizeLimit(uint64_t bytes, const std::function<Outcome()>& run)
{
    rlimit saved{};
    if (getrlimit(RLIMIT_FSIZE, &saved) != 0) {
        ADD_FAILURE() << "getrlimit failed";
        return {-1, ""};
    }
    rlimit limited = saved;
    // The hard limit stays as it was, so the process may raise the soft one again without
    // privileges.
    limited.rlim_cur = bytes;
    // By default SIGXFSZ ends the process; ignored, it leaves the write to fail with EFBIG.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (setrlimit(RLIMIT_FSIZE, &limited) != 0) {
        std::signal(SIGXFSZ, previousHandler);
        ADD_FAILURE() << "setrlimit failed";
        return {-1, ""};
    }
    const Outcome outcome = run();
    // The limit goes up before the old handler comes back, so that no write meets the low limit
    // with the signal active.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    return outcome;
}
#endif

Snapshot snapshot(const fs::path& path)
{
    Snapshot taken{readBytes(path), fs::last_write_time(path), 0};
#ifndef _WIN32
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0);
    taken.inode = status.st_ino;
#endif
    return taken;
}

// A changed inode under equal bytes gives away a file replaced by another; on Windows both inodes
// are 0 and compare equal.
void expectUnchanged(const fs::path& path, const Snapshot& before)
{
    const Snapshot now = snapshot(path);
    EXPECT_EQ(now.bytes, before.bytes) << path;
    EXPECT_EQ(now.modified, before.modified) << path;
    EXPECT_EQ(now.inode, before.inode) << path;
}

std::set<std::string> directoryListing()
{
    std::set<std::string> names;
    // A missing arquivos sets error and ends its loop, adding nothing. Subdirectories are not
    // entered, and names keep their directory, as in ./rom.smc.
    for (const char* directory : {".", "arquivos"}) {
        std::error_code error;
        for (fs::directory_iterator entry(directory, error), end; !error && entry != end; entry.increment(error))
            names.insert((fs::path(directory) / entry->path().filename()).string());
    }
    return names;
}

Bytes readBytes(const fs::path& path)
{
    Bytes bytes;
    EXPECT_TRUE(readWholeFile(path, bytes)) << path;
    return bytes;
}

std::string readText(const fs::path& path)
{
    const Bytes bytes = readBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void writeBytes(const fs::path& path, const Bytes& bytes)
{
    // ASSERT returns from this function alone; the calling test goes on after the failure.
    ASSERT_TRUE(writeWholeFile(path, bytes)) << path;
}

void writeText(const fs::path& path, const std::string& text)
{
    writeBytes(path, Bytes(text.begin(), text.end()));
}

std::vector<std::string> readLogLines(const fs::path& path)
{
    const std::string text = readText(path);
    std::vector<std::string> lines;
    // With LF as the line end, "a\nb\n" gives "a" (start 0, end 1), then "b" (start 2, end 3), and
    // stops at start 4. Text after the last line end fails the test and is left out.
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find(kLogLineEnd, start);
        EXPECT_NE(end, std::string::npos) << "a line of " << path << " without its line end";
        if (end == std::string::npos) break;
        lines.push_back(text.substr(start, end - start));
        EXPECT_EQ(lines.back().find('\n'), std::string::npos) << "a bare LF in " << path;
        start = end + kLogLineEnd.size();
    }
    return lines;
}

std::string logText(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) (text += line) += kLogLineEnd;
    return text;
}

std::string graphicsPath(uint32_t entryAddress)
{
    return graphicsFilePath(graphicsFileName(entryAddress)).string();
}

uint64_t hashOf(const Bytes& bytes, size_t from, size_t length)
{
    EXPECT_LE(from + length, bytes.size());
    // FNV-1a's offset basis, which is also the result for an empty range. The loop checks the size
    // again because EXPECT_LE does not stop the function, and a range too long must not be read
    // past the end.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (size_t i = from; i < from + length && i < bytes.size(); ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ull;
    return hash;
}

Bytes hexBytes(const std::string& hex)
{
    Bytes bytes;
    std::istringstream in(hex);
    // Blanks separate the values, so "4041" would be one value, cut to its low byte 0x41. Reading
    // stops at the first token that is not hexadecimal.
    for (unsigned value; in >> std::hex >> value;) bytes.push_back(static_cast<uint8_t>(value));
    return bytes;
}

std::string formatted(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // The first vsnprintf only measures and uses up its argument list; the second, which writes,
    // needs a copy.
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    // One more than the length, for the terminating zero that vsnprintf writes and resize then
    // drops: "41=n\n" measures 5, gets 6 and ends at 5. A failed measure (negative) ends as an
    // empty string.
    std::string text(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    text.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return text;
}

std::string patchLine(const std::string& patch, const std::string& source, const Bytes& sourceBytes)
{
    const bool bps = lowerExtension(patch) == ".bps";
    const std::span<const uint8_t> applied = bps ? romData(sourceBytes) : std::span<const uint8_t>(sourceBytes);
    return said(update_messages::kPatchWrittenFor, patch, source, crc32Of(applied));
}

bool toolsRequired()
{
    // Exactly "1" counts; unset, empty or another value such as "true" leaves tools optional.
    const char* required = std::getenv("MMX2GFX_REQUIRE_TOOLS");
    return required != nullptr && std::string(required) == "1";
}
