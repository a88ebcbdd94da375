// The block decoder. It never reads outside its input span nor writes outside its output span.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

class Rom;

// Room an output buffer needs past the declared size: a block's last reference may run up to
// 62 bytes beyond it, and with a declared size of 0 the first token (up to 63) is decoded too.
inline constexpr size_t kDecodeSlack = 63;

struct DecodeResult {
    uint32_t producedLength = 0;  // output bytes, declared size plus any overrun
    uint32_t blockLength = 0;     // block bytes consumed
    bool truncated = false;       // the block ran past the end of its input
};

// Decodes the block at the start of `block` until declaredSize bytes are produced.
// `output` should hold declaredSize + kDecodeSlack bytes; nothing is written past its end.
// A reference to bytes not produced (distance 0, or before the output's start) copies zeros.
DecodeResult decodeBlock(std::span<const uint8_t> block, uint32_t declaredSize, std::span<uint8_t> output);

// Decodes the block at rom's cursor and moves the cursor past the bytes consumed.
DecodeResult decompressBlock(Rom& rom, uint16_t declaredSize, std::span<uint8_t> output);
