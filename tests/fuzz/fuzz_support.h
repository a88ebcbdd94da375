// Shared by the fuzz targets: a private working directory, and files made from fuzz bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "romlib/file_io.h"

// Enters a fresh temporary directory once per process, for targets that read or write files.
inline void enterScratchDirectory(const char* name)
{
    static bool entered = false;
    if (entered) return;
    const auto directory = std::filesystem::temp_directory_path() / (std::string("mmx2gfx-fuzz-") + name);
    std::filesystem::create_directories(directory);
    std::filesystem::current_path(directory);
    entered = true;
}

inline void writeFuzzFile(const std::string& path, std::span<const uint8_t> bytes)
{
    if (!writeWholeFile(path, bytes)) __builtin_trap();
}
