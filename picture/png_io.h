// Reading and writing PNG images through libpng.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "message.h"

using Rgb = std::array<uint8_t, 3>;

struct PngImage {
    size_t width = 0;
    size_t height = 0;
    bool indexed = false;             // pixels are palette indices, else RGB triples
    unsigned bitDepth = 8;            // of the file's samples (1, 2, 4 or 8 for an indexed image)
    std::vector<uint8_t> pixels;      // one byte per pixel when indexed, three when not
    std::vector<Rgb> palette;         // of an indexed image
    std::vector<bool> transparent;    // per pixel, whether it is wholly transparent; empty when none is
    std::map<std::string, std::string> texts;  // tEXt chunks
};

// The largest picture read or written: no side past this, no more pixels than that.
inline constexpr size_t kMaxPngSide = 65535;
inline constexpr size_t kMaxPngPixels = size_t{1} << 24;
// Far more than any picture of kMaxPngPixels takes, however badly compressed.
inline constexpr uintmax_t kMaxPngFile = uintmax_t{1} << 28;

// What the temporary file of a conversion's output is named after.
inline constexpr const char* kTemporaryTag = "conversor-tmp";

// An 8-bit-or-less palette image with one index per pixel, its palette and text chunks, encoded
// in memory; none when libpng fails.
std::optional<std::vector<uint8_t>> encodeIndexedPng(const PngImage& image, unsigned bitDepth);
// The same written in one atomic step: the file holds the whole image or, when the write fails,
// what it held before.
bool writeIndexedPng(const std::filesystem::path& path, const PngImage& image, unsigned bitDepth);

// Whether the bytes begin with the signature every PNG begins with.
bool startsAsPng(std::span<const uint8_t> bytes);

// Reads any PNG: palette images keep their indices, every other colour type becomes RGB
// (16-bit channels cut to 8); a pixel of alpha 0 (or whose palette entry's tRNS alpha is 0) is
// marked transparent. Fails with the reason when it cannot.
Result<PngImage> readPng(const std::filesystem::path& path);
// The same, with the file's bytes left in `bytes` (to tell what the picture is without reading it again).
Result<PngImage> readPng(const std::filesystem::path& path, std::vector<uint8_t>& bytes);
// The same for a picture in memory (the file is the layer above).
Result<PngImage> readPngBytes(std::span<const uint8_t> bytes);
