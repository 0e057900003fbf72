/*
 * Turns floats of a fixed range into small integers and back. Create checks the settings once and
 * stores the values derived from them, so Quantize and Dequantize work from those without checking
 * again. Quantize returns only the integer, so the reading side needs a quantizer made with equal
 * settings.
 */
#include "platform/bitpack/FloatQuantizer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "platform/engine/Log.h"

namespace dt {
namespace {

std::string Describe(float minValue, float maxValue, float precision) {
    return "[" + std::to_string(minValue) + "," + std::to_string(maxValue) + "] at " +
           std::to_string(precision);
}

}  // namespace

std::optional<FloatQuantizer> FloatQuantizer::Create(float minValue, float maxValue, float precision) {
    const auto refuse = [&](const char* why) {
        Log::Error(std::string("Float quantizer ") + Describe(minValue, maxValue, precision) +
                   " refused: " + why);
        return std::optional<FloatQuantizer>();
    };
    if (!std::isfinite(minValue) || !std::isfinite(maxValue) || !std::isfinite(precision))
        return refuse("values must be finite");
    if (!(precision > 0.0f)) return refuse("precision must be above 0");
    if (maxValue < minValue) return refuse("maximum below minimum");
    // A tiny precision can overflow this to infinity, which the check below turns away.
    const float inverse = 1.0f / precision;
    // With the default settings -1, 1 and 0.001 this is about 2000.5, so steps_ becomes 2000 and
    // bits_ 11.
    const float steps = (maxValue - minValue) * inverse + 0.5f;
    // 2^32 is exact in float; anything at or above it needs a 33rd bit.
    if (!std::isfinite(inverse) || !(steps < 4294967296.0f)) return refuse("range needs more than 32 bits");

    FloatQuantizer q;
    q.minValue_ = minValue;
    q.maxValue_ = maxValue;
    q.precision_ = precision;
    q.inverse_ = inverse;
    q.steps_ = static_cast<std::uint32_t>(steps);
    // The bit width of 0 is 0, so a range too narrow for one step still gets a field.
    q.bits_ = q.steps_ == 0 ? 1 : static_cast<int>(std::bit_width(q.steps_));
    return q;
}

std::uint32_t FloatQuantizer::Quantize(float value) const {
    if (std::isnan(value)) value = minValue_;  // a NaN must never reach the cast below
    if (value < minValue_ || value > maxValue_) {
        Log::Debug("Clamping value " + std::to_string(value) + " to [" + std::to_string(minValue_) + "," +
                   std::to_string(maxValue_) + "]");
        value = std::clamp(value, minValue_, maxValue_);
    }
    // Float rounding is monotonic, so q never passes the same expression at maxValue: steps.
    return static_cast<std::uint32_t>((value - minValue_) * inverse_ + 0.5f);
}

float FloatQuantizer::Dequantize(std::uint32_t q) const {
    // A field can hold more than steps_: with 2000 steps in 11 bits, q = 2047 computes 1.047 and
    // is clamped back to 1.
    return std::clamp(precision_ * static_cast<float>(q) + minValue_, minValue_, maxValue_);
}

}  // namespace dt
