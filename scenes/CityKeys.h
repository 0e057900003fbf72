#pragma once
// CityKeys: the city's desktop keys and controller buttons that have an
// on-screen control (menu/ControlsTable.cpp lists them all). Each presses
// what a tap would: getting in presses "Get in" when it shows, else, while
// the driver's door is closed, the touch control on it when it shows;
// getting out presses "Get out"; the horn holds the horn; the siren switches
// the overlay's siren toggle; the radio presses the car radio's touch control,
// or touches the radio when its control is out of sight. The controller's
// Start button pauses and resumes (Escape does through the back buttons).
//
// Limits: the first connected controller only; nothing while the game is
// paused but Start.
#include "core/behaviours/GamePause.h"
#include "interaction/hud/CarCanvas.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "vehicle/player/FPSCanvas.h"

namespace drivetown {

class CityKeys : public dt::Component {
public:
    dt::Ref<FPSCanvas> onFoot;
    dt::Ref<CarCanvas> inCar;
    dt::Ref<GamePause> pause;

    void OnFrame() override;
    void OnDisable() override;

private:
    void EnterOrOpenDoor();
    void SetHorn(bool on);

    bool hornHeld_ = false;
};

}  // namespace drivetown
