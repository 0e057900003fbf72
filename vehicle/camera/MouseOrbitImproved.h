#pragma once
// MouseOrbitImproved: the showroom camera. It circles `target` at `distance`,
// turning by itself (autoRotate, `speed` degrees per second) until the player
// drags; a drag turns it by hand and the automatic turn resumes `delay`
// seconds later. Pitch stays within [yMinLimit, yMaxLimit].
//
// Runs each frame while it has a target and the rendering camera on its object.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Transform.h"
#include "platform/render/Camera.h"
#include "platform/ui/Selectable.h"

namespace drivetown {

class MouseOrbitImproved : public dt::Component {
public:
    bool useTouch = true;
    bool autoRotate = true;
    dt::Ref<dt::Transform> target;
    float distance = 1.5f;
    float speed = 175.0f;  // degrees per second of automatic turning
    float rotateSpeedX = 1.0f;
    float rotateSpeedY = 1.0f;
    float yStart = 0.0f;
    int yMinLimit = 10;
    int yMaxLimit = 80;
    dt::Vec3 offsetRotation{0.0f};
    float delay = 5.0f;  // seconds after a drag before turning by itself again

    float x = 0.0f, targetX = 0.0f;  // yaw, degrees
    float y = 0.0f, targetY = 0.0f;  // pitch, degrees
    bool isManualRotate = false;
    float startTime = 0.0f;
    float endTime = 0.0f;
    dt::Vec3 initialAngles{0.0f};
    dt::Ref<dt::Camera> selfCamera;

    bool UseTouch() const { return useTouch; }
    void SetUseTouch(bool use) { useTouch = use; }
    bool AutoRotate() const { return autoRotate; }
    void SetAutoRotate(bool rotate) { autoRotate = rotate; }

    void Reset();
    void SetAngle(float newX, float newY);
    void OnDrag(const dt::PointerEventData& event);
    void ManualRotate();

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
};

}  // namespace drivetown
