#pragma once
// CarCanvas: the head-up display while the player drives: speed, odometer,
// the exit and camera buttons, the toggles of lights, indicators, hazard
// lights, horn and siren, and the opened-door indicator.
//
// It follows PlayerCar (subscribed from creation to destruction, so also while
// hidden): it shows exactly while the player sits in the current car, and on
// every change it takes that car's odometer and, for a car of the catalogue,
// its steering-wheel picture. While shown it follows the current car: its
// indicators (the left and right toggles), its parts (the opened-door
// indicator: any door open), its lights and siren. After all frame updates it
// writes the speed and the odometer, only when the whole number shown changes,
// and shows the exit button only while the driver's door is open. Toggles set
// from here do not notify their listeners, so showing a state never changes the
// car.
//
// The control switches (lights, indicators, hazard lights, horn, siren) are
// told to the listener lists below; the scene wires them to the game
// controller, which acts on the current car.
//
// Limits: shown numbers are clamped to [-999999, 9999999]; NaN shows 0.
#include <cstdint>
#include <limits>

#include "platform/engine/Component.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerArea.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "ui/GUIGroup.h"
#include "vehicle/camera/CarCamera.h"
#include "vehicle/fuel/Odometer.h"
#include "vehicle/player/CarManager.h"

namespace drivetown {

class CarCanvas : public dt::Component {
public:
    static constexpr std::int32_t kUnshown = std::numeric_limits<std::int32_t>::min();

    dt::Ref<CarCamera> camera;      // found on the first frame when not set
    dt::Ref<dt::Image> touchImage;  // the full-screen area that receives drags
    dt::Ref<dt::Button> carExitButton;
    dt::Ref<dt::Text> speedText;
    dt::Ref<dt::Text> odometerText;
    dt::Ref<dt::Toggle> lightsToggle;
    dt::Ref<dt::Toggle> leftToggle;
    dt::Ref<dt::Toggle> rightToggle;
    dt::Ref<GUIGroup> openedDoorIndicator;
    dt::Ref<GUIGroup> sirenButton;
    dt::Ref<dt::Image> steeringWheelImage;  // the current car's steering wheel, when it has one
    bool isSirenActive = false;
    dt::Ref<Odometer> odometer;       // the current car's
    dt::Ref<dt::Toggle> sirenToggle;  // inside sirenButton, found on creation when not set
    std::int32_t shownSpeed = kUnshown;
    std::int32_t shownOdometer = kUnshown;

    // A reading as the display shows it: NaN gives 0, otherwise clamped to
    // [-999999, 9999999] and truncated toward zero.
    static std::int32_t ShownNumber(float value);

    // The control switches as the player sets them, with the new on/off state.
    dt::Notification<bool> onLightsEnabled;
    dt::Notification<bool> onLeftBlinkerEnabled;
    dt::Notification<bool> onRightBlinkerEnabled;
    dt::Notification<bool> onEmergencyEnabled;
    dt::Notification<bool> onHornEnabled;
    dt::Notification<bool> onSirenEnabled;

    // Bound to the overlay's controls.
    void OnExitCarButtonPressed();
    void OnChangeCameraButtonPressed();
    void OnDrag(const dt::PointerEventData& event);
    void OnLightsEnabled(bool on);
    void OnLeftBlinkerEnabled(bool on);
    void OnRightBlinkerEnabled(bool on);
    void OnEmergencyEnabled(bool on);
    void OnHornEnabled(bool on);
    void OnSirenEnabled(bool on);

    void OnCreate() override;
    void OnEnable() override;
    void OnStart() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnLateFrame() override;

private:
    const CarManager::Car* Car() const;
    void OnPlayerCarChanged();
    void ListenToCar();
    void LeaveCar();
    void OnIndicatorChanged(dt::IndicatorState state);
    void UpdateOpenedDoorIndicator();
    bool SirenActiveNow() const;

    dt::Notification<>::ListenerId playerCarListener_ = 0;
    // Car()'s record, gathered again whenever PlayerCar names another car.
    mutable CarManager::Car car_;
    mutable dt::Ref<dt::GameObject> recordOf_;

    // What this canvas listens to on the car, to leave exactly that.
    dt::Ref<dt::VehicleController> listenedController_;
    dt::Notification<dt::IndicatorState>::ListenerId indicatorListener_ = 0;
    dt::Ref<CarBehaviour> listenedBehaviour_;
    dt::Notification<CarPart*, bool>::ListenerId partListener_ = 0;
};

}  // namespace drivetown
