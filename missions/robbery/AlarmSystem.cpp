/*
 * Turns one on/off flag into a looping sound and a blinking material. Other code only sets IsOn;
 * the late-frame step switches the sound to match and advances the blink, and each renderer reads
 * the phase in its own frame step and repaints when it changed.
 */
#include "missions/robbery/AlarmSystem.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/render/MeshRenderer.h"
#include "tuning/MaterialPainter.h"

namespace drivetown {

namespace {
// Equal within a relative millionth, or both next to zero.
bool Approximately(float a, float b) {
    const float scale = std::max(std::abs(a), std::abs(b));
    // With a NaN on either side this comparison is false, so the initial NaN in lastEmissionValue
    // makes the first Refresh paint.
    return std::abs(b - a) < std::max(0.000001f * scale, 8.0f * std::numeric_limits<float>::denorm_min());
}
}  // namespace

void AlarmSystem::OnCreate() {
    audio = gameObject()->GetComponentInChildren<dt::AudioSource>(true);
    if (dt::AudioSource* source = audio.get()) {
        source->playOnCreation = true;
        source->loop = true;
        source->SetEnabled(IsOn);
    }
}

void AlarmSystem::OnLateFrame() {
    if (dt::AudioSource* source = audio.get(); source && source->enabled() != IsOn) source->SetEnabled(IsOn);
    if (!IsOn) return;
    timer += dt::Time::deltaTime();
    // The overshoot is dropped, so the period stretches to whole frames: with maxTime 0.2 and 0.15
    // s frames, emit flips at 0.30 s.
    if (timer > maxTime) {
        timer = 0.0f;
        emit = !emit;
    }
}

void AlarmRenderer::OnCreate() {
    dt::Transform* parent = transform()->parent();
    alarm = parent ? parent->gameObject()->GetComponentInParent<AlarmSystem>(true) : nullptr;
    // An alarm above this object wins; one on the same object is only the fallback.
    if (!alarm) alarm = gameObject()->GetComponent<AlarmSystem>();
    dt::MeshRenderer* mesh = renderer();
    if (mesh && materialIndex >= 0 && materialIndex < static_cast<int>(mesh->sharedMaterials().size()))
        alarmMaterial = mesh->material(materialIndex);
}

bool AlarmRenderer::Refresh() {
    const AlarmSystem* source = alarm.get();
    if (!source || !source->IsOn || !alarmMaterial) return false;
    const float value = source->EmissionValue();
    if (Approximately(value, lastEmissionValue)) return false;
    lastEmissionValue = value;
    MaterialPainter::ApplyColor(alarmMaterial, emissionGradient.Evaluate(value), false);
    return true;
}

void AlarmRenderer::OnFrame() {
    const dt::MeshRenderer* mesh = renderer();
    if (mesh && mesh->isVisible()) Refresh();
}

}  // namespace drivetown
