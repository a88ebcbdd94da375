// Whole-file reads and writes, every step checked.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

// Reads a regular file whole into `bytes`; false (bytes untouched) when it is missing, not
// a regular file, larger than maxSize, or reads short.
bool readWholeFile(const std::filesystem::path& filePath, std::vector<uint8_t>& bytes,
                   uintmax_t maxSize = UINTMAX_MAX);

// Creates or truncates the file and writes the bytes; false when opening, writing or closing fails.
bool writeWholeFile(const std::filesystem::path& filePath, std::span<const uint8_t> bytes);

// Replaces an existing file so that it holds either its old bytes or all the new ones, never
// a mix: writes a temporary file beside it, syncs it to disk and renames it over the target,
// keeping the target's permission bits. A symbolic link is followed to the file it names.
bool replaceFileAtomically(const std::filesystem::path& filePath, std::span<const uint8_t> bytes);
