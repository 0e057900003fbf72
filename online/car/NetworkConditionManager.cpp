/*
 * Carries a car's lights, horn, brake squeal and engine state from its owner to the replicas. On
 * the owner's side OnFrame reports brake changes, SendCurrentState repeats lights and indicators,
 * and OnSerializeView writes rpm and gas. On a replica the remote calls pass through Accept and
 * merely store values in the record fields. OnFrame turns the horn and brake fields into sound,
 * and the lamps read the rest through LightTarget once DriveLamps has hooked them up. OnCreate has
 * to run first, since it fills the references and registers the calls.
 */
#include "online/car/NetworkConditionManager.h"

#include <algorithm>
#include <cmath>

#include "interaction/devices/CarLights.h"
#include "interaction/devices/Horn.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"

namespace drivetown {
namespace {

// Keeps no state, so lamps asked at the same scene time agree. At 12.3 s the remainder 0.3 gives
// 1, at 12.7 s the remainder 0.7 gives 0.
float Blink() {
    return std::fmod(dt::Time::timeSinceSceneLoad(), 1.0) <= 0.5 ? 1.0f : 0.0f;
}

}  // namespace

void NetworkConditionManager::OnCreate() {
    view_ = gameObject()->GetComponent<dt::NetworkView>();
    car_ = gameObject()->GetComponent<dt::VehicleController>();
    horn_ = gameObject()->GetComponentInChildren<Horn>(true);
    dt::NetworkView* v = view_.get();
    if (!v) return;
    if (v->client()) SetNetClient(*v->client());
    // The check keeps this component from being listed twice when the view already observes it.
    if (!v->IsObserved(this)) v->AddObserved(this);
    // Adapts a member function to a one-bool call. The names registered below must match the
    // strings used by SendBrakeLight and SendCurrentState, because the name alone links sender and
    // receiver.
    const auto bind = [this, v](const char* name,
                                void (NetworkConditionManager::*call)(bool, const dt::NetMessageInfo&)) {
        v->AddRpc<bool>(name, this,
                        [this, call](bool on, const dt::NetMessageInfo& info) { (this->*call)(on, info); });
    };
    bind("Lights", &NetworkConditionManager::Lights);
    bind("LeftBlinker", &NetworkConditionManager::LeftBlinker);
    bind("RightBlinker", &NetworkConditionManager::RightBlinker);
    bind("EmergencyLights", &NetworkConditionManager::EmergencyLights);
    bind("Brake", &NetworkConditionManager::Brake);
    bind("HornSounds", &NetworkConditionManager::HornSounds);
}

// Without a connected client the car is no replica, whatever isMine() says, so offline play never
// takes the replica branch of OnFrame.
bool NetworkConditionManager::Replica() const {
    const dt::NetworkView* v = view_.get();
    return v && v->client() && v->client()->connected() && !v->isMine();
}

// With a car owned by actor 3, a call from 3 passes on the other clients and one from 2 fails.
// Actor 0 is refused before the comparison, so a message without a sender cannot match a view
// whose owner is also 0.
bool NetworkConditionManager::CheckOwner(const dt::NetMessageInfo& info) const {
    const dt::NetworkView* v = view_.get();
    if (!v || v->isMine()) return false;
    // The call must have come through this car's own view, from its owner.
    return (info.view == nullptr || info.view == v) && info.senderActor != 0 &&
           info.senderActor == v->ownerActor();
}

// Each receiver asks this before touching the record; on false it must leave the fields alone, as
// the refusal is already counted and logged here.
bool NetworkConditionManager::Accept(const char* call, const dt::NetMessageInfo& info) {
    if (CheckOwner(info)) return true;
    ++refused_;
    const dt::NetworkView* v = view_.get();
    dt::Log::Warning(std::string("NetworkConditionManager: \"") + call + "\" from actor " +
                     std::to_string(info.senderActor) + " ignored: car " +
                     (v ? std::to_string(v->viewId()) : "?") + " belongs to actor " +
                     (v ? std::to_string(v->ownerActor()) : "?"));
    return false;
}

void NetworkConditionManager::Lights(bool enabled, const dt::NetMessageInfo& info) {
    if (Accept("Lights", info)) HeadLight = enabled;
}
// The three indicator receivers write the same field, so the last accepted call wins: a false from
// any of them clears Indicators, even if another one had set it.
void NetworkConditionManager::RightBlinker(bool enabled, const dt::NetMessageInfo& info) {
    if (Accept("RightBlinker", info))
        Indicators = enabled ? dt::IndicatorState::Right : dt::IndicatorState::Off;
}
void NetworkConditionManager::LeftBlinker(bool enabled, const dt::NetMessageInfo& info) {
    if (Accept("LeftBlinker", info))
        Indicators = enabled ? dt::IndicatorState::Left : dt::IndicatorState::Off;
}
void NetworkConditionManager::EmergencyLights(bool enabled, const dt::NetMessageInfo& info) {
    if (Accept("EmergencyLights", info))
        Indicators = enabled ? dt::IndicatorState::All : dt::IndicatorState::Off;
}
// One call sets two fields with different readers: LightTarget uses BrakeLight, while OnFrame
// compares BrakeSound with what the squeal was last told.
void NetworkConditionManager::Brake(bool enabled, const dt::NetMessageInfo& info) {
    if (!Accept("Brake", info)) return;
    BrakeLight = enabled;
    BrakeSound = enabled;
}
void NetworkConditionManager::HornSounds(bool enabled, const dt::NetMessageInfo& info) {
    if (Accept("HornSounds", info)) HornSound = enabled;
}

// Ownership is not tested here; OnFrame calls it for the own car, and a receiver refuses a sender
// who is not the owner.
void NetworkConditionManager::SendBrakeLight(bool enabled) {
    dt::NetworkView* v = view_.get();
    if (!v || !v->client() || !v->client()->inRoom()) return;
    v->Rpc("Brake", dt::net::RpcTarget::Others, enabled);
}

void NetworkConditionManager::SendCurrentState() {
    dt::NetworkView* v = view_.get();
    const dt::VehicleController* car = car_.get();
    if (!v || !car || !v->isMine() || !v->client() || !v->client()->inRoom()) return;
    // Replicas know a single headlight state, so low and high beam are merged into one bool.
    v->Rpc("Lights", dt::net::RpcTarget::Others, car->lowBeam || car->highBeam);
    switch (car->indicator()) {
        case dt::IndicatorState::Right:
            v->Rpc("RightBlinker", dt::net::RpcTarget::Others, true);
            break;
        case dt::IndicatorState::Left:
            v->Rpc("LeftBlinker", dt::net::RpcTarget::Others, true);
            break;
        case dt::IndicatorState::All:
            v->Rpc("EmergencyLights", dt::net::RpcTarget::Others, true);
            break;
        // Off needs just one call, because all three indicator receivers reset the shared
        // Indicators field.
        case dt::IndicatorState::Off:
            v->Rpc("EmergencyLights", dt::net::RpcTarget::Others, false);
            break;
    }
}

// The isMine() test inside SendCurrentState leaves the sending to the owner's copy. Players
// already in the room receive the same values again, which sets their fields to what they hold.
void NetworkConditionManager::OnPlayerEntered(const dt::NetPlayer&) {
    SendCurrentState();
}

// Gives a lamp's brightness from 0 to 1 out of the record fields. It is called through the hook
// that DriveLamps installs.
float NetworkConditionManager::LightTarget(const CarLightBase& light) const {
    switch (light.lightType) {
        case CarLightType::HeadLight:
            return HeadLight ? 1.0f : 0.0f;
        case CarLightType::BrakeLight:
            return BrakeLight ? 1.0f : 0.0f;
        case CarLightType::ReverseLight:
            return BackLight ? 1.0f : 0.0f;
        case CarLightType::RunningLight:
            return RunningLight ? 0.95f : 0.0f;
        case CarLightType::Indicator: {
            // Negative x counts as left and positive as right. A lamp at -0.6 stays dark for Right
            // and blinks for Left; one at exactly 0 blinks for both.
            const float x = light.SideOffset();
            switch (Indicators) {
                case dt::IndicatorState::Off:
                    return 0.0f;
                case dt::IndicatorState::Right:
                    return x < 0.0f ? 0.0f : Blink();
                case dt::IndicatorState::Left:
                    return x > 0.0f ? 0.0f : Blink();
                case dt::IndicatorState::All:
                    return Blink();
            }
        }
    }
    // Reached when the lamp type or the indicator state matches none of the cases above.
    return 0.0f;
}

// The hook captures a raw this, so the lamps must be handed back with false before this component
// is destroyed.
void NetworkConditionManager::DriveLamps(bool fromRecord) {
    for (CarLightBase* lamp : gameObject()->GetComponentsInChildren<CarLightBase>(true)) {
        if (fromRecord)
            lamp->targetSource = [this](const CarLightBase& light) { return LightTarget(light); };
        else
            lamp->targetSource = nullptr;
    }
}

void NetworkConditionManager::OnFrame() {
    if (Replica()) {
        // hornPlaying_ holds what the horn was last told, so Play and Stop run once per change and
        // not on every frame.
        if (Horn* horn = horn_.get(); horn && HornSound != hornPlaying_) {
            hornPlaying_ = HornSound;
            if (HornSound)
                horn->Play();
            else
                horn->Stop();
        }
        // Without a source brakePlaying_ stays unchanged, so a source assigned while BrakeSound is
        // on still gets its Play.
        if (dt::AudioSource* squeal = brakeSource.get(); squeal && BrakeSound != brakePlaying_) {
            brakePlaying_ = BrakeSound;
            if (BrakeSound)
                squeal->Play();
            else
                squeal->Stop();
        }
        return;
    }
    // The owner tells the room when its brake light changes.
    const dt::VehicleController* car = car_.get();
    const dt::NetworkView* v = view_.get();
    if (!car || !v || !v->isMine()) return;
    // Only crossing the threshold sends a call. Braking that goes 0, 0.05, 0.3, 0.6 sends one
    // true, at 0.3; falling back to 0 sends one false.
    const bool braking = car->braking() >= BRAKE_THRESHOLD;
    if (braking != toldBrake_) {
        toldBrake_ = braking;
        SendBrakeLight(braking);
    }
}

// Writer and reader must keep the same order: rpm, then gas.
void NetworkConditionManager::OnSerializeView(dt::NetStream& stream, const dt::NetMessageInfo&) {
    dt::VehicleController* car = car_.get();
    if (stream.isWriting()) {
        // Both floats are written even without a car, so the reader finds the same number of items
        // each time.
        stream.Send(car ? car->rpm() : 0.0f);
        stream.Send(car && car->canControl ? std::clamp(car->input().gas, 0.0f, 1.0f) : 0.0f);
        return;
    }
    float rpm = 0.0f;
    float gas = 0.0f;
    if (!stream.Receive(rpm) || !stream.Receive(gas)) {
        dt::Log::Warning("NetworkConditionManager: the stream does not hold the engine's rpm and gas");
        return;
    }
    // This has to come before the clamp, because std::clamp passes a NaN through unchanged.
    if (!std::isfinite(rpm) || !std::isfinite(gas)) {
        dt::Log::Warning("NetworkConditionManager: a non-finite engine state was dropped");
        return;
    }
    remoteGas = std::clamp(gas, 0.0f, 1.0f);
    if (car) {
        car->ShowRemoteRpm(rpm);
        // Read back from the car, so remoteRpm holds the value the car shows and not the raw
        // number received.
        remoteRpm = car->rpm();
        // The whole input is copied and just gas replaced, which leaves the other controls as they
        // were.
        dt::VehicleInput input = car->input();
        input.gas = remoteGas;
        car->SetInput(input);
        if (!car->engineRunning()) car->StartEngine();
    } else {
        // With no car there is no engine range to limit to, so only negative values are cut off.
        remoteRpm = std::max(rpm, 0.0f);
    }
}

}  // namespace drivetown
