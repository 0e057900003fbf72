/*
 * Packs bit fields of varying width into 32-bit chunks and reads them back in the same order. The
 * other write and read methods go through WriteBits and ReadBits, which move separate positions
 * over the same chunks_. The stream holds no widths or types, so a reader must ask for the same
 * fields in the same order as the writer. Finish turns the chunks into bytes and Load does the
 * reverse.
 */
#include "platform/bitpack/BitPacker.h"

#include <algorithm>
#include <bit>

namespace dt {
namespace {

// Low `bits` bits set, for 0..32 (a plain 1 << 32 would be undefined).
constexpr std::uint32_t LowMask(int bits) {
    return bits >= 32 ? 0xFFFFFFFFu : (std::uint32_t{1} << bits) - 1u;
}

int ClampWidth(int bits) {
    return std::clamp(bits, 0, 32);
}

}  // namespace

BitPacker::BitPacker(std::size_t initialChunks) : chunks_(std::max<std::size_t>(initialChunks, 1), 0u) {}

void BitPacker::Clear() {
    // The chunks keep their old contents; WriteBits clears what lies above each field as it goes.
    writePos_ = 0;
    readPos_ = 0;
}

// Keeps one chunk free after the one holding lastBit, for a field that spills over. With 8 chunks,
// bit 223 (chunk 6) fits, while bit 224 (chunk 7) grows the array to 17.
void BitPacker::Reserve(std::size_t lastBit) {
    while (lastBit / 32 + 1 >= chunks_.size()) chunks_.resize(chunks_.size() * 2 + 1, 0u);
}

void BitPacker::WriteBits(std::uint32_t value, int bits) {
    bits = ClampWidth(bits);
    if (bits == 0) return;
    Reserve(writePos_ + static_cast<std::size_t>(bits) - 1);
    const std::size_t index = writePos_ / 32;
    const int offset = static_cast<int>(writePos_ % 32);
    // 64 bits hold the field wherever it starts, so no shift reaches 32.
    const std::uint64_t placed = std::uint64_t{value & LowMask(bits)} << offset;
    // Keeps the bits below the field and replaces all above it, which also wipes leftovers from an
    // earlier stream.
    chunks_[index] = (chunks_[index] & LowMask(offset)) | static_cast<std::uint32_t>(placed);
    // 0xAB in 8 bits at offset 28 puts 0xB into the top of this chunk and 0xA into the low end of
    // the next.
    if (offset + bits > 32) chunks_[index + 1] = static_cast<std::uint32_t>(placed >> 32);
    writePos_ += static_cast<std::size_t>(bits);
}

void BitPacker::WriteRawFloat(float value) {
    const auto pattern = std::bit_cast<std::uint32_t>(value);
    for (int byte = 0; byte < 4; ++byte) WriteBits((pattern >> (8 * byte)) & 0xFFu, 8);
}

void BitPacker::WriteQuantized(float value, const FloatQuantizer& quantizer) {
    WriteBits(quantizer.Quantize(value), quantizer.bits());
}

std::vector<std::uint8_t> BitPacker::Finish() {
    // The marker moves writePos_ too, so bitsWritten() is one higher afterwards.
    WriteBits(1u, 1);
    std::vector<std::uint8_t> bytes((writePos_ + 7) / 8);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(chunks_[i / 4] >> (8 * (i % 4)));
    // The marker write zeroed its chunk above itself, so the last byte has no
    // stale bits above the marker.
    return bytes;
}

void BitPacker::Load(std::span<const std::uint8_t> bytes) {
    const std::size_t needed = bytes.size() / 4 + 1;
    if (chunks_.size() < needed) chunks_.resize(needed);
    // The bytes are merged with OR below, so old bits must be gone first.
    std::fill(chunks_.begin(), chunks_.end(), 0u);
    for (std::size_t i = 0; i < bytes.size(); ++i) chunks_[i / 4] |= std::uint32_t{bytes[i]} << (8 * (i % 4));
    readPos_ = 0;
    writePos_ = 0;
}

std::uint32_t BitPacker::ReadBits(int bits) {
    bits = ClampWidth(bits);
    if (bits == 0) return 0;
    const std::size_t index = readPos_ / 32;
    const int offset = static_cast<int>(readPos_ % 32);
    const auto chunk = [this](std::size_t i) -> std::uint64_t {
        return i < chunks_.size() ? chunks_[i] : 0u;
    };
    // Two neighbouring chunks form one 64-bit window, so a field across the border needs no
    // special case. Chunks past the end count as 0.
    const std::uint64_t window = chunk(index) | (chunk(index + 1) << 32);
    readPos_ += static_cast<std::size_t>(bits);
    return static_cast<std::uint32_t>(window >> offset) & LowMask(bits);
}

float BitPacker::ReadRawFloat() {
    std::uint32_t pattern = 0;
    for (int byte = 0; byte < 4; ++byte) pattern |= ReadBits(8) << (8 * byte);
    return std::bit_cast<float>(pattern);
}

float BitPacker::ReadQuantized(const FloatQuantizer& quantizer) {
    return quantizer.Dequantize(ReadBits(quantizer.bits()));
}

std::optional<std::size_t> BitPacker::DataBits(std::span<const std::uint8_t> bytes) {
    if (bytes.empty() || bytes.back() == 0) return std::nullopt;
    // For 3 bytes ending in 0x05 the highest set bit is 2, so there are 24 - 8 + 2 = 18 data bits.
    const int highest = std::bit_width(static_cast<unsigned>(bytes.back())) - 1;
    return bytes.size() * 8 - 8 + static_cast<std::size_t>(highest);
}

}  // namespace dt
