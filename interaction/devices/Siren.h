#pragma once
// Siren: the police siren of a car. Its sound is the source of the Horn among
// its children, which plays while the siren is active. Switched off whenever
// the component is enabled.
#include "interaction/devices/Horn.h"
#include "platform/audio/AudioClip.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace drivetown {

class Siren : public dt::Component {
public:
    // Seconds a siren lent by a pickup lasts.
    static constexpr float LIFE_TIME = 300.0f;

    // The siren sound that replaces the horn's clip while a lent siren lasts.
    dt::AudioClipPtr hornClip;
    // The Horn among the children, inactive ones included; found on creation.
    dt::Ref<Horn> horn;

    void SetActive(bool active);
    bool Active() const { return active_; }

    void OnCreate() override;
    void OnEnable() override;

private:
    bool active_ = false;
};

}  // namespace drivetown
