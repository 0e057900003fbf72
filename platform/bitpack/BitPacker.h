#pragma once
// BitPacker: writes fields of 0..32 bits into a stream of 32-bit chunks and
// reads them back. The layout is a wire format shared by every client:
//
//   - A field of n bits takes stream positions [pos, pos + n), least
//     significant bit first. Its chunk (pos / 32) keeps the bits below
//     pos mod 32 and receives the value shifted up by pos mod 32; bits that
//     overflow go to the low end of the next chunk.
//   - Finish() appends one end-marker bit of 1 and emits ceil(bits / 8) bytes:
//     stream bit s is bit s mod 8 of byte s / 8 (chunks little-endian). The
//     high bits of the last byte are 0, so the marker is its highest set bit.
//   - A raw float is its IEEE-754 single bit pattern as four 8-bit fields, low
//     byte first (the same bits as one 32-bit field).
//
// Limits: one packer is one stream; clear it (or Load) before each buffer.
// Field widths outside 0..32 are clamped into it and values are masked to
// their width. Reading past the loaded bytes gives zero bits; the buffer
// layouts (CarStateBuffers.h) check the length and the end marker first.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/bitpack/FloatQuantizer.h"

namespace dt {

class BitPacker {
public:
    static constexpr std::size_t kDefaultChunks = 8;

    // The chunk array starts at `initialChunks` (at least 1) and grows to
    // 2 x its length + 1 whenever a write reaches its last chunk.
    explicit BitPacker(std::size_t initialChunks = kDefaultChunks);

    // Back to an empty stream: write and read positions to 0.
    void Clear();

    // --- writing
    void WriteBits(std::uint32_t value, int bits);
    void WriteRawFloat(float value);
    void WriteQuantized(float value, const FloatQuantizer& quantizer);
    // Appends the end marker and returns the bytes; the packer is left as it
    // is (clear it before the next buffer).
    std::vector<std::uint8_t> Finish();
    std::size_t bitsWritten() const { return writePos_; }

    // --- reading
    // Rebuilds the chunks from `bytes` (bytes past their end read as 0) and
    // sets the read position to 0.
    void Load(std::span<const std::uint8_t> bytes);
    std::uint32_t ReadBits(int bits);
    float ReadRawFloat();
    float ReadQuantized(const FloatQuantizer& quantizer);
    std::size_t readPosition() const { return readPos_; }

    // Data bits of a finished buffer: (size x 8) - 8 + the position of the
    // highest set bit of the last byte. None for an empty buffer or a last
    // byte of 0 (no end marker).
    static std::optional<std::size_t> DataBits(std::span<const std::uint8_t> bytes);

    std::size_t chunkCount() const { return chunks_.size(); }

private:
    void Reserve(std::size_t lastBit);

    std::vector<std::uint32_t> chunks_;
    std::size_t writePos_ = 0;
    std::size_t readPos_ = 0;
};

}  // namespace dt
