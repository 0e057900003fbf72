/*
 * Checks a bit packer against a plain model that keeps one bool per bit, and against bytes worked
 * out by hand. Values go in lowest bit first and fill each byte from bit 0; Finish adds a single 1
 * bit as end marker and pads with zeros to a whole byte. The stream holds no field widths, so a
 * reader has to call Load and then ask for the same widths in the same order as they were written.
 */
#include "platform/bitpack/BitPacker.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using dt::BitPacker;
using Bytes = std::vector<std::uint8_t>;

// A bit-by-bit model of the stream: no chunks, no shifts past one bit.
class ReferenceStream {
public:
    // Bits of the value above the width are never looked at, so callers may pass unmasked values.
    void Write(std::uint32_t value, int bits) {
        for (int i = 0; i < bits; ++i) bits_.push_back(((value >> i) & 1u) != 0);
    }
    // Appends the marker to the stored bits, so it is meant to be called once. The size rounds up:
    // 96 data bits and the marker are 97 bits, or 13 bytes.
    Bytes Finish() {
        bits_.push_back(true);
        Bytes bytes((bits_.size() + 7) / 8, 0);
        for (std::size_t s = 0; s < bits_.size(); ++s)
            if (bits_[s]) bytes[s / 8] |= static_cast<std::uint8_t>(1u << (s % 8));
        return bytes;
    }

private:
    std::vector<bool> bits_;
};

std::uint32_t Mask(std::uint32_t value, int bits) {
    // Width 32 is a case of its own because shifting a 32-bit value by 32 is undefined. Width 0
    // gives an empty mask and so 0.
    return bits == 32 ? value : value & ((std::uint32_t{1} << bits) - 1u);
}

struct Field {
    std::uint32_t value;
    int bits;
};

std::vector<Field> RandomFields(std::mt19937& random, int count) {
    // Width 0 is included on purpose of coverage: such a field must add no bits and read back as
    // 0.
    std::uniform_int_distribution<int> width(0, 32);
    std::vector<Field> fields;
    for (int i = 0; i < count; ++i) fields.push_back({static_cast<std::uint32_t>(random()), width(random)});
    return fields;
}

TEST(BitPackerTest, MatchesTheBitByBitModelAndReadsBack) {
    // A fixed seed repeats the same fields on each run, so a round number in a failure can be
    // reproduced.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        const auto fields = RandomFields(random, 1 + round % 40);
        BitPacker packer(1);  // grows from one chunk on the way
        ReferenceStream reference;
        for (const Field& f : fields) {
            packer.WriteBits(Mask(f.value, f.bits), f.bits);
            reference.Write(f.value, f.bits);
        }
        const Bytes bytes = packer.Finish();
        ASSERT_EQ(bytes, reference.Finish()) << "round " << round;

        BitPacker reader;
        reader.Load(bytes);
        for (const Field& f : fields) ASSERT_EQ(reader.ReadBits(f.bits), Mask(f.value, f.bits));
        EXPECT_EQ(reader.ReadBits(1), 1u) << "end marker";
    }
}

TEST(BitPackerTest, FullWidthFieldsAtAndAcrossChunkEdges) {
    // Offsets 0, 31, 1 and 0 again: a 32-bit field on an edge, one straddling
    // two chunks, and the stream ending exactly on an edge before the marker.
    BitPacker packer;
    ReferenceStream reference;
    const Field fields[] = {{0xDEADBEEF, 32}, {0x7FFFFFFF, 31}, {0xFFFFFFFF, 32}, {0x1, 1}, {0x80000001, 32}};
    for (const Field& f : fields) {
        packer.WriteBits(f.value, f.bits);
        reference.Write(f.value, f.bits);
    }
    // 32 + 31 + 32 + 1 + 32 = 128 bits fill 16 bytes exactly, so the marker stands alone in a 17th
    // byte as 0x01.
    EXPECT_EQ(packer.bitsWritten(), 128u);
    const Bytes bytes = packer.Finish();
    EXPECT_EQ(bytes, reference.Finish());
    ASSERT_EQ(bytes.size(), 17u);
    EXPECT_EQ(bytes.back(), 0x01);

    BitPacker reader;
    reader.Load(bytes);
    for (const Field& f : fields) EXPECT_EQ(reader.ReadBits(f.bits), f.value);
}

