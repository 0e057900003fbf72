/*
 * Turns keyboard, game controller and on-screen controls into a car's driving input. OnFixedStep
 * merges the held controls of all three into one VehicleInput and sends it, while OnFrame handles
 * one-shot presses, shows or hides the on-screen controls and turns the drawn wheel. Pointer
 * callbacks only set flags and the wheel's angles, which a later fixed step reads. driving() gates
 * what reaches the car, and wasDriving_ remembers that the car still holds input from here that
 * has to be cleared. SetCanvas builds the on-screen controls and can be called again to move or
 * remove them.
 */
#include "platform/vehicle/VehiclePlayerInput.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerArea.h"
#include "platform/ui/RectTransform.h"
#include "platform/vehicle/VehicleSettings.h"

namespace dt {

namespace {

constexpr float kRadPerDegree = 0.017453293f;

// `value` moved towards `target` by at most `step`.
float MoveTowards(float value, float target, float step) {
    // Returning the target itself on the last step stops the value swinging around it: from 0 to 1
    // by 0.4 gives 0.4, 0.8, 1.
    if (std::abs(target - value) <= step) return target;
    return value + (target > value ? step : -step);
}

// The first connected controller's slot, or -1.
int ControllerSlot() {
    for (int slot = 0; slot < Input::kMaxControllers; ++slot)
        if (Input::isControllerConnected(slot)) return slot;
    return -1;
}

bool Held(Key a, Key b) {
    return Input::IsKeyHeld(a) || Input::IsKeyHeld(b);
}

}  // namespace

void VehiclePlayerInput::OnCreate() {
    car_ = gameObject()->GetComponent<VehicleController>();
    if (!car_)
        Log::Warning("VehiclePlayerInput on '" + gameObject()->name() + "' finds no VehicleController");
}

bool VehiclePlayerInput::driving() const {
    const VehicleController* car = car_.get();
    return car && car->isActiveAndEnabled() && car->canControl && !car->AIController;
}

void VehiclePlayerInput::OnDisable() {
    UpdateScreenControls(false);
    // Clears the input only if this component was driving, so disabling it leaves an AI driver's
    // inputs alone.
    if (VehicleController* car = car_.get(); car && wasDriving_) car->SetInput({});
    wasDriving_ = false;
    keySteer_ = arrowSteer_ = wheelAngle_ = 0.0f;
}

void VehiclePlayerInput::OnDestroy() {
    RemoveScreenControls();
}

void VehiclePlayerInput::OnFixedStep() {
    VehicleController* car = car_.get();
    if (!car) return;
    if (!driving()) {
        // Once, so an AI driver that takes the car over keeps its own inputs.
        if (wasDriving_) car->SetInput({});
        wasDriving_ = false;
        keySteer_ = arrowSteer_ = 0.0f;
        return;
    }
    wasDriving_ = true;
    const float dt = Time::deltaTime();
    const VehicleSettings& settings = VehicleSettings::Instance();
    VehicleInput in;

    // Keyboard.
    float keyTarget = 0.0f;
    if (settings.keyboardPresent) {
        const VehicleKeys& keys = settings.keys;
        if (Held(keys.throttle, Key::Up)) in.gas = 1.0f;
        if (Held(keys.brake, Key::Down)) in.brake = 1.0f;
        if (Input::IsKeyHeld(keys.handbrake)) in.handbrake = 1.0f;
        // Opposite keys held together cancel to 0, and without a keyboard the target stays 0, so
        // the steering eases back to centre.
        keyTarget = (Held(keys.steerRight, Key::Right) ? 1.0f : 0.0f) -
                    (Held(keys.steerLeft, Key::Left) ? 1.0f : 0.0f);
    }
    keySteer_ = MoveTowards(keySteer_, keyTarget, keySteerSpeed * dt);
    float steer = keySteer_;

    // Game controller.
    if (const int slot = ControllerSlot(); slot >= 0) {
        // The larger value wins, so a resting trigger does not cancel a pressed key.
        in.gas = std::max(in.gas, Input::controllerAxis(slot, ControllerAxis::RightTrigger));
        in.brake = std::max(in.brake, Input::controllerAxis(slot, ControllerAxis::LeftTrigger));
        if (Input::IsControllerButtonHeld(slot, ControllerButton::South)) in.handbrake = 1.0f;
        // Past the dead zone the stick reads from 0 again, so steering starts gently.
        const float zone = std::isnan(stickDeadZone) ? 0.0f : std::clamp(stickDeadZone, 0.0f, 0.9f);
        const float stick = Input::controllerAxis(slot, ControllerAxis::LeftX);
        // With a zone of 0.2 a stick at 0.6 steers (0.6 - 0.2) / 0.8 = 0.5, and full stick still
        // reaches 1; the 0.9 cap on the zone keeps the divisor away from 0.
        if (std::abs(stick) > zone) steer += (stick - std::copysign(zone, stick)) / (1.0f - zone);
    }

    // On-screen controls.
    if (settings.controllerType == VehicleControllerType::Mobile && root_) {
        if (gasHeld_) in.gas = 1.0f;
        if (brakeHeld_) in.brake = 1.0f;
        if (handbrakeHeld_) in.handbrake = 1.0f;
        if (settings.useSteeringWheelForSteering) {
            // A released wheel springs back to centre at wheelReturnSpeed; a held one stays where
            // the pointer left it.
            if (!wheelHeld_) wheelAngle_ = MoveTowards(wheelAngle_, 0.0f, wheelReturnSpeed * dt);
            if (wheelMaxAngle > 0.0f) steer += std::clamp(wheelAngle_ / wheelMaxAngle, -1.0f, 1.0f);
        } else {
            const float target = (rightHeld_ ? 1.0f : 0.0f) - (leftHeld_ ? 1.0f : 0.0f);
            const float sensitivity = std::max(0.0f, settings.uiButtonSensitivity);
            // Sensitivity sets how fast the arrows swing the steering, not how far: above 0, a
            // held arrow still ends at full lock. At 0, arrowSteer_ stays where it is.
            arrowSteer_ = MoveTowards(arrowSteer_, target, kArrowSwingPerSecond * sensitivity * dt);
            steer += arrowSteer_;
        }
    }
    // The sources were added up, so opposite ones cancel and agreeing ones can pass 1 before this
    // limit.
    in.steer = std::clamp(steer, -1.0f, 1.0f);
    car->SetInput(in);
}

void VehiclePlayerInput::OnFrame() {
    VehicleController* car = car_.get();
    const bool drive = car && driving();
    UpdateScreenControls(drive &&
                         VehicleSettings::Instance().controllerType == VehicleControllerType::Mobile);
    if (drive) TakeSwitches(*car);
    // A positive wheelAngle_ is a right turn, but a positive rotation about +Z is anticlockwise,
    // hence the minus.
    if (Transform* wheel = wheel_ ? wheel_->transform() : nullptr)
        wheel->SetLocalRotation(glm::angleAxis(-wheelAngle_ * kRadPerDegree, Vec3(0.0f, 0.0f, 1.0f)));
}

// Works on presses, not held keys: a toggle that fired on each call while its key was down would
// flip back and forth.
void VehiclePlayerInput::TakeSwitches(VehicleController& car) {
    const VehicleSettings& settings = VehicleSettings::Instance();
    const VehicleKeys& keys = settings.keys;
    const bool keyboard = settings.keyboardPresent;
    const int slot = ControllerSlot();
    const auto pressed = [&](Key key, ControllerButton button) {
        return (keyboard && Input::WasKeyPressed(key)) ||
               (slot >= 0 && Input::WasControllerButtonPressed(slot, button));
    };
    if (pressed(keys.startStopEngine, ControllerButton::East)) {
        if (car.engineRunning())
            car.StopEngine();
        else
            car.StartEngine();
    }
    if (pressed(keys.lowBeam, ControllerButton::DpadUp)) car.lowBeam = !car.lowBeam;
    if (pressed(keys.highBeam, ControllerButton::North)) car.highBeam = !car.highBeam;
    const auto toggle = [&car](IndicatorState state) {
        // Pressing the active indicator's key again turns it off; another key switches straight
        // over, so the hazard key during a left signal gives All, not Off.
        car.SetIndicator(car.indicator() == state ? IndicatorState::Off : state);
    };
    if (pressed(keys.indicatorLeft, ControllerButton::DpadLeft)) toggle(IndicatorState::Left);
    if (pressed(keys.indicatorRight, ControllerButton::DpadRight)) toggle(IndicatorState::Right);
    if (pressed(keys.hazardLights, ControllerButton::DpadDown)) toggle(IndicatorState::All);
    // The shift keys act in Manual mode only; down from gear 1 asks for 0, neutral, and then for
    // -1, reverse.
    if (car.settings().gearbox.mode == TransmissionMode::Manual) {
        if (pressed(keys.gearUp, ControllerButton::RightShoulder)) car.SetGear(car.gear() + 1);
        if (pressed(keys.gearDown, ControllerButton::LeftShoulder)) car.SetGear(car.gear() - 1);
    }
}

// --- on-screen controls

void VehiclePlayerInput::SetCanvas(Canvas* canvas) {
    // The same canvas again leaves the controls as they are, unless root_ has gone, in which case
    // they are rebuilt.
    if (canvas && canvas_.get() == canvas && root_) return;
    RemoveScreenControls();
    canvas_ = canvas;
    if (!canvas) return;
    GameObject* root = CreateUiObject("Vehicle Controls", canvas->transform());
    auto* rect = root->GetComponent<RectTransform>();
    rect->SetAnchors(Vec2(0.0f), Vec2(1.0f));
    rect->SetSizeDelta(Vec2(0.0f));
    // Has to be set before the first MakeControl, which parents its control to root_.
    root_ = root;
    // Pedals bottom right, steering bottom left, in canvas units from the corner.
    gas_ = MakeControl("Gas Pedal", {1.0f, 0.0f}, {-90.0f, 130.0f}, {110.0f, 200.0f},
                       &VehiclePlayerInput::gasHeld_);
    brake_ = MakeControl("Brake Pedal", {1.0f, 0.0f}, {-230.0f, 100.0f}, {130.0f, 140.0f},
                         &VehiclePlayerInput::brakeHeld_);
    handbrake_ = MakeControl("Handbrake", {1.0f, 0.0f}, {-230.0f, 230.0f}, {100.0f, 80.0f},
                             &VehiclePlayerInput::handbrakeHeld_);
    left_ = MakeControl("Steer Left", {0.0f, 0.0f}, {90.0f, 100.0f}, {130.0f, 140.0f},
                        &VehiclePlayerInput::leftHeld_);
    right_ = MakeControl("Steer Right", {0.0f, 0.0f}, {240.0f, 100.0f}, {130.0f, 140.0f},
                         &VehiclePlayerInput::rightHeld_);
    // Shares the bottom left corner with the arrows; UpdateScreenControls shows one or the other.
    PointerArea* wheel = MakeControl("Steering Wheel", {0.0f, 0.0f}, {170.0f, 170.0f}, {260.0f, 260.0f},
                                     &VehiclePlayerInput::wheelHeld_);
    wheel_ = wheel;
    // The wheel turns with the pointer's angle about its centre.
    Ref<VehiclePlayerInput> self(this);
    // Records where the pointer took hold, so the wheel turns by the movement since then and does
    // not jump to the pointer.
    const auto grab = [self](const PointerEventData& e) {
        if (VehiclePlayerInput* input = self.get())
            input->wheelGrabAngle_ = input->WheelPointerAngle(e.position);
    };
    wheel->onPointerDown.AddListener(grab);
    wheel->onDrag.AddListener([self](const PointerEventData& e) {
        VehiclePlayerInput* input = self.get();
        // Hiding the controls clears wheelHeld_, so a drag that outlasts them no longer turns the
        // wheel.
        if (!input || !input->wheelHeld_) return;
        const float now = input->WheelPointerAngle(e.position);
        // Screen angles grow anticlockwise; a turn to the right is positive here.
        const float turned = std::remainder(input->wheelGrabAngle_ - now, 360.0f);
        input->wheelAngle_ =
            std::clamp(input->wheelAngle_ + turned, -input->wheelMaxAngle, input->wheelMaxAngle);
        // Moves on even while the wheel is at its limit, so turning back takes effect at once.
        input->wheelGrabAngle_ = now;
    });
    UpdateScreenControls(false);
}

// `held` points to the flag this control owns: pointer-down sets it and pointer-up clears it, so
// one function serves pedals, arrows and wheel alike.
PointerArea* VehiclePlayerInput::MakeControl(const char* name, const Vec2& anchor, const Vec2& position,
                                             const Vec2& size, bool VehiclePlayerInput::*held) {
    GameObject* object = CreateUiObject(name, root_->transform());
    auto* rect = object->GetComponent<RectTransform>();
    rect->SetAnchors(anchor, anchor);
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition(position);
    auto* image = object->AddComponent<Image>();
    image->color = Vec4(1.0f, 1.0f, 1.0f, 0.35f);
    auto* area = object->AddComponent<PointerArea>();
    // The controls may outlive this component: they reach it only while it lives.
    Ref<VehiclePlayerInput> self(this);
    const auto set = [self, held](bool value) {
        if (VehiclePlayerInput* input = self.get()) input->*held = value;
    };
    area->onPointerDown.AddListener([set](const PointerEventData&) { set(true); });
    area->onPointerUp.AddListener([set](const PointerEventData&) { set(false); });
    return area;
}

float VehiclePlayerInput::WheelPointerAngle(const Vec2& screenPoint) const {
    PointerArea* wheel = wheel_.get();
    if (!wheel) return 0.0f;
    auto* rect = wheel->gameObject()->GetComponent<RectTransform>();
    const Vec2 d = screenPoint - rect->screenRect().center();
    // The centre has no direction, so the last angle is returned and the drag counts as no turn.
    if (d.x == 0.0f && d.y == 0.0f) return wheelGrabAngle_;
    return std::atan2(d.y, d.x) / kRadPerDegree;
}

void VehiclePlayerInput::UpdateScreenControls(bool show) {
    GameObject* root = root_.get();
    if (!root) return;
    const bool wheel = VehicleSettings::Instance().useSteeringWheelForSteering;
    // OnFrame calls this every frame, so SetActive and the release run only when the visibility
    // changes.
    if (root->activeSelf() != show) {
        root->SetActive(show);
        if (!show) ReleaseScreenControls();
    }
    if (!show) return;
    for (PointerArea* arrow : {left_.get(), right_.get()})
        if (arrow && arrow->gameObject()->activeSelf() == wheel) arrow->gameObject()->SetActive(!wheel);
    if (PointerArea* w = wheel_.get(); w && w->gameObject()->activeSelf() != wheel) {
        w->gameObject()->SetActive(wheel);
        if (!wheel) wheelHeld_ = false;
    }
}

void VehiclePlayerInput::ReleaseScreenControls() {
    // A hidden control gets no pointer-up, so nothing it held stays held.
    gasHeld_ = brakeHeld_ = handbrakeHeld_ = leftHeld_ = rightHeld_ = wheelHeld_ = false;
}

void VehiclePlayerInput::RemoveScreenControls() {
    if (GameObject* root = root_.get()) GameObject::Destroy(root);
    // Cleared along with destroying the root, so the checks on root_ stop using the controls at
    // once.
    root_.Reset();
    gas_.Reset();
    brake_.Reset();
    handbrake_.Reset();
    left_.Reset();
    right_.Reset();
    wheel_.Reset();
    ReleaseScreenControls();
}

}  // namespace dt
