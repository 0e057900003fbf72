/*
 * Checks that a car's body and wheel states survive packing into bit buffers and that damaged
 * buffers are turned away. The body is three raw 32-bit position floats and seven N-bit codes, the
 * wheels are eighteen N-bit codes, and one end marker bit closes either buffer. Layout tests
 * rebuild the expected bytes with a plain BitPacker, while refusal tests alter a good buffer
 * before reading it. Writer and reader need quantizers of the same width, since N sets both the
 * length and the marker's place.
 */
#include "platform/bitpack/CarStateBuffers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <tuple>

#include "platform/engine/LogCapture.h"

namespace {

using namespace dt;
using Bytes = std::vector<std::uint8_t>;

// Create gives an empty result for unusable settings, so the dereference is valid only for
// settings known to be accepted.
FloatQuantizer Make(float min, float max, float precision) {
    return *FloatQuantizer::Create(min, max, precision);
}

CarBodyState SampleBody() {
    CarBodyState s;
    // 1234.5 lies outside both ranges used for the round trip, so it comes back intact only
    // because positions are stored as raw floats.
    s.position = Vec3(1234.5f, -3.25f, 0.001f);
    // Normalizing keeps the components within -1 to 1, so the quantizer with that range holds them
    // without clamping.
    s.rotation = glm::normalize(Quat(0.8f, 0.1f, -0.5f, 0.3f));
    // With a range of -1 to 1 only the y value fits; the others clamp to 1 and -1.
    s.velocity = Vec3(27.5f, -0.75f, -41.0f);
    return s;
}

CarWheelsState SampleWheels() {
    CarWheelsState s;
    s.frontLeft = glm::normalize(Quat(0.9f, 0.2f, 0.0f, 0.1f));
    s.frontRight = glm::normalize(Quat(0.7f, -0.3f, 0.1f, 0.0f));
    s.rearLeft = glm::normalize(Quat(0.1f, 0.9f, 0.0f, -0.2f));
    s.rearRight = glm::normalize(Quat(-0.4f, 0.4f, 0.6f, 0.5f));
    s.frontY = -0.32f;
    s.rearY = -0.41f;
    return s;
}

void ExpectNear(const Quat& a, const Quat& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
    EXPECT_NEAR(a.w, b.w, tolerance);
}

TEST(CarStateBuffersTest, BufferSizesFollowTheFieldWidth) {
    struct Case {
        FloatQuantizer quantizer;
        int n;
        std::size_t body, wheels;  // ceil((97 + 7N) / 8), ceil((1 + 18N) / 8)
    };
    const Case cases[] = {
        {Make(0.0f, 1.0f, 1.0f), 1, 13, 3},      {Make(0.0f, 255.0f, 1.0f), 8, 20, 19},
        {Make(-1.0f, 1.0f, 0.001f), 11, 22, 25}, {Make(-100.0f, 100.0f, 0.01f), 15, 26, 34},
        {Make(0.0f, 4.0e9f, 1.0f), 32, 41, 73},
    };
    // For N = 11 the body has 96 + 77 data bits and a marker, 174 bits or 22 bytes; the wheels
    // have 198 + 1 bits or 25 bytes.
    for (const Case& c : cases) {
        ASSERT_EQ(c.quantizer.bits(), c.n);
        EXPECT_EQ(CarBodyBufferSize(c.quantizer), c.body) << c.n;
        EXPECT_EQ(CarWheelsBufferSize(c.quantizer), c.wheels) << c.n;
        BitPacker packer;
        EXPECT_EQ(WriteCarBody(packer, c.quantizer, {})->size(), c.body) << c.n;
        EXPECT_EQ(WriteCarWheels(packer, c.quantizer, {})->size(), c.wheels) << c.n;
    }
}

// The body layout field by field, written by hand with the plain packer.
TEST(CarStateBuffersTest, CarBodyFieldsAreInLayoutOrder) {
    const FloatQuantizer q = Make(-100.0f, 100.0f, 0.01f);
    const CarBodyState s = SampleBody();
    BitPacker expected;
    for (float v : {s.position.x, s.position.y, s.position.z})
        expected.WriteBits(std::bit_cast<std::uint32_t>(v), 32);
    // Seven codes of 15 bits each: 200 / 0.01 is 20000 steps, which needs 15 bits.
    for (float v :
         {s.rotation.x, s.rotation.y, s.rotation.z, s.rotation.w, s.velocity.x, s.velocity.y, s.velocity.z})
        expected.WriteBits(q.Quantize(v), q.bits());

    BitPacker packer;
    const auto bytes = WriteCarBody(packer, q, s);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, expected.Finish());
    float x;
    std::memcpy(&x, bytes->data(), 4);  // bytes 0-3: position x, little-endian
    EXPECT_EQ(x, s.position.x);
}

