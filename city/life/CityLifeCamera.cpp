/*
 * Tells listeners which colliders come into or leave a sphere in front of this object. Enabling it
 * starts ScanRoutine, which calls Scan at a fixed period. Scan asks the physics what is inside,
 * compares that with `colliders`, the list that lasts between scans, and raises the events from
 * the difference.
 */
#include "city/life/CityLifeCamera.h"

#include <algorithm>
#include <span>

#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace drivetown {

void CityLifeCamera::Reserve() {
    // No list holds more than a scan finds, so a scan within the buffer never grows them.
    colliders.reserve(colliderBuffer_.size());
    currentColliders.reserve(colliderBuffer_.size());
    exited_.reserve(colliderBuffer_.size());
}

void CityLifeCamera::OnCreate() {
    Reserve();
    dt::Rigidbody* body = gameObject()->GetComponent<dt::Rigidbody>();
    if (!body) body = gameObject()->AddComponent<dt::Rigidbody>();
    body->SetKinematic(true);
}

void CityLifeCamera::OnEnable() {
    StartRoutine(ScanRoutine());
}

dt::Routine CityLifeCamera::ScanRoutine() {
    // The first scan waits a period, so whoever made the sensor has listened and placed it.
    for (;;) {
        co_await dt::WaitSeconds(UPDATE_TIME);
        Scan();
    }
}

dt::Vec3 CityLifeCamera::ScanCenter() const {
    // With a radius of 50 the centre lies 25 m ahead, so the sphere reaches 75 m forward but 25 m
    // back.
    return transform()->position() + transform()->forward() * (radius * 0.5f);
}

bool CityLifeCamera::Tracked(const dt::Collider* collider) const {
    return std::any_of(colliders.begin(), colliders.end(),
                       [collider](const dt::Ref<dt::Collider>& c) { return c.get() == collider; });
}

void CityLifeCamera::Forget(const dt::Collider* collider) {
    std::erase_if(colliders, [collider](const dt::Ref<dt::Collider>& c) { return c.get() == collider; });
}

void CityLifeCamera::Scan() {
    const dt::Vec3 center = ScanCenter();
    int found = 0;
    for (;;) {
        bool full = false;
        found = dt::Physics::OverlapSphere(center, radius, std::span<dt::Collider*>(colliderBuffer_), mask,
                                           &full, dt::TriggerQuery::Collide);
        if (!full) break;
        colliderBuffer_.resize(colliderBuffer_.size() * 2);
        Reserve();
    }
    currentColliders.assign(colliderBuffer_.begin(), colliderBuffer_.begin() + found);

    // Points gone from the sphere (or destroyed) first, then the new ones.
    exited_.clear();
    std::erase_if(colliders, [this](const dt::Ref<dt::Collider>& ref) {
        dt::Collider* c = ref.get();
        if (c && std::find(currentColliders.begin(), currentColliders.end(), c) != currentColliders.end())
            return false;
        // A destroyed collider leaves the list without an onExit, as there is nothing left to hand
        // to the listeners.
        if (c) exited_.push_back(c);
        return true;
    });
    // Raised after the erase, so a listener that calls Forget does not change the list while it is
    // being compacted.
    for (dt::Collider* c : exited_) onExit.Invoke(c);
    for (dt::Collider* c : currentColliders) {
        if (Tracked(c)) continue;
        // Listed before the event, so a listener that calls Forget takes the point out again and
        // the next scan reports it anew.
        colliders.emplace_back(c);
        onEnter.Invoke(c);
    }
}

}  // namespace drivetown
