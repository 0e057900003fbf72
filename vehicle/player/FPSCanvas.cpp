/*
 * Passes drag and stick input to the walking player and turns the player's car scan into an enter
 * button. OnCreate looks up both targets once; each late frame then reads the car the scan last
 * found and switches the button. A press reads the same scan again and sends the car to
 * GlobalEvents, while PlayerCar's notification hides or shows the whole overlay.
 */
#include "vehicle/player/FPSCanvas.h"

#include "core/events/GlobalEvents.h"
#include "core/player/PlayerCar.h"

namespace drivetown {

void FPSCanvas::OnCreate() {
    auto* input = dt::GameObject::FindFirst<FPSInputController>(true);
    fpsInput_ = input;
    // The scan beside the input comes first, because the car camera carries a PlayerBehaviour too
    // and a plain search could return that one.
    if (!player) {
        if (input) player = input->gameObject()->GetComponent<PlayerBehaviour>();
        if (!player) player = dt::GameObject::FindFirst<PlayerBehaviour>(true);
    }
    playerCarListener_ = PlayerCar::Follow<&FPSCanvas::OnPlayerCarChanged>(this);
}

void FPSCanvas::OnDestroy() {
    PlayerCar::Unfollow(playerCarListener_);
}

void FPSCanvas::OnPlayerCarChanged() {
    gameObject()->SetActive(!PlayerCar::InCar());
}

void FPSCanvas::OnDrag(const dt::PointerEventData& event) {
    if (FPSInputController* input = fpsInput()) input->OnDrag(event);
}

void FPSCanvas::OnMove(const dt::Vec3& direction) {
    if (FPSInputController* input = fpsInput()) input->OnMove(direction);
}

void FPSCanvas::OnEnterCarButtonPressed() {
    PlayerBehaviour* scan = player.get();
    EnterExitCar* car = scan ? scan->CarNear() : nullptr;
    if (car && !car->isPlayerIn) GlobalEvents::OnPlayerInCarStateChanged(true, car);
}

bool FPSCanvas::EnterButtonWanted() const {
    const PlayerBehaviour* scan = player.get();
    if (!scan) return false;
    const EnterExitCar* car = scan->CarNear();
    const CarBehaviour* behaviour = scan->CarBehaviourNear();
    return car && behaviour && !car->isPlayerIn && behaviour->IsCarPartOpened(CarPartType::DOOR_FL);
}

void FPSCanvas::OnLateFrame() {
    dt::Button* button = carEnterButton.get();
    if (!button) return;
    const bool wanted = EnterButtonWanted();
    // SetActive runs only on a change, not every frame.
    if (button->gameObject()->activeSelf() != wanted) button->gameObject()->SetActive(wanted);
}

}  // namespace drivetown
