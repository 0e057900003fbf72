/*
 * Finds what is near the player with overlap spheres and keeps two results: the list of shown
 * thumbs and the nearby car. Each round of the routine runs Scan, which queries thumbs and then
 * cars into separate reusable buffers. ScanThumbs compares the hits with the thumbs already shown,
 * so it calls Show and Hide only for arrivals and departures, whereas ScanCars starts over each
 * time.
 */
#include "vehicle/player/PlayerBehaviour.h"

#include <algorithm>
#include <span>

#include "platform/physics/Physics.h"

namespace drivetown {

void PlayerBehaviour::OnEnable() {
    StartRoutine(ScanLoop());
}

void PlayerBehaviour::OnDisable() {
    for (ShownThumb& shown : interactiveThumbs)
        if (InteractiveThumb* thumb = shown.thumb.get()) thumb->Hide();
    // With the list empty, the first scan after the next enabling shows the thumbs in range again.
    interactiveThumbs.clear();
}

dt::Routine PlayerBehaviour::ScanLoop() {
    for (;;) {
        Scan();
        co_await dt::WaitSeconds(UPDATE_TIME);
    }
}

int PlayerBehaviour::Query(float queryRadius, dt::LayerMask mask, dt::TriggerQuery triggers,
                           std::vector<dt::Collider*>& buffer) {
    const dt::Vec3 centre = transform()->position();
    // A full buffer may have cut off hits, so it doubles and the query runs again, e.g. 32, 64,
    // 128. The larger size stays for later scans. The buffer must not start empty, since doubling
    // 0 gives 0.
    for (;;) {
        bool full = false;
        const int found = dt::Physics::OverlapSphere(centre, queryRadius, std::span<dt::Collider*>(buffer),
                                                     mask, &full, triggers);
        if (!full) return found;
        buffer.assign(buffer.size() * 2, nullptr);
    }
}

void PlayerBehaviour::Scan() {
    // Thumbs are trigger spheres; cars are solid bodies.
    const int thumbs = Query(radius, interactiveLayer, dt::TriggerQuery::Collide, interactiveColliderBuffer_);
    ScanThumbs(thumbs);
    // Raw pointers are dropped here, as a collider may be destroyed before the next scan.
    std::fill(interactiveColliderBuffer_.begin(), interactiveColliderBuffer_.end(), nullptr);
    const int cars = Query(radius * 0.5f, carLayer, dt::TriggerQuery::Ignore, carColliderBuffer_);
    ScanCars(cars);
    std::fill(carColliderBuffer_.begin(), carColliderBuffer_.end(), nullptr);
}

// With A and B shown and B and C found, A is hidden, B is left alone and C is shown.
void PlayerBehaviour::ScanThumbs(int found) {
    const std::span<dt::Collider*> colliders(interactiveColliderBuffer_.data(),
                                             static_cast<std::size_t>(found));
    interactiveColliders.assign(colliders.begin(), colliders.end());
    const auto wasFound = [&](const dt::Collider* collider) {
        // A destroyed collider reads as null and counts as gone, so its entry leaves the list.
        return collider && std::find(colliders.begin(), colliders.end(), collider) != colliders.end();
    };
    // Collect first, then hide: Hide may reach back into the canvas. The list
    // is the member's, taken for this call and handed back with its capacity.
    std::vector<dt::Ref<InteractiveThumb>> leaving = std::move(leavingThumbs_);
    std::erase_if(interactiveThumbs, [&](const ShownThumb& shown) {
        if (wasFound(shown.collider.get())) return false;
        leaving.push_back(shown.thumb);
        return true;
    });
    for (const dt::Ref<InteractiveThumb>& thumb : leaving)
        if (thumb) thumb->Hide();
    leaving.clear();
    leavingThumbs_ = std::move(leaving);
    for (dt::Collider* collider : colliders) {
        const bool known = std::any_of(interactiveThumbs.begin(), interactiveThumbs.end(),
                                       [&](const ShownThumb& shown) { return shown.collider == collider; });
        if (known) continue;
        auto* thumb = collider->gameObject()->GetComponent<InteractiveThumb>();
        if (!thumb) continue;
        thumb->Show();
        interactiveThumbs.push_back({collider, thumb});
    }
}

void PlayerBehaviour::ScanCars(int found) {
    // Cleared first, so a scan that finds no car leaves both empty.
    carNear_.Reset();
    carBehaviourNear_.Reset();
    for (int i = 0; i < found; ++i) {
        auto* car = carColliderBuffer_[static_cast<std::size_t>(i)]
                        ->gameObject()
                        ->GetComponentInParent<EnterExitCar>();
        if (!car) continue;
        carNear_ = car;
        carBehaviourNear_ = car->gameObject()->GetComponent<CarBehaviour>();
    }
}

}  // namespace drivetown
