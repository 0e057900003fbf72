/*
 * Mirrors the current car's indicator state on a toggle: enabling subscribes to the car, each
 * change goes through Show, and disabling unsubscribes.
 */
#include "scenes/HazardToggle.h"

#include "core/controller/GameController.h"
#include "platform/engine/GameObject.h"

namespace drivetown {

void HazardToggle::OnEnable() {
    if (!toggle) toggle = gameObject()->GetComponent<dt::Toggle>();
    const GameController* game = dt::GameObject::FindFirst<GameController>(true);
    dt::VehicleController* car = game ? game->CurrentCar().controller.get() : nullptr;
    if (!car) return;
    car_ = car;
    const dt::Ref<HazardToggle> self(this);
    listener_ = car->onIndicatorChanged.AddListener([self](dt::IndicatorState state) {
        if (HazardToggle* h = self.get()) h->Show(state);
    });
    // The listener hears only later changes, so the present state is read once here.
    Show(car->indicator());
}

void HazardToggle::OnDisable() {
    if (dt::VehicleController* car = car_.get()) car->onIndicatorChanged.RemoveListener(listener_);
    car_.Reset();
    listener_ = 0;
}

void HazardToggle::Show(dt::IndicatorState state) {
    // Any indicator state other than All shows the toggle off.
    if (dt::Toggle* t = toggle.get()) t->SetIsOnWithoutNotify(state == dt::IndicatorState::All);
}

}  // namespace drivetown
