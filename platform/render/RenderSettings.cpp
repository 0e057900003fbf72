/*
 * Holds two program-wide records, the look of the world and the quality choice, each created on
 * first use. Sky colours are worked out from the sun's height by smooth ramps between night, dusk
 * and day, and reach the settings only when ApplySky copies them. Quality figures come from a
 * fixed table by the current level, except the level-of-detail bias, which is stored apart so it
 * can be overridden.
 */
#include "platform/render/RenderSettings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "platform/engine/Log.h"

namespace dt {

RenderSettings& RenderSettings::Current() {
    static RenderSettings settings;
    return settings;
}

void RenderSettings::Reset() {
    // Assigns in place, so references from Current() stay valid and see the defaults.
    Current() = RenderSettings();
}

namespace {

Vec4 Mix(const Vec4& a, const Vec4& b, float t) {
    return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

// 0 below `from`, 1 above `to`, smooth between.
float Ramp(float x, float from, float to) {
    // `from` must be below `to`. For x = 0.15 between 0.05 and 0.45, t is 0.25 and the result
    // about 0.156.
    const float t = std::clamp((x - from) / (to - from), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

}  // namespace

SkyPalette SkyForSunHeight(float sunHeight) {
    // A height that is not finite counts as 1, full day; clamping alone would let NaN through into
    // every colour.
    const float h = std::isfinite(sunHeight) ? std::clamp(sunHeight, -1.0f, 1.0f) : 1.0f;
    // Night, twilight (sun just below to just above the horizon) and day.
    const Vec4 nightTop(0.02f, 0.03f, 0.08f, 1.0f), nightHorizon(0.05f, 0.07f, 0.14f, 1.0f);
    const Vec4 duskTop(0.22f, 0.28f, 0.52f, 1.0f), duskHorizon(0.95f, 0.55f, 0.32f, 1.0f);
    const Vec4 dayTop(0.25f, 0.45f, 0.85f, 1.0f), dayHorizon(0.75f, 0.82f, 0.9f, 1.0f);
    // Twilight is complete at 0.02 and day begins at 0.05, so at a height of 0.03 the sky has the
    // pure dusk colours.
    const float day = Ramp(h, 0.05f, 0.45f);
    const float twilight = Ramp(h, -0.2f, 0.02f);
    SkyPalette p;
    p.top = Mix(Mix(nightTop, duskTop, twilight), dayTop, day);
    p.horizon = Mix(Mix(nightHorizon, duskHorizon, twilight), dayHorizon, day);
    p.ground = Mix(Vec4(0.03f, 0.03f, 0.04f, 1.0f), Vec4(0.35f, 0.33f, 0.3f, 1.0f), Ramp(h, -0.1f, 0.3f));
    p.fog = p.horizon;
    p.ambient = Mix(Mix(Vec4(0.12f, 0.14f, 0.25f, 1.0f), Vec4(0.5f, 0.42f, 0.45f, 1.0f), twilight),
                    Vec4(0.55f, 0.6f, 0.68f, 1.0f), day);
    p.ambientIntensity = 0.35f + 0.65f * Ramp(h, -0.15f, 0.3f);
    p.sunColor = Mix(Vec4(1.0f, 0.45f, 0.2f, 1.0f), Vec4(1.0f, 0.97f, 0.9f, 1.0f), Ramp(h, 0.0f, 0.4f));
    // The sun gives no light at -0.04 or lower and reaches its full 1.1 at 0.15.
    p.sunIntensity = 1.1f * Ramp(h, -0.04f, 0.15f);
    return p;
}

// The palette's sun colour and intensity are not copied, since the settings have no field for
// them; the caller applies them to a light. Fog density is left as it was.
void ApplySky(const SkyPalette& palette, RenderSettings& settings) {
    settings.skyTopColor = palette.top;
    settings.skyHorizonColor = palette.horizon;
    settings.skyGroundColor = palette.ground;
    settings.fogColor = palette.fog;
    settings.fogSkyBlend = 1.0f;
    settings.ambientColor = palette.ambient;
    settings.ambientIntensity = palette.ambientIntensity;
}

namespace {

constexpr std::array<QualityLevel, 3> kLevels{{
    {"Low", 2, 0.6f, 0, 0},
    {"Medium", 4, 1.0f, 512, 2},
    {"High", 8, 1.5f, 1024, 4},
}};
constexpr int kDefaultLevel = 2;

struct QualityState {
    int level = kDefaultLevel;
    // Starts equal to the default level's bias, so the two agree until SetLodBias is called.
    float lodBias = kLevels[kDefaultLevel].lodBias;
};

QualityState& Quality() {
    static QualityState state;
    return state;
}

}  // namespace

int QualitySettings::levelCount() {
    return static_cast<int>(kLevels.size());
}

const QualityLevel& QualitySettings::level(int index) {
    return kLevels[static_cast<std::size_t>(std::clamp(index, 0, levelCount() - 1))];
}

int QualitySettings::GetQualityLevel() {
    return Quality().level;
}

void QualitySettings::SetQualityLevel(int index) {
    if (index < 0 || index >= levelCount()) {
        const int clamped = std::clamp(index, 0, levelCount() - 1);
        Log::Warning("Quality level " + std::to_string(index) + " does not exist; using " +
                     std::to_string(clamped) + " (" + level(clamped).name + ")");
        index = clamped;
    }
    Quality().level = index;
    // Choosing a level drops any earlier bias override, even when the level is the one already
    // set.
    Quality().lodBias = level(index).lodBias;
}

float QualitySettings::lodBias() {
    return Quality().lodBias;
}

void QualitySettings::SetLodBias(float bias) {
    // The finite test is needed for NaN, which would pass the comparison with 0. A refused value
    // leaves the former bias in place.
    if (!std::isfinite(bias) || bias <= 0.0f) {
        Log::Warning("Level-of-detail bias " + std::to_string(bias) + " refused; it must be above 0");
        return;
    }
    Quality().lodBias = bias;
}

int QualitySettings::pixelLightCount() {
    return level(Quality().level).pixelLightCount;
}

int QualitySettings::shadowMapSize() {
    return level(Quality().level).shadowMapSize;
}

int QualitySettings::msaaSamples() {
    return level(Quality().level).msaaSamples;
}

void QualitySettings::Reset() {
    Quality() = QualityState();
}

}  // namespace dt
