// texto's command line: its options, each bound to what it sets.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>

struct TextOptions {
    std::optional<std::string> dumpRom;       // -d
    std::optional<std::string> table;         // -t
    std::optional<uint32_t> pointerTable;     // -p, the address
    std::optional<size_t> pointerCount;       // -p, how many
    bool longPointers = false;                // -3
    std::optional<std::string> scriptOut;     // -o
    std::optional<std::string> insertScript;  // -i
    std::optional<uint32_t> regionBase;       // -r, a ROM-data offset
    std::optional<uint32_t> regionSize;
    std::optional<std::filesystem::path> saveAs;       // -s
    std::optional<std::filesystem::path> patchPath;    // -b
    std::optional<std::filesystem::path> otherRom;     // -a: the image to insert into
};

// Reads args (args[0] the program's name) into `options`. Returns the status to end with at
// once, its messages printed (--version, -h, a refusal and the usage), or none: the run goes on.
std::optional<int> readCommandLine(std::span<const std::string> args, std::ostream& out, TextOptions& options);
