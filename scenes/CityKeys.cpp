/*
 * Turns keys and controller buttons into presses of the overlays' own buttons. OnFrame works in a
 * fixed order: the pause first, then getting in or out, then the horn, then the siren and radio,
 * which need a car. The horn's last state is kept between frames, so the overlay hears only of
 * changes.
 */
#include "scenes/CityKeys.h"

#include "core/player/PlayerCar.h"
#include "interaction/devices/MusicPlayer.h"
#include "interaction/objects/InteractiveObject.h"
#include "interaction/touch/InteractiveThumb.h"
#include "platform/engine/GameObject.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Toggle.h"
#include "vehicle/parts/CarBehaviour.h"
#include "vehicle/parts/CarPart.h"

namespace drivetown {

namespace {

bool Pressed(dt::Key key, dt::ControllerButton button) {
    return dt::Input::WasKeyPressed(key) || dt::Input::WasControllerButtonPressed(0, button);
}

bool Held(dt::Key key, dt::ControllerButton button) {
    return dt::Input::IsKeyHeld(key) || dt::Input::IsControllerButtonHeld(0, button);
}

// Presses a shown, usable button as a tap on it would; false when it cannot be pressed.
bool Press(dt::Button* button) {
    if (!button || !button->gameObject()->activeInHierarchy() || !button->interactable) return false;
    button->Press();
    return true;
}

// The shown touch control on the current car that works `object`, or none.
dt::Button* ThumbOf(const InteractiveObject* object) {
    dt::GameObject* car = PlayerCar::Car();
    if (!car || !object) return nullptr;
    for (InteractiveThumb* thumb : car->GetComponentsInChildren<InteractiveThumb>()) {
        dt::GameObject* element = thumb->thumbObject.get();
        // A matching control whose element holds no button does not end the search; the loop goes
        // on to the next one.
        if (thumb->attachedObject.get() == object && thumb->IsVisible() && element &&
            element->activeInHierarchy())
            if (auto* button = element->GetComponentInChildren<dt::Button>()) return button;
    }
    return nullptr;
}

}  // namespace

void CityKeys::OnFrame() {
    // Both Start branches return, so one press cannot resume and pause again within the same
    // frame.
    if (GamePause::Paused()) {
        if (dt::Input::WasControllerButtonPressed(0, dt::ControllerButton::Start))
            if (GamePause* p = pause.get()) p->SetPause(false);
        return;
    }
    if (dt::Input::WasControllerButtonPressed(0, dt::ControllerButton::Start)) {
        if (GamePause* p = pause.get()) p->SetPause(true);
        return;
    }
    // Read once, before the F key acts: getting in or out below does not change what the rest of
    // this frame does.
    const bool inCarNow = PlayerCar::InCar();
    if (Pressed(dt::Key::F, dt::ControllerButton::West)) {
        if (inCarNow) {
            if (CarCanvas* canvas = inCar.get()) Press(canvas->carExitButton.get());
        } else {
            EnterOrOpenDoor();
        }
    }
    // Stands before the early return so that being out of the car releases the horn.
    SetHorn(inCarNow && Held(dt::Key::H, dt::ControllerButton::LeftStick));
    if (!inCarNow) return;
    if (Pressed(dt::Key::G, dt::ControllerButton::RightStick)) {
        CarCanvas* canvas = inCar.get();
        dt::Toggle* siren = canvas ? canvas->sirenToggle.get() : nullptr;
        // A toggle is not a Button, so the checks Press makes are repeated here.
        if (siren && siren->gameObject()->activeInHierarchy() && siren->interactable)
            siren->SetIsOn(!siren->isOn());
    }
    if (Pressed(dt::Key::R, dt::ControllerButton::Back)) {
        dt::GameObject* car = PlayerCar::Car();
        MusicPlayer* radio = car ? car->GetComponentInChildren<MusicPlayer>() : nullptr;
        // Press returns false for a null button, so a radio with no shown control is touched
        // directly, and never both ways at once.
        if (radio && !Press(ThumbOf(radio))) radio->Interact();
    }
}

void CityKeys::OnDisable() {
    // The release otherwise comes from OnFrame, so a horn still held is let go here.
    SetHorn(false);
}

void CityKeys::EnterOrOpenDoor() {
    FPSCanvas* canvas = onFoot.get();
    if (canvas && Press(canvas->carEnterButton.get())) return;
    dt::GameObject* car = PlayerCar::Car();
    CarBehaviour* parts = car ? car->GetComponent<CarBehaviour>() : nullptr;
    CarPart* door = parts ? parts->Get(CarPartType::DOOR_FL) : nullptr;
    // An open door waits for "Get in"; pressing its control again would close it.
    if (door && !door->IsOpened()) Press(ThumbOf(door->interactive.get()));
}

void CityKeys::SetHorn(bool on) {
    if (on == hornHeld_) return;
    hornHeld_ = on;
    if (CarCanvas* canvas = inCar.get()) canvas->OnHornEnabled(on);
}

}  // namespace drivetown
