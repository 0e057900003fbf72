#pragma once
// GlobalEventsBehaviour: a stateless scene component whose operations raise bus
// events, so that buttons and scene triggers (which can only call operations
// of a scene component) can send requests and notifications. Its operations
// are bound in scene data; nothing in the code calls them.
#include "core/events/GlobalEvents.h"
#include "platform/engine/Component.h"

namespace drivetown {

class GlobalEventsBehaviour : public dt::Component {
public:
    void OnPlayerEnterCar(EnterExitCar* car) { GlobalEvents::OnPlayerInCarStateChanged(true, car); }
    void OnPlayerExitCar(EnterExitCar* car) { GlobalEvents::OnPlayerInCarStateChanged(false, car); }
    void OnCarHorn(dt::VehicleController* car) { GlobalEvents::OnCarHorn(car); }
    void SetInteractiveUIVisible(bool value) { GlobalEvents::SetInteractiveUIVisible(value); }
    void OnRestartPressed() { GlobalEvents::OnRestartPressed(); }
    // `scene` is a build index.
    void SwitchScene(int scene) { GlobalEvents::OnIntentToSwitchScene(scene); }
};

}  // namespace drivetown