TEST(CarStateBuffersTest, CarWheelFieldsAreInLayoutOrder) {
    const FloatQuantizer q = Make(-1.0f, 1.0f, 0.001f);
    const CarWheelsState s = SampleWheels();
    BitPacker expected;
    const auto quat = [&](const Quat& r) {
        for (float v : {r.x, r.y, r.z, r.w}) expected.WriteBits(q.Quantize(v), q.bits());
    };
    // Each axle's height sits between its left and right wheel. Another order would give the same
    // length and marker, so only this comparison notices it.
    quat(s.frontLeft);
    expected.WriteBits(q.Quantize(s.frontY), q.bits());
    quat(s.frontRight);
    quat(s.rearLeft);
    expected.WriteBits(q.Quantize(s.rearY), q.bits());
    quat(s.rearRight);

    BitPacker packer;
    const auto bytes = WriteCarWheels(packer, q, s);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, expected.Finish());
}

TEST(CarStateBuffersTest, RoundTripsThroughOneSharedPacker) {
    for (const FloatQuantizer& q : {Make(-1.0f, 1.0f, 0.001f), Make(-100.0f, 100.0f, 0.01f)}) {
        BitPacker shared;
        const CarBodyState body = SampleBody();
        const CarWheelsState wheels = SampleWheels();
        // Both buffers are written before either is read, so the second write must leave the first
        // buffer intact.
        const auto bodyBytes = WriteCarBody(shared, q, body);
        const auto wheelBytes = WriteCarWheels(shared, q, wheels);
        ASSERT_TRUE(bodyBytes && wheelBytes);

        const auto bodyBack =
            ReadCarBody(shared, q, *bodyBytes, static_cast<std::int32_t>(bodyBytes->size()));
        ASSERT_TRUE(bodyBack);
        EXPECT_EQ(bodyBack->position, body.position);
        ExpectNear(bodyBack->rotation, body.rotation, q.precision());
        for (int i = 0; i < 3; ++i)  // velocities beyond the range come back clamped
            EXPECT_NEAR(bodyBack->velocity[i], std::clamp(body.velocity[i], q.minValue(), q.maxValue()),
                        q.precision());

        const auto wheelsBack =
            ReadCarWheels(shared, q, *wheelBytes, static_cast<std::int32_t>(wheelBytes->size()));
        ASSERT_TRUE(wheelsBack);
        ExpectNear(wheelsBack->frontLeft, wheels.frontLeft, q.precision());
        ExpectNear(wheelsBack->frontRight, wheels.frontRight, q.precision());
        ExpectNear(wheelsBack->rearLeft, wheels.rearLeft, q.precision());
        ExpectNear(wheelsBack->rearRight, wheels.rearRight, q.precision());
        EXPECT_NEAR(wheelsBack->frontY, wheels.frontY, q.precision());
        EXPECT_NEAR(wheelsBack->rearY, wheels.rearY, q.precision());
    }
}

