/*
 * Keeps the driving display in step with the current car in two ways: events report indicators,
 * parts and changes of car, while speed, distance, the siren's presence and the exit button are
 * polled after the frame updates. ListenToCar attaches the listeners and remembers their owners,
 * and LeaveCar detaches from exactly those, so the two must stay paired. Car() caches one record
 * of the current car, which both share. The player's switches travel the other way, straight out
 * through the notification lists.
 */
#include "interaction/hud/CarCanvas.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/events/GlobalEvents.h"
#include "core/player/PlayerCar.h"
#include "platform/ui/TextFormat.h"
#include "vehicle/catalogue/CarSettings.h"
#include "vehicle/catalogue/CarStateHolder.h"

namespace drivetown {

namespace {
void SetToggle(dt::Toggle* toggle, bool on) {
    if (toggle) toggle->SetIsOnWithoutNotify(on);
}
}  // namespace

// NaN has to be caught first: it would pass through the clamp, and converting it to an integer is
// undefined. Both bounds fit in 32 bits, so the cast cannot overflow. For example, 12.9 gives 12
// and -0.5 gives 0.
std::int32_t CarCanvas::ShownNumber(float value) {
    if (std::isnan(value)) return 0;
    return static_cast<std::int32_t>(std::trunc(std::clamp(value, -999999.0f, 9999999.0f)));
}

const CarManager::Car* CarCanvas::Car() const {
    dt::GameObject* car = PlayerCar::Car();
    // Gathers the record only when the car differs, which keeps the calls made every frame cheap.
    // Before the first car both sides are null and the default record is returned, so callers get
    // a valid pointer and test its members or Exists().
    if (car != recordOf_.get()) {
        car_ = CarManager::Car(car);
        recordOf_ = car;
    }
    return &car_;
}

void CarCanvas::OnCreate() {
    if (!sirenToggle && sirenButton)
        sirenToggle = sirenButton->gameObject()->GetComponentInChildren<dt::Toggle>(true);
    // Subscribed here and not in OnEnable because OnPlayerCarChanged itself hides this object: a
    // subscription that ended on disable would miss the next car, and the display would stay
    // hidden.
    playerCarListener_ = PlayerCar::Follow<&CarCanvas::OnPlayerCarChanged>(this);
}

void CarCanvas::OnDestroy() {
    PlayerCar::Unfollow(playerCarListener_);
}

void CarCanvas::OnStart() {
    if (!camera) camera = dt::GameObject::FindFirst<CarCamera>(true);
}

void CarCanvas::OnPlayerCarChanged() {
    const bool inCar = PlayerCar::InCar();
    if (inCar) {
        dt::GameObject* car = PlayerCar::Car();
        odometer = car->GetComponentInChildren<Odometer>(true);
        const auto* holder = car->GetComponent<CarStateHolder>();
        if (holder && holder->state && steeringWheelImage)
            steeringWheelImage->SetSprite(holder->state->steeringWheelSprite);
        // Shown already: follow the new car from now on.
        if (isActiveAndEnabled() && listenedController_.get() != PlayerCar::Controller()) {
            // LeaveCar must come first. ListenToCar overwrites the remembered owners and listener
            // ids, after which the old car's listeners could no longer be removed.
            LeaveCar();
            ListenToCar();
        }
    }
    // A hidden canvas is attached to the car by OnEnable, which follows from this activation; the
    // branch above is only for one that is already shown.
    gameObject()->SetActive(inCar);
}

void CarCanvas::OnEnable() {
    if (dt::Image* touch = touchImage.get()) touch->SetEnabled(true);
    // kUnshown lies outside the range of ShownNumber, so the next OnLateFrame writes both texts
    // even when the readings are 0.
    shownSpeed = kUnshown;
    shownOdometer = kUnshown;
    ListenToCar();
}

void CarCanvas::ListenToCar() {
    const CarManager::Car* car = Car();
    // Without a car nothing is attached, and a later LeaveCar finds empty references and removes
    // nothing.
    if (!car->Exists()) return;
    odometer = car->gameObject()->GetComponentInChildren<Odometer>(true);
    if (dt::VehicleController* controller = car->controller.get()) {
        listenedController_ = controller;
        indicatorListener_ = controller->onIndicatorChanged.AddListener(
            [this](dt::IndicatorState state) { OnIndicatorChanged(state); });
        SetToggle(lightsToggle.get(), controller->highBeam);
    }
    if (CarBehaviour* behaviour = car->behaviour.get()) {
        listenedBehaviour_ = behaviour;
        // The part and state in the event are ignored and all parts are examined again, because
        // another door may still be open when one closes.
        partListener_ = behaviour->onCarPartStateChanged.AddListener(
            [this](CarPart*, bool) { UpdateOpenedDoorIndicator(); });
    }
    // Stored before the button is shown, so that OnLateFrame compares against this state and
    // reacts only to later changes.
    isSirenActive = SirenActiveNow();
    const Siren* siren = car->siren.get();
    SetToggle(sirenToggle.get(), siren && siren->Active());
    UpdateOpenedDoorIndicator();
    if (GUIGroup* button = sirenButton.get()) button->SetVisible(isSirenActive);
}

void CarCanvas::OnDisable() {
    if (dt::Image* touch = touchImage.get()) touch->SetEnabled(false);
    LeaveCar();
}

// Works from the remembered owners and not from Car(), which may already name the new car when
// this runs. Resetting them makes a second call harmless.
void CarCanvas::LeaveCar() {
    if (dt::VehicleController* controller = listenedController_.get())
        controller->onIndicatorChanged.RemoveListener(indicatorListener_);
    if (CarBehaviour* behaviour = listenedBehaviour_.get())
        behaviour->onCarPartStateChanged.RemoveListener(partListener_);
    listenedController_.Reset();
    listenedBehaviour_.Reset();
}

void CarCanvas::OnIndicatorChanged(dt::IndicatorState state) {
    // Any state other than Left or Right turns both toggles off.
    SetToggle(leftToggle.get(), state == dt::IndicatorState::Left);
    SetToggle(rightToggle.get(), state == dt::IndicatorState::Right);
}

void CarCanvas::UpdateOpenedDoorIndicator() {
    GUIGroup* indicator = openedDoorIndicator.get();
    if (!indicator) return;
    const CarManager::Car* car = Car();
    const CarBehaviour* behaviour = car ? car->behaviour.get() : nullptr;
    bool doorOpen = false;
    if (behaviour) {
        // TRUNK has the value 4, so only types 0 to 3 count: an open DOOR_RR (3) lights the
        // indicator, an open HOOD (5) does not.
        for (const dt::Ref<CarPart>& part : behaviour->parts) {
            // The four doors come first among the part types.
            if (part && static_cast<int>(part->type) < static_cast<int>(CarPartType::TRUNK) &&
                part->IsOpened())
                doorOpen = true;
        }
    }
    indicator->SetVisible(doorOpen);
}

// Answers whether the siren's object is active in the scene, which decides if its button is shown.
// Whether the siren is switched on is a separate matter, told by Active().
bool CarCanvas::SirenActiveNow() const {
    const CarManager::Car* car = Car();
    const Siren* siren = car ? car->siren.get() : nullptr;
    return siren && siren->gameObject()->activeInHierarchy();
}

void CarCanvas::OnLateFrame() {
    const CarManager::Car* car = Car();
    if (dt::Button* exit = carExitButton.get()) {
        const CarBehaviour* behaviour = car ? car->behaviour.get() : nullptr;
        const bool wanted = behaviour && car->controller && behaviour->IsCarPartOpened(CarPartType::DOOR_FL);
        // Compared first so that the button is switched only on a change and not on every frame.
        if (exit->gameObject()->activeSelf() != wanted) exit->gameObject()->SetActive(wanted);
    }
    if (const bool sirenNow = SirenActiveNow(); sirenNow != isSirenActive) {
        isSirenActive = sirenNow;
        if (GUIGroup* button = sirenButton.get()) button->SetVisible(sirenNow);
        const Siren* siren = car ? car->siren.get() : nullptr;
        SetToggle(sirenToggle.get(), siren && siren->Active());
    }
    const dt::VehicleController* controller = car ? car->controller.get() : nullptr;
    // With no controller the speed reads 0, so the last car's value does not linger.
    const std::int32_t speed = ShownNumber(controller ? controller->speed() : 0.0f);
    if (speed != shownSpeed) {
        shownSpeed = speed;
        if (dt::Text* text = speedText.get()) text->SetText(std::to_string(speed));
    }
    const Odometer* meter = odometer.get();
    const std::int32_t distance = ShownNumber(meter ? meter->PassedDistance : 0.0f);
    if (distance != shownOdometer) {
        shownOdometer = distance;
        if (dt::Text* text = odometerText.get()) text->SetText(dt::FormatText("{0:000000}", distance));
    }
}

void CarCanvas::OnExitCarButtonPressed() {
    const CarManager::Car* car = Car();
    EnterExitCar* enterExit = car ? car->enterExit.get() : nullptr;
    // Only announces that the player is leaving; the canvas hides later, when PlayerCar reports
    // the change.
    if (enterExit && enterExit->isPlayerIn) GlobalEvents::OnPlayerInCarStateChanged(false, enterExit);
}

void CarCanvas::OnChangeCameraButtonPressed() {
    if (CarCamera* carCamera = camera.get()) carCamera->NextCameraMode();
}

void CarCanvas::OnDrag(const dt::PointerEventData& event) {
    if (CarCamera* carCamera = camera.get()) carCamera->OnDrag(event);
}

void CarCanvas::OnLightsEnabled(bool on) {
    onLightsEnabled.Invoke(on);
}

void CarCanvas::OnLeftBlinkerEnabled(bool on) {
    onLeftBlinkerEnabled.Invoke(on);
}

void CarCanvas::OnRightBlinkerEnabled(bool on) {
    onRightBlinkerEnabled.Invoke(on);
}

void CarCanvas::OnEmergencyEnabled(bool on) {
    onEmergencyEnabled.Invoke(on);
}

void CarCanvas::OnHornEnabled(bool on) {
    onHornEnabled.Invoke(on);
}

void CarCanvas::OnSirenEnabled(bool on) {
    onSirenEnabled.Invoke(on);
}

}  // namespace drivetown
