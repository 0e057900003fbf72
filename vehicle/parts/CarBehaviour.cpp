/*
 * Relays the open state of a car's parts and switches its navigation obstacles by speed. The lists
 * are gathered on creation, and enabling then walks the part list to subscribe, so a part added
 * later is not heard until OnCreate runs again.
 */
#include "vehicle/parts/CarBehaviour.h"

#include "platform/engine/GameObject.h"

namespace drivetown {

void CarBehaviour::OnCreate() {
    parts.clear();
    for (CarPart* part : gameObject()->GetComponentsInChildren<CarPart>(true)) parts.emplace_back(part);
    obstacles.clear();
    for (dt::NavMeshObstacle* obstacle : gameObject()->GetComponentsInChildren<dt::NavMeshObstacle>(true))
        obstacles.emplace_back(obstacle);
    controller = gameObject()->GetComponent<dt::VehicleController>();
}

// Clearing the flag makes the next physics step apply the carving state even when the decision is
// the same as before.
void CarBehaviour::OnEnable() {
    carvingStateInitialized = false;
    for (const dt::Ref<CarPart>& ref : parts) {
        CarPart* part = ref.get();
        if (part == nullptr) continue;
        const auto id = part->onOpenStateChanged.AddListener(
            [this](CarPart* changed, bool isOpened) { onCarPartStateChanged.Invoke(changed, isOpened); });
        subscriptions_.push_back({part, id});
    }
}

// The listeners capture this object, so each is removed by its stored id; parts already destroyed
// are skipped.
void CarBehaviour::OnDisable() {
    for (const Subscription& s : subscriptions_)
        if (CarPart* part = s.part.get()) part->onOpenStateChanged.RemoveListener(s.id);
    subscriptions_.clear();
}

CarPart* CarBehaviour::Get(CarPartType type) const {
    for (const dt::Ref<CarPart>& ref : parts)
        if (CarPart* part = ref.get(); part != nullptr && part->type == type) return part;
    return nullptr;
}

// A car without such a part reads as closed.
bool CarBehaviour::IsCarPartOpened(CarPartType type) const {
    const CarPart* part = Get(type);
    return part != nullptr && part->IsOpened();
}

// At 9.9 the car carves, at exactly 10 it does not, and without a controller it never does.
// Obstacles are touched only when the answer changes.
void CarBehaviour::OnFixedStep() {
    const dt::VehicleController* car = controller.get();
    const bool carving = car != nullptr && car->speed() < kCarvingSpeed;
    if (carvingStateInitialized && carving == lastCarvingState) return;
    carvingStateInitialized = true;
    lastCarvingState = carving;
    for (const dt::Ref<dt::NavMeshObstacle>& ref : obstacles)
        if (dt::NavMeshObstacle* obstacle = ref.get(); obstacle && obstacle->carving() != carving)
            obstacle->SetCarving(carving);
}

}  // namespace drivetown
