#include "vehicle/camera/CarCameraHolder.h"

#include "platform/engine/GameObject.h"

namespace drivetown {

CarCamera* CarCameraHolder::SceneCamera() {
    const CarCameraHolder* holder = dt::GameObject::FindFirst<CarCameraHolder>(true);
    if (!holder) return nullptr;
    // A holder whose object never became active has not looked for the camera yet.
    return holder->Camera ? holder->Camera.get() : dt::GameObject::FindFirst<CarCamera>(true);
}

void CarCameraHolder::OnCreate() {
    if (!Camera) Camera = dt::GameObject::FindFirst<CarCamera>(true);
}

}  // namespace drivetown
