#pragma once
// Gradient: a colour that varies over t in [0, 1], given by colour keys (RGB)
// and alpha keys, each at a time. Evaluate(t) blends linearly between the two
// keys around t (Blend) or takes the first key at or after t (Fixed); before
// the first key and after the last, that key's value holds. Colour and alpha
// are evaluated apart. With no colour keys the colour is white, with no alpha
// keys the alpha is 1.
//
// Limits: keys with equal times keep their given order; t outside [0, 1] is
// clamped and NaN counts as 0.
#include <vector>

#include "platform/engine/Math.h"

namespace dt {

struct GradientColorKey {
    Vec3 color{1.0f, 1.0f, 1.0f};
    float time = 0.0f;
};

struct GradientAlphaKey {
    float alpha = 1.0f;
    float time = 0.0f;
};

class Gradient {
public:
    enum class Mode { Blend, Fixed };

    Gradient() = default;
    Gradient(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys,
             Mode mode = Mode::Blend);
    // From `from` at 0 to `to` at 1, alpha included.
    static Gradient Between(const Vec4& from, const Vec4& to);

    // Sorts the keys by time; key times are clamped to [0, 1].
    void SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys);
    const std::vector<GradientColorKey>& colorKeys() const { return colorKeys_; }
    const std::vector<GradientAlphaKey>& alphaKeys() const { return alphaKeys_; }

    Mode mode = Mode::Blend;

    // RGBA at t.
    Vec4 Evaluate(float t) const;

private:
    std::vector<GradientColorKey> colorKeys_;
    std::vector<GradientAlphaKey> alphaKeys_;
};

}  // namespace dt
