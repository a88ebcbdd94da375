// The real patcher most ROM hackers use, built once from its source beside the project (for
// tests and benchmarks only: it is never shipped), and run on files.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

// The program, built in `build` from the source at `source` the first time; none when that
// source is not there or does not build.
inline std::optional<std::filesystem::path> builtFlips(const std::filesystem::path& source, const std::filesystem::path& build)
{
    namespace fs = std::filesystem;
    if (!fs::is_regular_file(source / "Makefile")) return std::nullopt;
    if (!fs::exists(build / "flips")) {
        fs::remove_all(build);
        fs::copy(source, build, fs::copy_options::recursive);
        for (const auto& entry : fs::recursive_directory_iterator(build))
            fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
        std::string make = "make -C '";
        make.append(build.string()).append("' TARGET=cli CFLAGS=-O2 >'").append(build.string()).append("/make.log' 2>&1");
        if (std::system(make.c_str()) != 0) return std::nullopt;
    }
    return build / "flips";
}

// Its status for the arguments, its output dropped.
inline int runFlips(const std::filesystem::path& program, const std::string& arguments)
{
    std::string command = "'";
    command.append(program.string()).append("' ").append(arguments).append(" >/dev/null 2>&1");
    return std::system(command.c_str());
}
