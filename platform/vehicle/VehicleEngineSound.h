#pragma once
// VehicleEngineSound: the engine's voice. A looping AudioSource on the car
// whose pitch follows the engine's rpm and whose volume follows the gas pedal;
// silent while the engine is off. Both ease towards their targets each frame.
//
// Limits: one loop, no separate idle and load recordings. Whatever the car
// reports (a NaN input, an rpm outside the engine's range, a zero-length
// frame), the pitch stays within [minPitch, maxPitch] and is never NaN.
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/vehicle/VehicleController.h"

namespace dt {

class VehicleEngineSound : public Component {
public:
    // The loop; on creation a source is made on this object when none is set.
    AudioClipPtr engineClip;
    Ref<AudioSource> source;
    float minPitch = 0.7f;  // at idle
    float maxPitch = 2.0f;  // at the engine's maximum rpm
    float idleVolume = 0.35f;
    float fullVolume = 1.0f;  // at full gas
    float response = 8.0f;    // share of the gap closed per second (times the frame time)

    // The pitch and volume asked for now, before easing.
    float TargetPitch() const;
    float TargetVolume() const;

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;

private:
    Ref<VehicleController> car_;
};

}  // namespace dt
