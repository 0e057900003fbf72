#pragma once
// CityLifeCamera: the sensor of the city's life. It rides on the active camera
// (its controller re-parents it) and every half second collects the spawn
// points (trigger colliders on `mask`) in a sphere of `radius` whose centre
// lies half a radius ahead of it. A spawn point newly found raises `onEnter`
// (in scan order), one no longer found raises `onExit`.
//
// Its object carries a kinematic body, so the physics treats it as a moving
// trigger carrier. The scan's buffer starts at 32 and doubles whenever a scan
// fills it; the lists are kept, so a steady scan allocates nothing.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/physics/Collider.h"

namespace drivetown {

class CityLifeCamera final : public dt::Component {
public:
    static constexpr float UPDATE_TIME = 0.5f;

    float radius = 50.0f;
    unsigned mask = 0;
    dt::Notification<dt::Collider*> onEnter;
    dt::Notification<dt::Collider*> onExit;

    // Spawn points tracked now, in the order they were found.
    std::vector<dt::Ref<dt::Collider>> colliders;
    // Found by the last scan.
    std::vector<dt::Collider*> currentColliders;

    void OnCreate() override;
    void OnEnable() override;

    // One scan (what the routine runs every UPDATE_TIME seconds).
    void Scan();
    // Forgets a tracked spawn point, so the next scan finding it raises onEnter again.
    void Forget(const dt::Collider* collider);
    // The centre of the scanned sphere.
    dt::Vec3 ScanCenter() const;
    std::size_t bufferSize() const { return colliderBuffer_.size(); }

private:
    dt::Routine ScanRoutine();
    bool Tracked(const dt::Collider* collider) const;
    void Reserve();

    std::vector<dt::Collider*> colliderBuffer_ = std::vector<dt::Collider*>(32);
    std::vector<dt::Collider*> exited_;
};

}  // namespace drivetown
