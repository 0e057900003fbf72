#pragma once
// FPSInputController: turns the walking player's on-screen input into moves
// and aims of the dt::FirstPersonCharacter on the same object.
//
// OnMove(direction) takes the stick's (x, y, 0) (y forward) or a full (x, y, z)
// and walks with it; walking straight ahead for more than timeToAutosprint
// seconds raises the sprint multiplier to 1.4 until the controller is disabled.
// When the stick is idle the keys walk (W/A/S/D and the arrows), for desktop play,
// or else a game controller's left stick;
// if nothing called OnMove in a frame, the keys are read after the frame calls.
// A move given by other code stays until replaced.
//
// OnDrag(event) aims by the drag's screen delta times TouchSensMult (a drag
// to the right turns right, a drag up looks up), reversed when Inverted; the
// character multiplies in the player's shared look speed. On creation it sets
// the character's own aimSensitivity to 1, so those two alone scale the drag.
// Drags between two physics steps add up. A game controller's right stick
// looks as a drag of stickLookSpeed pixels a second would at full tilt; both
// sticks read from 0 again past stickDeadZone.
// Inverted follows GameSettings::InverseControl when enabled and whenever the
// settings panel closes (false without a panel).
//
// Disabling stops the character, drops the sprint and hides the stick.
#include "platform/character/FirstPersonCharacter.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Selectable.h"
#include "vehicle/onfoot/VirtualJoistick.h"

namespace drivetown {

class FPSInputController : public dt::Component {
public:
    static constexpr float kAutosprintMultiplier = 1.4f;

    dt::Ref<dt::FirstPersonCharacter> FPSmotor;  // on this object, found on creation
    float TouchSensMult = 0.05f;
    float timeToAutosprint = 1.0f;
    dt::Vec3 moveDirection{0.0f};
    float timer = 0.0f;
    dt::Ref<VirtualJoistick> joistick;  // found on creation when not set
    bool Inverted = false;
    float stickDeadZone = 0.15f;
    float stickLookSpeed = 1600.0f;  // drag pixels a second at full tilt

    void OnMove(dt::Vec3 direction);
    void OnDrag(const dt::PointerEventData& event);

    void OnCreate() override;
    void OnEnable() override;
    void OnLateFrame() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void OnPlayerCarChanged();
    void Walk(dt::Vec3 direction);
    void ReadInversion();
    void LookByController();

    dt::Notification<>::ListenerId settingsListener_ = 0;
    dt::Notification<>::ListenerId playerCarListener_ = 0;
    bool moved_ = false;        // OnMove was called since the last after-frame call
    bool keysWalking_ = false;  // the keys set the current move
};

}  // namespace drivetown
