#pragma once
// FloatQuantizer: maps a float range onto the integers 0..steps at a fixed
// precision, so a value crosses the wire in a few bits.
//
//   inverse = 1 / precision
//   steps   = truncate((maxValue - minValue) * inverse + 0.5)
//   bits    = bit length of steps (1 when steps is 0)
//   write v: clamp to [minValue, maxValue], q = truncate((v - minValue) * inverse + 0.5)
//   read q:  precision * q + minValue, clamped to [minValue, maxValue]
// All of it in 32-bit float arithmetic: every client must get the same bits.
//
// Limits: Create refuses (with an error in the log) settings that are not
// finite, a precision that is not above 0, a maximum below the minimum and a
// range that needs more than 32 bits. Quantize reads NaN as minValue; the
// buffer writers refuse non-finite values before they get here.
#include <cstdint>
#include <optional>

namespace dt {

// One entry of the packing settings: the range and precision of a quantizer.
struct FloatQuantizerSettings {
    float minValue = -1.0f;
    float maxValue = 1.0f;
    float precision = 0.001f;
};

class FloatQuantizer {
public:
    static std::optional<FloatQuantizer> Create(float minValue, float maxValue, float precision);
    static std::optional<FloatQuantizer> Create(const FloatQuantizerSettings& settings) {
        return Create(settings.minValue, settings.maxValue, settings.precision);
    }

    float minValue() const { return minValue_; }
    float maxValue() const { return maxValue_; }
    float precision() const { return precision_; }
    std::uint32_t steps() const { return steps_; }
    // Width of the field in bits, 1..32.
    int bits() const { return bits_; }

    // Clamps to the range (a debug line tells when it had to); 0..steps.
    std::uint32_t Quantize(float value) const;
    // Any q of the field's width reads back inside the range.
    float Dequantize(std::uint32_t q) const;

private:
    FloatQuantizer() = default;
    float minValue_ = 0.0f;
    float maxValue_ = 0.0f;
    float precision_ = 1.0f;
    float inverse_ = 1.0f;
    std::uint32_t steps_ = 0;
    int bits_ = 1;
};

}  // namespace dt
