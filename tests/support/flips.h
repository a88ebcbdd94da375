// The real patcher most ROM hackers use, built once by the build from its source beside the
// project (for tests and benchmarks only: it is never shipped), and run on files.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

// The program the build made; none where the build had no source for it, or it did not build.
inline std::optional<std::filesystem::path> builtFlips()
{
    const std::filesystem::path program = FLIPS_PROGRAM;
    std::error_code error;
    if (program.empty() || !std::filesystem::is_regular_file(program, error)) return std::nullopt;
    return program;
}

// Its status for the arguments, its output dropped.
inline int runFlips(const std::filesystem::path& program, const std::string& arguments)
{
    std::string command = "'";
    command.append(program.string()).append("' ").append(arguments).append(" >/dev/null 2>&1");
    return std::system(command.c_str());
}
