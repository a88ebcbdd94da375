// conversor's command line: its options, each bound to what it sets, and the files named.
#pragma once

#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "arrangement.h"

struct ConvertOptions {
    std::optional<unsigned> depth;  // -b
    std::optional<size_t> tilesPerRow;  // -l: tiles, objects or map entries a row (defaultPerRow)
    std::optional<ObjectSize> object;   // -o
    std::optional<Part> part;           // -t
    std::optional<std::string> mapPath; // -a
    std::optional<std::string> palettePath;
    std::optional<unsigned> row;    // -r
    bool overwrite = false;         // -f: a picture with edits not yet converted back is overwritten all the same
    bool rawIndices = false;        // -i: a picture without its colours is read by its indices
    bool approximate = false;       // -m: a colour off the palette takes its nearest entry
    std::optional<std::filesystem::path> gallery;  // -g
    std::optional<std::filesystem::path> paletteExport;  // -x
    std::vector<std::string> files;
};

// Reads args (args[0] the program's name) into `options`. Returns the status to end with at
// once, its messages printed (--version, -h, or the usage for a value an option does not take
// or nothing to do: no file named and no -x), or none: the run goes on.
std::optional<int> readCommandLine(std::span<const std::string> args, std::ostream& out, ConvertOptions& options);
