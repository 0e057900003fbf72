#include "vehicle/onfoot/FPSInputController.h"

#include <algorithm>
#include <cmath>

#include "core/player/PlayerCar.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/input/Input.h"
#include "ui/settings/GameSettings.h"

namespace drivetown {

namespace {

bool Held(dt::Key a, dt::Key b) {
    return dt::Input::IsKeyHeld(a) || dt::Input::IsKeyHeld(b);
}

// The first connected game controller's slot, or -1.
int ControllerSlot() {
    for (int slot = 0; slot < dt::Input::kMaxControllers; ++slot)
        if (dt::Input::isControllerConnected(slot)) return slot;
    return -1;
}

// A stick's two axes with the dead zone taken out (past it the stick reads
// from 0 again), no longer than 1.
dt::Vec2 Stick(int slot, dt::ControllerAxis x, dt::ControllerAxis y, float deadZone) {
    dt::Vec2 v(dt::Input::controllerAxis(slot, x), dt::Input::controllerAxis(slot, y));
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) return dt::Vec2(0.0f);
    const float zone = std::isfinite(deadZone) ? std::clamp(deadZone, 0.0f, 0.9f) : 0.0f;
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    if (length <= zone) return dt::Vec2(0.0f);
    const float scaled = std::min((length - zone) / (1.0f - zone), 1.0f);
    return v * (scaled / length);
}

// W/A/S/D or the arrows, or else the game controller's left stick, as a stick
// direction (x right, y forward).
dt::Vec3 KeyDirection(float deadZone) {
    dt::Vec3 direction(0.0f);
    if (Held(dt::Key::W, dt::Key::Up)) direction.y += 1.0f;
    if (Held(dt::Key::S, dt::Key::Down)) direction.y -= 1.0f;
    if (Held(dt::Key::D, dt::Key::Right)) direction.x += 1.0f;
    if (Held(dt::Key::A, dt::Key::Left)) direction.x -= 1.0f;
    if (direction != dt::Vec3(0.0f)) return direction;
    if (const int slot = ControllerSlot(); slot >= 0) {
        // The stick's y grows downwards; forward is up.
        const dt::Vec2 stick = Stick(slot, dt::ControllerAxis::LeftX, dt::ControllerAxis::LeftY, deadZone);
        direction = dt::Vec3(stick.x, -stick.y, 0.0f);
    }
    return direction;
}

}  // namespace

void FPSInputController::OnCreate() {
    if (!FPSmotor) FPSmotor = gameObject()->GetComponent<dt::FirstPersonCharacter>();
    // The drag is scaled here by TouchSensMult; the character adds only the player's look speed.
    if (dt::FirstPersonCharacter* motor = FPSmotor.get()) motor->aimSensitivity = 1.0f;
    if (!joistick) joistick = dt::GameObject::FindFirst<VirtualJoistick>(true);
    playerCarListener_ = PlayerCar::Follow<&FPSInputController::OnPlayerCarChanged>(this);
}

void FPSInputController::OnDestroy() {
    PlayerCar::Unfollow(playerCarListener_);
}

// The walking player shows exactly while they are not in the current car.
void FPSInputController::OnPlayerCarChanged() {
    gameObject()->SetActive(!PlayerCar::InCar());
}

void FPSInputController::OnEnable() {
    if (VirtualJoistick* stick = joistick.get()) stick->SetEnabled(true);
    settingsListener_ = GameSettings::onSettingsClosed().AddListener([this] { ReadInversion(); });
    ReadInversion();
}

void FPSInputController::OnDisable() {
    Walk(dt::Vec3(0.0f));
    moveDirection = dt::Vec3(0.0f);
    timer = 0.0f;
    if (dt::FirstPersonCharacter* motor = FPSmotor.get()) motor->sprintMultiplier = 1.0f;
    if (VirtualJoistick* stick = joistick.get()) stick->SetEnabled(false);
    GameSettings::onSettingsClosed().RemoveListener(settingsListener_);
}

void FPSInputController::ReadInversion() {
    const GameSettings* settings = GameSettings::Instance();
    Inverted = settings && settings->InverseControl();
}

void FPSInputController::OnMove(dt::Vec3 direction) {
    moved_ = true;
    if (!std::isfinite(direction.x) || !std::isfinite(direction.y) || !std::isfinite(direction.z))
        direction = dt::Vec3(0.0f);
    const VirtualJoistick* stick = joistick.get();
    const bool stickIdle = !stick || !stick->Pressed;
    if (stickIdle && direction == dt::Vec3(0.0f)) direction = KeyDirection(stickDeadZone);

    // The stick sends (x, y, 0) with y forward.
    const dt::Vec3 move =
        direction.z == 0.0f && direction.y != 0.0f ? dt::Vec3(direction.x, 0.0f, direction.y) : direction;
    moveDirection = move;
    Walk(move);

    const float forward = move.z;
    if (move.x > -0.5f && move.x < 0.5f && forward > 0.5f)
        timer += dt::Time::deltaTime();
    else
        timer = 0.0f;
    if (timer > timeToAutosprint) {
        if (dt::FirstPersonCharacter* motor = FPSmotor.get()) motor->sprintMultiplier = kAutosprintMultiplier;
    }
}

void FPSInputController::OnLateFrame() {
    LookByController();
    const bool moved = moved_;
    moved_ = false;
    if (moved) return;
    // Nothing forwarded the stick this frame (no overlay): the keys still walk,
    // and letting them go stops the walk they started (a move set by other
    // code stays until replaced).
    const dt::Vec3 keys = KeyDirection(stickDeadZone);
    if (keys != dt::Vec3(0.0f)) {
        OnMove(keys);
        moved_ = false;
        keysWalking_ = true;
    } else if (keysWalking_) {
        keysWalking_ = false;
        OnMove(keys);
        moved_ = false;
    }
}

void FPSInputController::Walk(dt::Vec3 direction) {
    dt::FirstPersonCharacter* motor = FPSmotor.get();
    if (!motor) return;
    dt::FirstPersonInput input = motor->input();
    input.move = dt::Vec2(direction.x, direction.z);
    motor->SetInput(input);
}

void FPSInputController::LookByController() {
    const int slot = ControllerSlot();
    dt::FirstPersonCharacter* motor = FPSmotor.get();
    if (slot < 0 || !motor) return;
    const dt::Vec2 stick = Stick(slot, dt::ControllerAxis::RightX, dt::ControllerAxis::RightY, stickDeadZone);
    if (stick == dt::Vec2(0.0f)) return;
    // As a drag at stickLookSpeed pixels a second would: right turns right, up looks up.
    const float sign = Inverted ? -1.0f : 1.0f;
    const float scale = stickLookSpeed * dt::Time::deltaTime() * TouchSensMult * sign;
    dt::FirstPersonInput input = motor->input();
    input.aimDelta += dt::Vec2(stick.x, stick.y) * scale;
    motor->SetInput(input);
}

void FPSInputController::OnDrag(const dt::PointerEventData& event) {
    dt::FirstPersonCharacter* motor = FPSmotor.get();
    if (!motor || !std::isfinite(event.delta.x) || !std::isfinite(event.delta.y)) return;
    const float sign = Inverted ? -1.0f : 1.0f;
    // Screen y grows upwards, the character's aim y looks down.
    dt::FirstPersonInput input = motor->input();
    input.aimDelta += dt::Vec2(event.delta.x, -event.delta.y) * (TouchSensMult * sign);
    motor->SetInput(input);
}

}  // namespace drivetown
