/*
 * Runs the light bar as one routine, started on enable and stopped on disable. Both it and the
 * lifecycle methods switch flares through LightOnly, where an index that matches no flare, such as
 * -1, turns them all off.
 */
#include "missions/police/PoliceBlinker.h"

#include "platform/engine/GameObject.h"
#include "platform/render/Light.h"

namespace drivetown {

void PoliceBlinker::OnCreate() {
    if (blinkFlares.empty())
        for (dt::LensFlare* flare : gameObject()->GetComponentsInChildren<dt::LensFlare>(true))
            blinkFlares.emplace_back(flare);
    LightOnly(-1);
}

void PoliceBlinker::OnEnable() {
    LightOnly(-1);
    routine_ = StartRoutine(Blink());
}

void PoliceBlinker::OnDisable() {
    StopRoutine(routine_);
    LightOnly(-1);
}

void PoliceBlinker::LightOnly(int index) {
    for (std::size_t i = 0; i < blinkFlares.size(); ++i)
        if (dt::LensFlare* flare = blinkFlares[i].get()) flare->SetEnabled(static_cast<int>(i) == index);
}

dt::Routine PoliceBlinker::Blink() {
    co_await dt::NextFrame();
    if (blinkFlares.empty()) co_return;
    int index = 0;
    for (;;) {
        LightOnly(index);
        co_await dt::WaitSeconds(interval);
        // Three flares give 0, 1, 2, 0; the empty check before the loop keeps this modulo from
        // dividing by zero.
        index = (index + 1) % static_cast<int>(blinkFlares.size());
    }
}

}  // namespace drivetown
