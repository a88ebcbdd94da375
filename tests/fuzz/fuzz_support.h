// Shared by the fuzz targets: a private working directory, and files made from fuzz bytes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <span>
#include <string>

#include "file_io.h"

// Enters a directory of this process's own, made fresh on the first call and removed at exit,
// so that two fuzz runs at once (two CI runs, a developer's beside CI) never share a file.
inline void enterScratchDirectory()
{
    static std::filesystem::path directory;
    if (!directory.empty()) return;
    const auto base = std::filesystem::temp_directory_path();
    std::random_device random;
    for (;;) {
        directory = base / ("mmx2gfx-fuzz-" + std::to_string(random()) + std::to_string(random()));
        if (std::filesystem::create_directory(directory)) break;
    }
    std::filesystem::current_path(directory);
    std::atexit([] {
        std::error_code error;
        std::filesystem::current_path(directory.parent_path(), error);
        std::filesystem::remove_all(directory, error);
    });
}

inline void writeFuzzFile(const std::string& path, std::span<const uint8_t> bytes)
{
    if (!writeWholeFile(path, bytes)) __builtin_trap();
}
