#pragma once
// Gas stations: a pump fills the tank of the player's current car while the
// car stands at it. Refuelling is free.
//
// PumpTrigger sits on the pump's trigger volume and tells `onCarInPlace`
// true once the player's current car, with the player in it, stands inside
// (slower than STOP_SPEED km/h) and false once it moves off or leaves; the
// scene binds it to GasStation::OnCarInPlace.
//
// GasStation, with the car in place: one frame later, then every
// REFUEL_UPDATE_TIME (0.3 s of game time), adds refuelSpeed x 0.3 to the car's
// tank (Gasoline::Refuel, which never fills past 1) until a fill makes it
// full; a tank then holding at least FULL_ENOUGH is announced on the bus
// (GlobalEvents::OnRefuelCarInGasStation), once per stop. A car that arrives
// full is announced at once; one that leaves first is not announced.
// `onRefuellingStateChanged` tells each arrival and departure.
//
// GasStationPaymentDialog is the station's panel (a GUIGroup on its object):
// shown while a car refuels, with its price text; refuelling costs nothing,
// so its button only raises `onClick`.
//
// Limits: the car and its tank come from PlayerCar when the car arrives; a
// refuelSpeed that is not a positive number is replaced by 1 (logged). Main
// thread only.
#include "platform/engine/Component.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/physics/Collider.h"
#include "platform/ui/Text.h"
#include "vehicle/fuel/Gasoline.h"

#include <vector>

namespace drivetown {

class GUIGroup;

class GasStation : public dt::Component {
public:
    static constexpr float REFUEL_UPDATE_TIME = 0.3f;
    static constexpr float FULL_ENOUGH = 0.98f;

    float refuelSpeed = 1.0f;  // tank fraction per second of refuelling
    dt::Notification<bool> onRefuellingStateChanged;
    dt::Ref<Gasoline> currentCarGasoline;  // the tank being filled, or none

    bool CarInPlace() const { return carInPlace_; }
    void OnCarInPlace(bool inPlace);

    void OnDisable() override;

private:
    dt::Routine Refuel();

    bool carInPlace_ = false;
    dt::RoutineHandle refuelling_;
};

class PumpTrigger : public dt::Component {
public:
    static constexpr float STOP_SPEED = 3.0f;  // km/h: slower counts as standing

    dt::Notification<bool> onCarInPlace;

    bool CarInPlace() const { return inPlace_; }

    void OnCreate() override;
    void OnDisable() override;
    void OnTriggerEnter(dt::Collider& other) override;
    void OnTriggerExit(dt::Collider& other) override;
    void OnFrame() override;

private:
    bool PlayersCarInside() const;
    void Report(bool inPlace);

    std::vector<dt::Ref<dt::Collider>> inside_;  // colliders now in the volume
    bool inPlace_ = false;
};

class GasStationPaymentDialog : public dt::Component {
public:
    dt::Ref<dt::Text> priceText;
    dt::Notification<> onClick;

    void SetVisible(bool visible);
    void OnButtonClick() { onClick.Invoke(); }
    // Refuelling is not paid: nothing to attach to.
    void Attach(GasStation*) {}
};

}  // namespace drivetown
