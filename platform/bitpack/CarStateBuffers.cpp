/*
 * Converts car body and wheel states to and from bit-packed buffers. A writer checks that its
 * state is finite, clears the packer, writes the fields in a fixed order and returns the finished
 * bytes. A reader first passes the bytes through LoadChecked, then reads the fields in that same
 * order. Since the buffer names no fields, writer, reader and field counts must change together,
 * and both ends must use the same quantizer width. The packer is only working space: each
 * successful call starts it afresh, so one can serve all four functions.
 */
#include "platform/bitpack/CarStateBuffers.h"

#include <cmath>
#include <string>

#include "platform/engine/Log.h"

namespace dt {
namespace {

// Four rotation components and three of velocity; the position is raw and not counted.
constexpr std::size_t kBodyQuantizedFields = 7;
// Four wheel rotations of four components each, plus the two axle heights.
constexpr std::size_t kWheelQuantizedFields = 18;

bool Finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool Finite(const Quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// The order x, y, z, w is part of the layout and has to match ReadQuat.
void WriteQuat(BitPacker& packer, const FloatQuantizer& quantizer, const Quat& q) {
    packer.WriteQuantized(q.x, quantizer);
    packer.WriteQuantized(q.y, quantizer);
    packer.WriteQuantized(q.z, quantizer);
    packer.WriteQuantized(q.w, quantizer);
}

Quat ReadQuat(BitPacker& packer, const FloatQuantizer& quantizer) {
    // Each component is read in its own statement because every read moves the packer on; as
    // arguments of one call their order would not be fixed.
    Quat q;
    q.x = packer.ReadQuantized(quantizer);
    q.y = packer.ReadQuantized(quantizer);
    q.z = packer.ReadQuantized(quantizer);
    q.w = packer.ReadQuantized(quantizer);
    return q;
}

std::size_t BytesFor(std::size_t dataBits) {
    // One bit for the end marker, and 7 to round up to whole bytes. At 16 bits per quantized field
    // a body has 96 + 7 * 16 = 208 data bits and takes 216 / 8 = 27 bytes; the wheels have 288 and
    // take 37.
    return (dataBits + 1 + 7) / 8;
}

// Loads `bytes` when they are exactly a finished buffer of `dataBits`; else
// logs why not.
bool LoadChecked(BitPacker& packer, const char* what, std::span<const std::uint8_t> bytes,
                 std::int32_t packedSize, std::size_t dataBits) {
    const std::size_t expected = BytesFor(dataBits);
    const auto refuse = [&](const std::string& why) {
        Log::Warning(std::string("Refused ") + what + " buffer: " + why);
        return false;
    };
    // The sign is tested first, as a negative length would turn into a huge number in the cast.
    if (packedSize < 0 || static_cast<std::size_t>(packedSize) != bytes.size())
        return refuse("length " + std::to_string(packedSize) + " does not match its " +
                      std::to_string(bytes.size()) + " bytes");
    if (bytes.size() != expected)
        return refuse(std::to_string(bytes.size()) + " bytes, expected " + std::to_string(expected));
    // A buffer without a marker gives an empty optional, which differs from any number and so is
    // refused as well. With 208 data bits in 27 bytes, the last byte must be exactly 1: 216 - 8 +
    // 0 = 208.
    if (BitPacker::DataBits(bytes) != dataBits) return refuse("end marker out of place");
    // Loaded only after all checks, so a refused buffer leaves the packer as it was.
    packer.Load(bytes);
    return true;
}

}  // namespace

std::size_t CarBodyDataBits(const FloatQuantizer& quantizer) {
    // The 96 bits are the three raw position floats of 32 bits each.
    return 96 + kBodyQuantizedFields * static_cast<std::size_t>(quantizer.bits());
}
std::size_t CarBodyBufferSize(const FloatQuantizer& quantizer) {
    return BytesFor(CarBodyDataBits(quantizer));
}
std::size_t CarWheelsDataBits(const FloatQuantizer& quantizer) {
    return kWheelQuantizedFields * static_cast<std::size_t>(quantizer.bits());
}
std::size_t CarWheelsBufferSize(const FloatQuantizer& quantizer) {
    return BytesFor(CarWheelsDataBits(quantizer));
}

std::optional<std::vector<std::uint8_t>> WriteCarBody(BitPacker& packer, const FloatQuantizer& quantizer,
                                                      const CarBodyState& state) {
    // Tested before Clear, so a refused state leaves the packer's earlier stream in place.
    if (!Finite(state.position) || !Finite(state.rotation) || !Finite(state.velocity)) {
        Log::Warning("Car body state not sent: it holds a non-finite value");
        return std::nullopt;
    }
    packer.Clear();
    packer.WriteRawFloat(state.position.x);
    packer.WriteRawFloat(state.position.y);
    packer.WriteRawFloat(state.position.z);
    WriteQuat(packer, quantizer, state.rotation);
    packer.WriteQuantized(state.velocity.x, quantizer);
    packer.WriteQuantized(state.velocity.y, quantizer);
    packer.WriteQuantized(state.velocity.z, quantizer);
    return packer.Finish();
}

std::optional<CarBodyState> ReadCarBody(BitPacker& packer, const FloatQuantizer& quantizer,
                                        std::span<const std::uint8_t> bytes, std::int32_t packedSize) {
    if (!LoadChecked(packer, "car body", bytes, packedSize, CarBodyDataBits(quantizer))) return std::nullopt;
    CarBodyState state;
    state.position.x = packer.ReadRawFloat();
    state.position.y = packer.ReadRawFloat();
    state.position.z = packer.ReadRawFloat();
    // A raw float can arrive as any bit pattern, infinity and NaN included, so a buffer of the
    // right length and marker can still hold an unusable position.
    if (!Finite(state.position)) {
        Log::Warning("Refused car body buffer: non-finite position");
        return std::nullopt;
    }
    // The packer now stands at bit 96, where the quantized fields begin.
    state.rotation = ReadQuat(packer, quantizer);
    state.velocity.x = packer.ReadQuantized(quantizer);
    state.velocity.y = packer.ReadQuantized(quantizer);
    state.velocity.z = packer.ReadQuantized(quantizer);
    return state;
}

std::optional<std::vector<std::uint8_t>> WriteCarWheels(BitPacker& packer, const FloatQuantizer& quantizer,
                                                        const CarWheelsState& state) {
    if (!Finite(state.frontLeft) || !Finite(state.frontRight) || !Finite(state.rearLeft) ||
        !Finite(state.rearRight) || !std::isfinite(state.frontY) || !std::isfinite(state.rearY)) {
        Log::Warning("Car wheel state not sent: it holds a non-finite value");
        return std::nullopt;
    }
    packer.Clear();
    WriteQuat(packer, quantizer, state.frontLeft);
    // The front height goes between the two front rotations and the rear height between the two
    // rear ones. This order differs from the member order of CarWheelsState, so do not derive one
    // from the other.
    packer.WriteQuantized(state.frontY, quantizer);
    WriteQuat(packer, quantizer, state.frontRight);
    WriteQuat(packer, quantizer, state.rearLeft);
    packer.WriteQuantized(state.rearY, quantizer);
    WriteQuat(packer, quantizer, state.rearRight);
    return packer.Finish();
}

std::optional<CarWheelsState> ReadCarWheels(BitPacker& packer, const FloatQuantizer& quantizer,
                                            std::span<const std::uint8_t> bytes, std::int32_t packedSize) {
    if (!LoadChecked(packer, "car wheel", bytes, packedSize, CarWheelsDataBits(quantizer)))
        return std::nullopt;
    CarWheelsState state;
    // Mirrors WriteCarWheels field by field. A swapped pair would still pass LoadChecked, which
    // sees only the length and the marker, and would silently mix up the wheels.
    state.frontLeft = ReadQuat(packer, quantizer);
    state.frontY = packer.ReadQuantized(quantizer);
    state.frontRight = ReadQuat(packer, quantizer);
    state.rearLeft = ReadQuat(packer, quantizer);
    state.rearY = packer.ReadQuantized(quantizer);
    state.rearRight = ReadQuat(packer, quantizer);
    return state;
}

}  // namespace dt
