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

// libpng reports errors by longjmp to the setjmp of the calling function; the functions
// below create every object with a destructor before that point, so the jump skips none.

namespace {

using namespace picture_messages;

constexpr auto kMaxSide = static_cast<png_uint_32>(kMaxPngSide);

// libpng allocates some chunks whole at the length they claim; no block it needs comes near
// this, so a larger request fails (the chunk is then skipped or the image refused).
constexpr png_alloc_size_t kMaxLibpngAllocation = png_alloc_size_t{4} << 20;

png_voidp boundedMalloc(png_structp, png_alloc_size_t size)
{
    return size <= kMaxLibpngAllocation ? std::malloc(size) : nullptr;
}
void boundedFree(png_structp, png_voidp block)
{
    std::free(block);
}

constexpr size_t kSignatureBytes = 8;

// libpng's reads from a picture in memory; running past its end is a damaged picture.
struct MemoryReader {
    std::span<const uint8_t> bytes;
    size_t at = 0;
};

void readFromMemory(png_structp png, png_bytep data, png_size_t length)
{
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (length > reader->bytes.size() - reader->at) png_error(png, "the picture ends early");
    std::copy_n(reader->bytes.begin() + static_cast<ptrdiff_t>(reader->at), length, data);
    reader->at += length;
}

}  // namespace

Result<PngImage> readPng(const std::filesystem::path& path)
{
    std::vector<uint8_t> bytes;
    return readPng(path, bytes);
}

Result<PngImage> readPng(const std::filesystem::path& path, std::vector<uint8_t>& bytes)
{
    if (!readWholeFile(path, bytes, kMaxPngFile)) return Failure(kUnreadable);
    return readPngBytes(bytes);
}

namespace {

// The transforms that give one byte an index (indexed images) or four bytes RGBA (every other
// kind), with an indexed image's palette and the alpha of its entries. No object of this frame
// needs destroying: libpng may jump out of it.
void prepareRows(png_structp png, png_infop info, PngImage& result, std::vector<uint8_t>& entryAlpha)
{
    result.indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
    result.bitDepth = png_get_bit_depth(png, info);
    if (result.indexed) {
        png_set_packing(png);
        png_colorp colours = nullptr;
        int count = 0;
        if (png_get_PLTE(png, info, &colours, &count) != 0)
            for (int i = 0; i < count; ++i) result.palette.push_back({colours[i].red, colours[i].green, colours[i].blue});
        png_bytep alpha = nullptr;
        int alphaCount = 0;
        if (png_get_tRNS(png, info, &alpha, &alphaCount, nullptr) != 0 && alpha != nullptr)
            entryAlpha.assign(alpha, alpha + alphaCount);
    } else {
        // RGBA whatever the file holds: a tRNS colour becomes alpha, an opaque image gets 255.
        png_set_strip_16(png);
        png_set_expand(png);
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

// Every row, into `samples`, and the chunks after the image. Like prepareRows, a frame libpng
// may jump out of.
void readRows(png_structp png, png_infop info, const PngImage& result, std::vector<uint8_t>& samples,
              std::vector<png_bytep>& rows)
{
    const size_t rowBytes = png_get_rowbytes(png, info);
    if (rowBytes != result.width * (result.indexed ? 1u : 4u)) png_error(png, "unexpected row layout");
    samples.resize(rowBytes * result.height);
    rows.resize(result.height);
    for (size_t y = 0; y < result.height; ++y) rows[y] = samples.data() + y * rowBytes;
    png_read_image(png, rows.data());
    png_read_end(png, info);
}

// The samples as the image's pixels: indices as they are, RGBA as RGB; and which pixels are
// transparent, where any is.
void takePixels(PngImage& result, std::vector<uint8_t>& samples, std::span<const uint8_t> entryAlpha)
{
    const size_t pixels = result.width * result.height;
    if (result.indexed) {
        result.pixels = std::move(samples);
        if (std::find(entryAlpha.begin(), entryAlpha.end(), 0) == entryAlpha.end()) return;
        result.transparent.resize(pixels);
        for (size_t i = 0; i < pixels; ++i)
            result.transparent[i] = result.pixels[i] < entryAlpha.size() && entryAlpha[result.pixels[i]] == 0;
        return;
    }
    result.pixels.resize(3 * pixels);
    for (size_t i = 0; i < pixels; ++i) {
        std::copy_n(samples.begin() + static_cast<ptrdiff_t>(4 * i), 3, result.pixels.begin() + static_cast<ptrdiff_t>(3 * i));
        if (samples[4 * i + 3] == 0) {
            if (result.transparent.empty()) result.transparent.resize(pixels);
            result.transparent[i] = true;
        }
    }
}

}  // namespace

bool startsAsPng(std::span<const uint8_t> bytes)
{
    return bytes.size() >= kSignatureBytes && png_sig_cmp(bytes.data(), 0, kSignatureBytes) == 0;
}

Result<PngImage> readPngBytes(std::span<const uint8_t> bytes)
{
    if (!startsAsPng(bytes)) return Failure(kNotPng);
    MemoryReader reader{bytes, kSignatureBytes};
    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, jumpOnError, ignoreWarning, nullptr,
                                                boundedMalloc, boundedFree);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_bytep> rows;
    std::vector<uint8_t> samples;
    std::vector<uint8_t> entryAlpha;  // of an indexed image's palette entries, from tRNS
    PngImage result;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return Failure(kPngOutOfMemory);
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Failure(kPngDamaged);
    }
    png_set_read_fn(png, &reader, readFromMemory);
    png_set_sig_bytes(png, static_cast<int>(kSignatureBytes));
    // Bounds on what a hostile file can make us allocate before its data runs out: the side
    // and pixel count of the image, far beyond any sheet of tiles, and (with boundedMalloc)
    // any chunk held whole: a text chunk may claim two gigabytes in a file of a few hundred bytes.
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_set_chunk_malloc_max(png, kMaxLibpngAllocation);
    png_read_info(png, info);
    result.width = png_get_image_width(png, info);
    result.height = png_get_image_height(png, info);
    if (result.width * result.height > kMaxPngPixels) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Failure(kPngTooLarge, static_cast<unsigned>(result.width), static_cast<unsigned>(result.height));
    }
    prepareRows(png, info, result, entryAlpha);
    readRows(png, info, result, samples, rows);
    takePixels(result, samples, entryAlpha);
    png_textp texts = nullptr;
    int textCount = 0;
    png_get_text(png, info, &texts, &textCount);
    for (int i = 0; i < textCount; ++i)
        if (texts[i].key && texts[i].text) result.texts[texts[i].key] = texts[i].text;
    png_destroy_read_struct(&png, &info, nullptr);
    return result;
}
