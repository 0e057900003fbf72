#pragma once
// The two bit-packed buffers of a networked car, as every client writes and
// reads them. N is the width of the quantizer in use (entry 0 of the packing
// settings); every quantized field uses it.
//
// Car body, ceil((97 + 7N) / 8) bytes:
//   position x, y, z (world)           raw floats, 32 bits each (bytes 0-11,
//                                      little-endian floats)
//   rotation x, y, z, w (world)        quantized, N bits each
//   body velocity x, y, z (world, m/s) quantized, N bits each
//   end marker                         1 bit
//
// Wheels, ceil((1 + 18N) / 8) bytes, every field quantized:
//   front-left local rotation x, y, z, w; front-left local position y (front
//   axle height); front-right rotation x, y, z, w; rear-left rotation x, y, z,
//   w; rear-left local position y (rear axle height); rear-right rotation
//   x, y, z, w; end marker.
//
// Writers clear the packer first and refuse a state with a non-finite value.
// Readers refuse (with a warning in the log) a length that is not the layout's,
// a byte array whose size differs from the length sent with it, an end marker
// anywhere but right after the last field, and non-finite raw floats. Values
// outside the quantizer's range are clamped on writing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/bitpack/BitPacker.h"
#include "platform/bitpack/FloatQuantizer.h"
#include "platform/engine/Math.h"

namespace dt {

struct CarBodyState {
    Vec3 position{0.0f};
    Quat rotation = IdentityQuat();
    Vec3 velocity{0.0f};
};

struct CarWheelsState {
    Quat frontLeft = IdentityQuat();
    Quat frontRight = IdentityQuat();
    Quat rearLeft = IdentityQuat();
    Quat rearRight = IdentityQuat();
    float frontY = 0.0f;  // local height of the front wheels
    float rearY = 0.0f;   // local height of the rear wheels
};

std::size_t CarBodyDataBits(const FloatQuantizer& quantizer);
std::size_t CarBodyBufferSize(const FloatQuantizer& quantizer);
std::size_t CarWheelsDataBits(const FloatQuantizer& quantizer);
std::size_t CarWheelsBufferSize(const FloatQuantizer& quantizer);

std::optional<std::vector<std::uint8_t>> WriteCarBody(BitPacker& packer, const FloatQuantizer& quantizer,
                                                      const CarBodyState& state);
// `packedSize` is the length sent beside the bytes.
std::optional<CarBodyState> ReadCarBody(BitPacker& packer, const FloatQuantizer& quantizer,
                                        std::span<const std::uint8_t> bytes, std::int32_t packedSize);

std::optional<std::vector<std::uint8_t>> WriteCarWheels(BitPacker& packer, const FloatQuantizer& quantizer,
                                                        const CarWheelsState& state);
std::optional<CarWheelsState> ReadCarWheels(BitPacker& packer, const FloatQuantizer& quantizer,
                                            std::span<const std::uint8_t> bytes, std::int32_t packedSize);

}  // namespace dt
