// PNG output: the pictures conversor writes. Apart from the reading, so that a program that only
// reads pictures (compressor) does not carry libpng's writer.
#include "png_io.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "file_io.h"
#include "picture_messages.h"

#include "png_handlers.h"

namespace {

void appendToBuffer(png_structp png, png_bytep data, png_size_t length)
{
    auto* buffer = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    buffer->insert(buffer->end(), data, data + length);
}

}  // namespace

std::optional<std::vector<uint8_t>> encodeIndexedPng(const PngImage& image, unsigned bitDepth)
{
    std::vector<uint8_t> encoded;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, jumpOnError, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_color> colours;
    std::vector<png_text> texts;
    std::vector<png_const_bytep> rows(image.height);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return std::nullopt;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return std::nullopt;
    }
    png_set_write_fn(png, &encoded, appendToBuffer, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height),
                 static_cast<int>(bitDepth), PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    colours.resize(image.palette.size());
    for (size_t i = 0; i < colours.size(); ++i) colours[i] = {image.palette[i][0], image.palette[i][1], image.palette[i][2]};
    png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    texts.resize(image.texts.size());
    size_t t = 0;
    for (const auto& [key, value] : image.texts) {
        texts[t] = {};
        texts[t].compression = PNG_TEXT_COMPRESSION_NONE;
        texts[t].key = const_cast<char*>(key.c_str());
        texts[t].text = const_cast<char*>(value.c_str());
        ++t;
    }
    png_set_text(png, info, texts.data(), static_cast<int>(texts.size()));
    png_write_info(png, info);
    png_set_packing(png);  // one index per byte in, packed to the bit depth in the file
    for (size_t y = 0; y < image.height; ++y) rows[y] = image.pixels.data() + y * image.width;
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return encoded;
}

bool writeIndexedPng(const std::filesystem::path& path, const PngImage& image, unsigned bitDepth)
{
    // Encoded in memory, then written in one atomic step: a failed write leaves no half image.
    const std::optional<std::vector<uint8_t>> encoded = encodeIndexedPng(image, bitDepth);
    return encoded && writeFileAtomically(path, *encoded, kTemporaryTag);
}
