/*
 * Static getters and setters over the time values kept in the one EngineCore, so Time holds no
 * state of its own. The setters check their argument before it reaches the core. Clock is
 * separate: it asks a replaceable source for the wall time and falls back to the system clock.
 */
#include "platform/engine/Time.h"

#include <cmath>
#include <string>

#include "platform/engine/EngineCore.h"
#include "platform/engine/Log.h"

namespace dt {

float Time::deltaTime() {
    const EngineCore& c = EngineCore::Get();
    return c.inFixedStep ? c.fixedDeltaTime : c.deltaTime;
}
float Time::unscaledDeltaTime() {
    return EngineCore::Get().unscaledDeltaTime;
}
float Time::fixedDeltaTime() {
    return EngineCore::Get().fixedDeltaTime;
}

void Time::SetFixedDeltaTime(float seconds) {
    // Written as a negated comparison because NaN fails every comparison and is refused this way
    // too; infinity needs the second test.
    if (!(seconds > 0.0001f) || !std::isfinite(seconds)) {
        Log::Warning("Physics step length " + std::to_string(seconds) +
                     " s refused: it must be above 0.0001 s");
        return;
    }
    EngineCore::Get().fixedDeltaTime = seconds;
}

float Time::timeScale() {
    return EngineCore::Get().timeScale;
}

void Time::SetTimeScale(float scale) {
    float value = scale;
    // NaN goes first: it would slip through both range tests below. A scale of 250 becomes 100,
    // and -1 becomes 0.
    if (std::isnan(value))
        value = 1.0f;
    else if (value < 0.0f)
        value = 0.0f;
    else if (value > kMaxTimeScale)
        value = kMaxTimeScale;
    if (!(value == scale))  // NaN compares unequal, so it is reported too
        Log::Warning("Time scale " + std::to_string(scale) + " out of range; using " + std::to_string(value));
    EngineCore::Get().timeScale = value;
}

double Time::time() {
    return EngineCore::Get().time;
}
double Time::unscaledTime() {
    return EngineCore::Get().unscaledTime;
}
double Time::timeSinceSceneLoad() {
    return EngineCore::Get().timeSinceSceneLoad;
}
std::int64_t Time::frameCount() {
    return EngineCore::Get().frameCount;
}
bool Time::inFixedStep() {
    return EngineCore::Get().inFixedStep;
}

namespace {
Clock::Source& CurrentSource() {
    static Clock::Source source;
    return source;
}
}  // namespace

std::chrono::system_clock::time_point Clock::UtcNow() {
    // An empty std::function tests false, which is how SetSource({}) brings the system clock back.
    if (const auto& source = CurrentSource()) return source();
    return std::chrono::system_clock::now();
}

void Clock::SetSource(Source source) {
    CurrentSource() = std::move(source);
}

}  // namespace dt
