#include "checksum.h"

#include <array>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace {

struct Mirrored {
    uint32_t sum;
    uint64_t coveredSize;  // the power of two that the repeated tail fills out
};

Mirrored mirroredSum(std::span<const uint8_t> bytes)
{
    uint64_t power = 1;
    while (power * 2 <= bytes.size()) power *= 2;
    uint32_t head = 0;
    for (size_t i = 0; i < bytes.size() && i < power; ++i) head += bytes[i];
    if (bytes.size() <= power) return {head, power};
    const Mirrored tail = mirroredSum(bytes.subspan(static_cast<size_t>(power)));
    return {head + tail.sum * static_cast<uint32_t>(power / tail.coveredSize), power * 2};
}

}  // namespace

uint16_t romChecksum(std::span<const uint8_t> romData)
{
    return static_cast<uint16_t>(mirroredSum(romData).sum);
}

namespace {

// Eight tables: table[k][n] is the CRC of byte n followed by k zero bytes, so that eight bytes
// are taken at once (slicing by eight), several times faster than one table a byte.
constexpr std::array<std::array<uint32_t, 256>, 8> kCrcTables = [] {
    std::array<std::array<uint32_t, 256>, 8> tables{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables[0][n] = c;
    }
    for (uint32_t n = 0; n < 256; ++n)
        for (size_t k = 1; k < tables.size(); ++k) tables[k][n] = tables[0][tables[k - 1][n] & 0xFF] ^ (tables[k - 1][n] >> 8);
    return tables;
}();

}  // namespace

namespace {

// Slicing by eight over `bytes`, from and to the running (inverted) state.
uint32_t crc32Sliced(uint32_t crc, std::span<const uint8_t> bytes)
{
    const auto& t = kCrcTables;
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        const uint32_t low = crc ^ (uint32_t{bytes[i]} | uint32_t{bytes[i + 1]} << 8 | uint32_t{bytes[i + 2]} << 16 |
                                    uint32_t{bytes[i + 3]} << 24);
        crc = t[7][low & 0xFF] ^ t[6][low >> 8 & 0xFF] ^ t[5][low >> 16 & 0xFF] ^ t[4][low >> 24] ^ t[3][bytes[i + 4]] ^
              t[2][bytes[i + 5]] ^ t[1][bytes[i + 6]] ^ t[0][bytes[i + 7]];
    }
    for (; i < bytes.size(); ++i) crc = t[0][(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MMX2GFX_FOLDED_CRC 1

// Carry-less multiplication folds 128 bytes at a step, in eight lanes, about twenty times the
// tables' pace: every graphics file, the ROM and each patch's source and target are hashed, so
// this is most of the cost of keeping the record and of a BPS patch. The constants are powers of
// x modulo the polynomial, bit-reflected: x^(8*128+32) and x^(8*128-32) fold 128 bytes ahead,
// x^(128+32) and x^(128-32) 16 bytes, x^64 the last 64 bits, and Barrett's pair reduces to 32
// bits. AVX's three-operand forms spare a copy of every lane a step. Takes a multiple of 16
// bytes, at least 128, and the running state.
#define MMX2GFX_FOLDING __attribute__((target("avx,pclmul")))

MMX2GFX_FOLDING __m128i load(const uint8_t* at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// The 128-bit value `x` carried 16 or 128 bytes on (by the pair `k`), onto `next`.
MMX2GFX_FOLDING __m128i fold(__m128i x, __m128i k, __m128i next)
{
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

MMX2GFX_FOLDING uint32_t crc32Folded(uint32_t crc, const uint8_t* data, size_t size)
{
    constexpr size_t kLanes = 8;
    const __m128i k128 = _mm_set_epi64x(0x014a7fe880, 0x01e88ef372);
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i barrett = _mm_set_epi64x(0x01f7011641, 0x01db710641);
    __m128i x[kLanes];
    for (size_t lane = 0; lane < kLanes; ++lane) x[lane] = load(data + 16 * lane);
    x[0] = _mm_xor_si128(x[0], _mm_cvtsi32_si128(static_cast<int>(crc)));
    data += 16 * kLanes;
    size -= 16 * kLanes;
    for (; size >= 16 * kLanes; data += 16 * kLanes, size -= 16 * kLanes)
        for (size_t lane = 0; lane < kLanes; ++lane) x[lane] = fold(x[lane], k128, load(data + 16 * lane));
    __m128i x1 = x[0];
    for (size_t lane = 1; lane < kLanes; ++lane) x1 = fold(x1, k3k4, x[lane]);
    for (; size >= 16; data += 16, size -= 16) x1 = fold(x1, k3k4, load(data));
    // 128 bits to 64, then Barrett's reduction to the 32-bit remainder.
    const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k3k4, 0x10));
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00), _mm_srli_si128(x1, 4));
    __m128i quotient = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), barrett, 0x10);
    quotient = _mm_clmulepi64_si128(_mm_and_si128(quotient, low32), barrett, 0x00);
    return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, quotient), 1));
}

bool foldingAvailable()
{
    static const bool available = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("avx");
    return available;
}
#endif

}  // namespace

uint32_t crc32Of(std::span<const uint8_t> bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
#ifdef MMX2GFX_FOLDED_CRC
    if (bytes.size() >= kFoldedCrcMinimum && foldingAvailable()) {
        const size_t folded = bytes.size() & ~size_t{15};
        crc = crc32Folded(crc, bytes.data(), folded);
        bytes = bytes.subspan(folded);
    }
#endif
    return crc32Sliced(crc, bytes) ^ 0xFFFFFFFFu;
}
