#pragma once
// CarCameraHolder: a scene component that keeps the scene's car camera, so
// cars can find it even while the camera's object is inactive (it is active
// only while the player drives). `Camera` is found on creation, inactive
// objects included, when the scene did not set it.
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "vehicle/camera/CarCamera.h"

namespace drivetown {

class CarCameraHolder : public dt::Component {
public:
    dt::Ref<CarCamera> Camera;

    // The car camera of the first holder in the loaded scenes (inactive holders
    // included), or null.
    static CarCamera* SceneCamera();

    void OnCreate() override;
};

}  // namespace drivetown
