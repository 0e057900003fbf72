#pragma once
// FPSCanvas: the on-foot overlay. It forwards the joystick and the drag area
// to the walking player's input, and shows the enter-car button only while the
// player stands by a car whose driver's door (front left) is open and who is
// not already in it; the button asks the game controller to put the player in.
//
// It shows exactly while the player is not in the current car (PlayerCar;
// followed from creation to destruction, so also while hidden). Runs after
// all frame updates (the button); the references are found on creation when
// the scene did not set them.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Button.h"
#include "platform/ui/PointerArea.h"
#include "vehicle/onfoot/FPSInputController.h"
#include "vehicle/player/PlayerBehaviour.h"

namespace drivetown {

class FPSCanvas : public dt::Component {
public:
    dt::Ref<dt::Button> carEnterButton;
    dt::Ref<PlayerBehaviour> player;  // the scan next to the walking player's input

    FPSInputController* fpsInput() const { return fpsInput_.get(); }

    // Bound to the drag area and the joystick; passed on to the input when it exists.
    void OnDrag(const dt::PointerEventData& event);
    void OnMove(const dt::Vec3& direction);
    // Bound to carEnterButton.
    void OnEnterCarButtonPressed();

    // Whether the button is wanted now.
    bool EnterButtonWanted() const;

    void OnCreate() override;
    void OnDestroy() override;
    void OnLateFrame() override;

private:
    void OnPlayerCarChanged();

    dt::Ref<FPSInputController> fpsInput_;
    dt::Notification<>::ListenerId playerCarListener_ = 0;
};

}  // namespace drivetown
