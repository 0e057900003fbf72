#pragma once
// PoliceBlinker: a police car's light bar, lighting its flares one at a time
// in turn, each for `interval` seconds of game time, while it is enabled.
// Without flares given it takes every lens flare among its children.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/render/Light.h"

namespace drivetown {

class PoliceBlinker : public dt::Component {
public:
    float interval = 0.5f;
    std::vector<dt::Ref<dt::LensFlare>> blinkFlares;

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    dt::Routine Blink();
    void LightOnly(int index);

    dt::RoutineHandle routine_;
};

}  // namespace drivetown
