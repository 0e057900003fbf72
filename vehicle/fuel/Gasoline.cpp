/*
 * Keeps one car's fuel level between its stored value and the running engine. OnEnable loads the
 * level under a key built from carId, OnLateFrame burns it and stops or starts the engine, and
 * Refuel and OnDisable write it back. Loads and saves pass through Mend, so carId must be set
 * before the component is enabled.
 */
#include "vehicle/fuel/Gasoline.h"

#include <algorithm>
#include <cmath>

#include "core/prefs/HashedKey.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/prefs/PrefsStore.h"

namespace drivetown {

namespace {

std::string Key(const std::string& carId) {
    return HashedKey(carId + "_gasoline");
}

// A level inside 0..1; `fallback` for one that is not a number.
float Mend(float level, float fallback) {
    // Infinity takes the fallback too, not the nearest bound; a fallback that is itself not finite
    // gives a full tank.
    if (!std::isfinite(level)) return std::clamp(std::isfinite(fallback) ? fallback : 1.0f, 0.0f, 1.0f);
    return std::clamp(level, 0.0f, 1.0f);
}

}  // namespace

float Gasoline::LoadLevel(const std::string& carId, float defaultValue) {
    const float stored = dt::Prefs::GetFloat(Key(carId), defaultValue);
    const float level = Mend(stored, defaultValue);
    // Written as a negated equality so that NaN, which equals nothing, also counts as changed. The
    // stored value stays as it was until the next Save.
    if (!(level == stored))
        dt::Log::Warning("Gasoline: the stored fuel level of \"" + carId + "\" was out of range; using " +
                         std::to_string(level));
    return level;
}

void Gasoline::Refuel(float value) {
    if (!std::isfinite(value)) {
        dt::Log::Warning("Gasoline: a refuel by a value that is not a number was ignored");
        return;
    }
    // At 0.7, refuelling by 1 gives 1.7, which is cut to 1; a negative value drains, down to 0.
    gasoline = Mend(gasoline + value, defaultValue);
    Save();
}

void Gasoline::OnCreate() {
    if (!car) car = gameObject()->GetComponent<dt::VehicleController>();
    if (!enterExit) enterExit = gameObject()->GetComponent<EnterExitCar>();
    const dt::VehicleController* controller = car.get();
    engineRunning = controller && controller->engineRunning() && controller->canControl;
}

void Gasoline::OnEnable() {
    gasoline = LoadLevel(carId, defaultValue);
}

void Gasoline::OnDisable() {
    Save();
}

void Gasoline::OnLateFrame() {
    // Whoever raised the level past full (or wrote a non-number), driven or not.
    if (!(gasoline >= 0.0f && gasoline <= 1.0f)) gasoline = Mend(gasoline, defaultValue);
    dt::VehicleController* controller = car.get();
    if (!controller || !controller->canControl) return;
    if (controller->engineRunning()) {
        gasoline = std::clamp(gasoline - dt::Time::deltaTime() * useSpeed, 0.0f, 1.0f);
        const double now = dt::Time::unscaledTime();
        if (now >= nextUiUpdateTime) {
            nextUiUpdateTime = now + UI_UPDATE_INTERVAL;
            onGasolineUpdate.Invoke(gasoline);
        }
    }
    if (gasoline < GASOLINE_TRESHOLD) {
        if (controller->engineRunning()) controller->StopEngine();
        // Cleared even when the engine was already off, so the branch below starts it once there
        // is fuel. While this stays true, an engine found stopped was stopped elsewhere and is
        // left alone.
        engineRunning = false;
    } else if (!controller->engineRunning() && !engineRunning) {
        engineRunning = true;
        controller->StartEngine();
    }
}

void Gasoline::Save() {
    gasoline = Mend(gasoline, defaultValue);
    dt::Prefs::SetFloat(Key(carId), gasoline);
}

}  // namespace drivetown
