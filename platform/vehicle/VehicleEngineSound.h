#pragma once
// VehicleEngineSound: the engine's voice, from up to three looping layers made
// at known engine speeds: idle, low and high. Each layer's pitch is the rpm
// over the rpm its loop was made at, so every layer sounds at the engine's own
// firing frequency; the layers cross-fade with equal power along the engine's
// rev range (idle at the bottom, low at `lowShare`, high at the limiter). The
// volume follows the load: quiet at idle, full at full gas. Silent while the
// engine is off. Pitch and volume ease towards their targets each frame.
//
// A car with only `idleClip` plays that one loop over the whole range.
// Whatever the car reports (a NaN input, an rpm outside the engine's range, a
// zero-length frame), pitches stay within [minPitch, maxPitch] and are never
// NaN.
#include <array>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/vehicle/VehicleController.h"

namespace dt {

class VehicleEngineSound : public Component {
public:
    enum Layer { Idle = 0, Low = 1, High = 2, LayerCount = 3 };

    // The loops and the engine speed each was made at; a source is made on
    // this object for every clip that is set (on creation or the first frame after).
    std::array<AudioClipPtr, LayerCount> clips;
    std::array<float, LayerCount> clipRpm = {1080.0f, 3000.0f, 6000.0f};
    std::array<Ref<AudioSource>, LayerCount> sources;
    float lowShare = 0.4f;  // where in the rev range the low layer is loudest
    float minPitch = 0.1f;  // bounds of any layer's pitch: the whole rev range of every layer
    float maxPitch = 8.0f;
    float idleVolume = 0.35f;
    float fullVolume = 1.0f;  // at full gas
    float response = 8.0f;    // share of the gap closed per second (times the frame time)

    // What each layer is asked for now, before easing: its pitch, and its
    // volume (the load's volume times its share of the cross-fade).
    float TargetPitch(Layer layer) const;
    float TargetVolume(Layer layer) const;
    // The load's volume: idle..full by the gas, 0 with the engine off.
    float TargetVolume() const;
    // Of the rev range, 0 at idle and 1 at the limiter.
    float RevShare() const;

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;

private:
    float LayerShare(Layer layer) const;
    void EnsureSource(Layer layer);

    Ref<VehicleController> car_;
};

}  // namespace dt
