/*
 * Gives a colour for a position from 0 to 1, using separate key lists for colour and alpha.
 * SetKeys clamps the key times and sorts both lists, the order Sample depends on; Evaluate clamps
 * the position, samples each list by mode and joins the results. An empty list yields white or
 * full opacity.
 */
#include "platform/ui/Gradient.h"

#include <algorithm>
#include <cmath>

namespace dt {

namespace {

float Clamp01(float t) {
    // std::clamp would return NaN unchanged, and NaN times would break the ordering that sorting
    // needs.
    if (std::isnan(t)) return 0.0f;
    return std::clamp(t, 0.0f, 1.0f);
}

// The value of sorted keys at t; `value` reads a key's value.
template <class Key, class Value, class Read>
Value Sample(const std::vector<Key>& keys, float t, Gradient::Mode mode, Value fallback, Read value) {
    if (keys.empty()) return fallback;
    if (t <= keys.front().time) return value(keys.front());
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const Key& next = keys[i];
        // Stops at the first key at or after t. With keys at 0.2 and 0.6, t = 0.3 gives f = 0.25
        // when blending, while Fixed takes the value of the key at 0.6.
        if (t > next.time) continue;
        if (mode == Gradient::Mode::Fixed) return value(next);
        const Key& prev = keys[i - 1];
        const float span = next.time - prev.time;
        const float f = span > 0.0f ? (t - prev.time) / span : 1.0f;
        return value(prev) + (value(next) - value(prev)) * f;
    }
    return value(keys.back());
}

}  // namespace

Gradient::Gradient(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys, Mode m)
    : mode(m) {
    SetKeys(std::move(colorKeys), std::move(alphaKeys));
}

Gradient Gradient::Between(const Vec4& from, const Vec4& to) {
    return Gradient({{Vec3(from), 0.0f}, {Vec3(to), 1.0f}}, {{from.a, 0.0f}, {to.a, 1.0f}});
}

void Gradient::SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys) {
    for (auto& k : colorKeys) k.time = Clamp01(k.time);
    for (auto& k : alphaKeys) k.time = Clamp01(k.time);
    // Stable sorting keeps keys of equal time in the order given. Two keys at 0.5 thus make a hard
    // step: the first counts up to 0.5, the second from just after it.
    std::stable_sort(colorKeys.begin(), colorKeys.end(),
                     [](const auto& a, const auto& b) { return a.time < b.time; });
    std::stable_sort(alphaKeys.begin(), alphaKeys.end(),
                     [](const auto& a, const auto& b) { return a.time < b.time; });
    colorKeys_ = std::move(colorKeys);
    alphaKeys_ = std::move(alphaKeys);
}

Vec4 Gradient::Evaluate(float t) const {
    t = Clamp01(t);
    const Vec3 rgb =
        Sample(colorKeys_, t, mode, Vec3(1.0f), [](const GradientColorKey& k) { return k.color; });
    const float a = Sample(alphaKeys_, t, mode, 1.0f, [](const GradientAlphaKey& k) { return k.alpha; });
    return Vec4(rgb, a);
}

}  // namespace dt
