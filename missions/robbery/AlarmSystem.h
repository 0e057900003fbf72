#pragma once
// AlarmSystem: a siren and flashing lamps. While IsOn, its looping sound (the
// audio source among its children) plays and `emit` flips every maxTime
// seconds; EmissionValue is 1 in the lit phase. AlarmRenderer paints one
// material slot of its mesh renderer with emissionGradient at that value,
// only while the renderer is seen and the alarm is on, and only when the
// value changed.
#include <cmath>
#include <limits>
#include <memory>

#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/render/Material.h"
#include "platform/ui/Gradient.h"
#include "tuning/TuningMarkers.h"

namespace drivetown {

class AlarmSystem : public dt::Component {
public:
    bool IsOn = false;
    float maxTime = 0.2f;
    dt::Ref<dt::AudioSource> audio;
    float timer = 0.0f;
    bool emit = false;

    float EmissionValue() const { return emit ? 1.0f : 0.0f; }

    void OnCreate() override;
    void OnLateFrame() override;
};

class AlarmRenderer : public RendererHolder {
public:
    dt::Gradient emissionGradient;
    dt::Ref<AlarmSystem> alarm;
    std::shared_ptr<dt::Material> alarmMaterial;
    float lastEmissionValue = std::numeric_limits<float>::quiet_NaN();

    // Paints when the alarm is on and its value changed; true when it painted.
    // Each frame calls it while the renderer is seen.
    bool Refresh();

    void OnCreate() override;
    void OnFrame() override;
};

}  // namespace drivetown
