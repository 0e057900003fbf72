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
    Current() = RenderSettings();
}

namespace {

constexpr std::array<QualityLevel, 3> kLevels{{
    {"Low", 2, 0.6f},
    {"Medium", 4, 1.0f},
    {"High", 8, 1.5f},
}};
constexpr int kDefaultLevel = 2;

struct QualityState {
    int level = kDefaultLevel;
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
    Quality().lodBias = level(index).lodBias;
}

float QualitySettings::lodBias() {
    return Quality().lodBias;
}

void QualitySettings::SetLodBias(float bias) {
    if (!std::isfinite(bias) || bias <= 0.0f) {
        Log::Warning("Level-of-detail bias " + std::to_string(bias) + " refused; it must be above 0");
        return;
    }
    Quality().lodBias = bias;
}

int QualitySettings::pixelLightCount() {
    return level(Quality().level).pixelLightCount;
}

void QualitySettings::Reset() {
    Quality() = QualityState();
}

}  // namespace dt
