#pragma once
// WheelCamera: the wheel-view mount, a descendant of the car placed low beside
// a wheel. The car camera attaches itself to it with a zero local pose and
// follows it as the car moves; the mount needs nothing more than its pose.
#include "platform/engine/Component.h"

namespace dt {

class WheelCamera : public Component {};

}  // namespace dt