TEST(BitPackerTest, ValuesAreMaskedToTheirWidth) {
    BitPacker packer;
    packer.WriteBits(0xFFFFFFFF, 3);
    packer.WriteBits(0, 5);
    // Three ones and five zeros make 0x07, and the marker opens the next byte. Had the first write
    // kept its upper ones, they would show in the five zero bits.
    EXPECT_EQ(packer.Finish(), (Bytes{0x07, 0x01}));
}

TEST(BitPackerTest, NinetySixDataBitsMakeThirteenBytes) {
    BitPacker packer;
    const float values[] = {1.0f, -2.5f, 1000.25f};
    for (float v : values) packer.WriteRawFloat(v);
    const Bytes bytes = packer.Finish();
    ASSERT_EQ(bytes.size(), 13u);
    EXPECT_EQ(bytes[12], 0x01);
    // Each raw float is its little-endian bit pattern.
    for (int i = 0; i < 3; ++i) {
        std::uint32_t pattern = 0;
        for (int b = 0; b < 4; ++b) pattern |= std::uint32_t{bytes[4 * i + b]} << (8 * b);
        EXPECT_EQ(std::bit_cast<float>(pattern), values[i]);
    }
    EXPECT_EQ(BitPacker::DataBits(bytes), 96u);
}

TEST(BitPackerTest, AClearedPackerWritesWhatAFreshOneWrites) {
    BitPacker reused;
    // Leaves many chunks full of ones, so a bit that survived Clear would show up in the short
    // stream that follows.
    for (int i = 0; i < 20; ++i) reused.WriteBits(0xFFFFFFFF, 32);
    reused.Finish();
    reused.Clear();
    reused.WriteBits(0x5, 3);
    reused.WriteBits(0x3, 30);

    BitPacker fresh;
    fresh.WriteBits(0x5, 3);
    fresh.WriteBits(0x3, 30);
    EXPECT_EQ(reused.Finish(), fresh.Finish());
}

TEST(BitPackerTest, ChunksGrowAsTheSettingsSay) {
    BitPacker packer;  // 8 chunks
    EXPECT_EQ(packer.chunkCount(), 8u);
    for (int i = 0; i < 7; ++i) packer.WriteBits(0, 32);
    EXPECT_EQ(packer.chunkCount(), 8u);
    // Growth comes on reaching the last chunk, not on running past it: seven full writes leave 8
    // chunks, the eighth brings 17.
    packer.WriteBits(0, 32);  // reaches chunk 7, the last
    EXPECT_EQ(packer.chunkCount(), 17u);

    BitPacker reader;
    reader.Load(Bytes(100, 0xAB));
    // 100 bytes are 25 chunks of 32 bits, and the reader holds one more.
    EXPECT_EQ(reader.chunkCount(), 26u);
}

TEST(BitPackerTest, ReadingPastTheBytesGivesZeros) {
    BitPacker reader;
    reader.Load(Bytes{0xFF, 0xFF});
    EXPECT_EQ(reader.ReadBits(12), 0xFFFu);
    // Of the 16 set bits 12 are gone, so the low 4 bits are ones and the 28 beyond the data are
    // zeros.
    EXPECT_EQ(reader.ReadBits(32), 0xFu);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(reader.ReadBits(32), 0u);
}

TEST(BitPackerTest, DataBitsNeedAnEndMarker) {
    // The highest set bit of the last byte is the marker, and its position is the count of data
    // bits: 0x80 in the second byte gives 8 + 7 = 15, 0x13 gives 8 + 4 = 12. A last byte of zero
    // has no marker and gives no value, unlike a lone 0x01, which is a valid stream of 0 bits.
    EXPECT_EQ(BitPacker::DataBits(Bytes{}), std::nullopt);
    EXPECT_EQ(BitPacker::DataBits(Bytes{0xFF, 0x00}), std::nullopt);
    EXPECT_EQ(BitPacker::DataBits(Bytes{0x01}), 0u);
    EXPECT_EQ(BitPacker::DataBits(Bytes{0x00, 0x80}), 15u);
    EXPECT_EQ(BitPacker::DataBits(Bytes{0xFF, 0x13}), 12u);
}

}  // namespace
