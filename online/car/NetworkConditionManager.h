#pragma once
// NetworkConditionManager: what a replica car shows and sounds like, as its
// owner tells it. Discrete changes arrive as remote calls through the car's
// view, each with one bool:
//   "RightBlinker" / "LeftBlinker" / "EmergencyLights"  Indicators right (1),
//                     left (2), all (3) when on, else off (0)
//   "Lights"          HeadLight
//   "Brake"           BrakeLight and BrakeSound
//   "HornSounds"      HornSound
// BackLight follows the replica's motion (NetworkCarController). The engine
// speed travels in the observed stream: the owner writes its rpm and its gas
// as two floats after the body buffer.
//
// On a replica the record drives the car's lamps (their target comes from
// here instead of the disabled vehicle controller: head, brake, reverse,
// indicators by the lamp's side, blinking in the first half of each second of
// scene time), the horn, the brake squeal and the engine sound.
//
// Mended: a call changes the car only when its sender owns the car's view
// (and never on the owner's own copy); received rpm and gas are clamped to
// the engine's range and 0..1 (non-finite ones dropped); the owner re-sends
// its lights and indicators when a player enters the room, so a late joiner
// sees them, and sends "Brake" when braking starts or stops.
//
// Limits: main thread only.
#include <cstdint>

#include "interaction/devices/Horn.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Ref.h"
#include "platform/net/NetworkBehaviour.h"
#include "platform/net/NetworkView.h"
#include "platform/vehicle/VehicleController.h"

namespace drivetown {

class CarLightBase;

class NetworkConditionManager : public dt::NetworkBehaviour, public dt::NetworkObserved {
public:
    dt::IndicatorState Indicators = dt::IndicatorState::Off;
    bool HeadLight = false;
    bool BackLight = false;
    bool BrakeLight = false;
    bool BrakeSound = false;
    bool HornSound = false;
    bool RunningLight = false;

    // The brake-light threshold of the owner's car.
    static constexpr float BRAKE_THRESHOLD = 0.1f;

    // The brake squeal's source (optional); the horn is found below the car.
    dt::Ref<dt::AudioSource> brakeSource;

    // Received engine state of the owner's car.
    float remoteRpm = 0.0f;
    float remoteGas = 0.0f;

    // --- remote-call receivers
    void Lights(bool enabled, const dt::NetMessageInfo& info);
    void LeftBlinker(bool enabled, const dt::NetMessageInfo& info);
    void RightBlinker(bool enabled, const dt::NetMessageInfo& info);
    void EmergencyLights(bool enabled, const dt::NetMessageInfo& info);
    void Brake(bool enabled, const dt::NetMessageInfo& info);
    void HornSounds(bool enabled, const dt::NetMessageInfo& info);
    // True when the call came from the owner of this car's view to a replica.
    bool CheckOwner(const dt::NetMessageInfo& info) const;
    // Sends "Brake" to the others while in a room.
    void SendBrakeLight(bool enabled);
    // The owner's current lights and indicators to the others.
    void SendCurrentState();

    // The target of a replica's lamp by the record.
    float LightTarget(const CarLightBase& light) const;
    // Calls refused because the sender did not own the car.
    int refusedCalls() const { return refused_; }

    void OnCreate() override;
    void OnFrame() override;
    void OnPlayerEntered(const dt::NetPlayer& player) override;
    void OnSerializeView(dt::NetStream& stream, const dt::NetMessageInfo& info) override;

    // Hands the car's lamps to the record (replica) or back to the controller.
    void DriveLamps(bool fromRecord);

private:
    bool Replica() const;
    bool Accept(const char* call, const dt::NetMessageInfo& info);

    dt::Ref<dt::NetworkView> view_;
    dt::Ref<dt::VehicleController> car_;
    dt::Ref<Horn> horn_;
    bool hornPlaying_ = false;
    bool brakePlaying_ = false;
    bool toldBrake_ = false;
    int refused_ = 0;
};

}  // namespace drivetown