TEST(CarStateBuffersTest, NonFiniteStatesAreNotWritten) {
    const FloatQuantizer q = Make(-1.0f, 1.0f, 0.001f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    BitPacker packer;
    // Quantize alone would hide these values: it turns NaN into code 0 and infinity into the
    // highest code, both of which read back as ordinary numbers.
    for (const auto& change : std::vector<std::function<void(CarBodyState&)>>{
             [&](CarBodyState& s) { s.position.y = nan; }, [&](CarBodyState& s) { s.rotation.w = inf; },
             [&](CarBodyState& s) { s.velocity.z = -inf; }}) {
        CarBodyState s = SampleBody();
        change(s);
        LogCapture log;
        EXPECT_FALSE(WriteCarBody(packer, q, s));
        EXPECT_EQ(log.Lines().size(), 1u);
    }
    CarWheelsState w = SampleWheels();
    w.rearY = nan;
    EXPECT_FALSE(WriteCarWheels(packer, q, w));
}

// Every malformation of a finished buffer, applied to both layouts.
TEST(CarStateBuffersTest, MalformedBuffersAreRefused) {
    const FloatQuantizer q = Make(-1.0f, 1.0f, 0.001f);  // body 174 data bits, wheels 198
    BitPacker packer;
    const Bytes body = *WriteCarBody(packer, q, SampleBody());
    const Bytes wheels = *WriteCarWheels(packer, q, SampleWheels());

    using Read = std::function<bool(const Bytes&, std::int32_t)>;
    // Both readers are held as the same std::function type, which lets the two tuples in the loop
    // below share one initializer list.
    const Read readBody = [&](const Bytes& b, std::int32_t n) {
        return ReadCarBody(packer, q, b, n).has_value();
    };
    const Read readWheels = [&](const Bytes& b, std::int32_t n) {
        return ReadCarWheels(packer, q, b, n).has_value();
    };

    struct Damage {
        std::string name;
        std::function<void(Bytes&, std::int32_t&)> apply;
    };
    // Bit 0 is the lowest bit of byte 0, so bit 173 is bit 5 of byte 21.
    const auto setBit = [](Bytes& b, std::size_t bit, bool on) {
        const auto m = static_cast<std::uint8_t>(1u << (bit % 8));
        b[bit / 8] = on ? (b[bit / 8] | m) : (b[bit / 8] & ~m);
    };
    // The number of data bits is also the index of the marker after them, 173 for the body and 198
    // for the wheels. It must be read before the marker is cleared.
    const auto markerBit = [](const Bytes& b) { return *BitPacker::DataBits(b); };
    // Where bytes are added or removed the length is updated to match, so the buffer is refused
    // for its size at this width, not for a mismatch between length and bytes.
    const Damage damages[] = {
        {"length differs from the bytes",
         [](Bytes& b, std::int32_t& n) { n = static_cast<std::int32_t>(b.size()) - 1; }},
        {"negative length", [](Bytes&, std::int32_t& n) { n = -1; }},
        {"one byte short",
         [](Bytes& b, std::int32_t& n) { b.pop_back(), n = static_cast<std::int32_t>(b.size()); }},
        {"one byte long",
         [](Bytes& b, std::int32_t& n) { b.push_back(0x01), n = static_cast<std::int32_t>(b.size()); }},
        {"empty", [](Bytes& b, std::int32_t& n) { b.clear(), n = 0; }},
        {"no end marker", [&](Bytes& b, std::int32_t&) { setBit(b, markerBit(b), false); }},
        {"end marker one later",
         [&](Bytes& b, std::int32_t&) {
             const std::size_t m = markerBit(b);
             // The old marker stays set and now counts as data. Index m + 1 is still inside the
             // last byte: 174 of 0 to 175 for the body, 199 of 0 to 199 for the wheels.
             setBit(b, m + 1, true);
         }},
        {"end marker one earlier",
         [&](Bytes& b, std::int32_t&) {
             const std::size_t m = markerBit(b);
             setBit(b, m, false);
             setBit(b, m - 1, true);
         }},
    };
    for (const auto& [name, read, good] :
         {std::tuple{"body", readBody, body}, std::tuple{"wheels", readWheels, wheels}}) {
        // The untouched buffer must be accepted first, or the refusals below would prove nothing.
        ASSERT_TRUE(read(good, static_cast<std::int32_t>(good.size()))) << name;
        for (const Damage& d : damages) {
            Bytes bytes = good;
            std::int32_t size = static_cast<std::int32_t>(bytes.size());
            d.apply(bytes, size);
            LogCapture log;
            EXPECT_FALSE(read(bytes, size)) << name << ": " << d.name;
            ASSERT_EQ(log.Lines().size(), 1u) << name << ": " << d.name;
            EXPECT_EQ(log.Lines()[0].level, LogLevel::Warning);
        }
    }
}

TEST(CarStateBuffersTest, NonFinitePositionsAreRefused) {
    const FloatQuantizer q = Make(-1.0f, 1.0f, 0.001f);
    BitPacker packer;
    const Bytes good = *WriteCarBody(packer, q, SampleBody());
    for (std::uint32_t pattern : {0x7FC00000u, 0x7F800000u, 0xFF800000u}) {
        for (int coordinate = 0; coordinate < 3; ++coordinate) {
            Bytes bytes = good;
            // Overwrites one coordinate, lowest byte first: 0x7F800000 for coordinate 1 puts 00 00
            // 80 7F in bytes 4 to 7. Length and marker stay good, so the position check has to
            // refuse the buffer.
            for (int b = 0; b < 4; ++b)
                bytes[4 * coordinate + b] = static_cast<std::uint8_t>(pattern >> (8 * b));
            LogCapture log;
            EXPECT_FALSE(ReadCarBody(packer, q, bytes, static_cast<std::int32_t>(bytes.size())));
            EXPECT_TRUE(log.Contains(LogLevel::Warning, "Refused car body buffer: non-finite position"));
        }
    }
}

TEST(CarStateBuffersTest, AReaderWithAnotherWidthRefusesTheBuffer) {
    BitPacker packer;
    const Bytes bytes = *WriteCarBody(packer, Make(-1.0f, 1.0f, 0.001f), SampleBody());
    LogCapture log;
    // The reader's range has 200 steps and 8 bits, so it expects 20 bytes, while the writer's 11
    // bits gave 22.
    EXPECT_FALSE(
        ReadCarBody(packer, Make(-1.0f, 1.0f, 0.01f), bytes, static_cast<std::int32_t>(bytes.size())));
}

}  // namespace
