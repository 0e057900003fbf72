#pragma once
// CarBehaviour: on every car. Gathers the car's CarParts (inactive ones
// included) on creation, answers which part is open, and re-raises each part's
// finished opening or closing as onCarPartStateChanged.
//
// Each physics step it also works out whether the car should cut its shape out
// of the pedestrians' navigation mesh: only while it (nearly) stands, below
// kCarvingSpeed, and switches its navigation obstacles (NavMeshObstacle among
// the descendants, gathered on creation) to that. The decision is applied
// again after each enable; a car that keeps its speed changes no obstacle.
#include <vector>

#include "interaction/objects/CarPartType.h"
#include "platform/engine/Component.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/nav/NavMeshObstacle.h"
#include "platform/vehicle/VehicleController.h"
#include "vehicle/parts/CarPart.h"

namespace drivetown {

class CarBehaviour : public dt::Component {
public:
    // km/h below which a car carves.
    static constexpr float kCarvingSpeed = 10.0f;

    // Every CarPart among the descendants, inactive ones included; gathered on creation.
    std::vector<dt::Ref<CarPart>> parts;
    // Every navigation obstacle among the descendants, inactive ones included; gathered on creation.
    std::vector<dt::Ref<dt::NavMeshObstacle>> obstacles;
    // The vehicle controller on the car object, found on creation.
    dt::Ref<dt::VehicleController> controller;
    bool carvingStateInitialized = false;
    bool lastCarvingState = false;
    // (part, isOpened) each time one of the parts finishes opening or closing.
    dt::Notification<CarPart*, bool> onCarPartStateChanged;

    // The first part of that type, or nullptr.
    CarPart* Get(CarPartType type) const;
    bool IsCarPartOpened(CarPartType type) const;
    // Whether the car carves now (as last applied).
    bool carving() const { return carvingStateInitialized && lastCarvingState; }

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnFixedStep() override;

private:
    struct Subscription {
        dt::Ref<CarPart> part;
        dt::Notification<CarPart*, bool>::ListenerId id;
    };
    std::vector<Subscription> subscriptions_;
};

}  // namespace drivetown
