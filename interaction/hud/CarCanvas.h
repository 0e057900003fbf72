#pragma once
// CarCanvas: the head-up display while the player drives: speed, odometer,
// the exit and camera buttons, the toggles of lights, indicators, hazard
// lights, horn and siren, and the opened-door indicator.
//
// The game controller activates it when the player gets in and deactivates it
// when they get out. When enabled it follows the current car: its indicators
// (the left and right toggles), its parts (the opened-door indicator: any door
// open), its lights and siren. After all frame updates it writes the speed and
// the odometer, only when the whole number shown changes, and shows the exit
// button only while the driver's door is open. Toggles set from here do not
// notify their listeners, so showing a state never changes the car.
//
// Limits: shown numbers are clamped to [-999999, 9999999]; NaN shows 0.
#include <cstdint>
#include <limits>

#include "core/controller/GameController.h"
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
    dt::Ref<dt::Image> steeringWheelImage;   // its picture is set by the game controller
    dt::Ref<GameController> gameController;  // found on creation when not set
    bool isSirenActive = false;
    dt::Ref<Odometer> odometer;       // the current car's
    dt::Ref<dt::Toggle> sirenToggle;  // inside sirenButton, found on creation when not set
    std::int32_t shownSpeed = kUnshown;
    std::int32_t shownOdometer = kUnshown;

    // A reading as the display shows it: NaN gives 0, otherwise clamped to
    // [-999999, 9999999] and truncated toward zero.
    static std::int32_t ShownNumber(float value);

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
    void OnLateFrame() override;

private:
    const CarManager::Car* Car() const;
    void OnIndicatorChanged(dt::IndicatorState state);
    void UpdateOpenedDoorIndicator();
    bool SirenActiveNow() const;
    void OnPlayerInCarStateChanged(bool playerInCar, EnterExitCar* car);

    // What this canvas listens to on the car, to leave exactly that.
    dt::Ref<dt::VehicleController> listenedController_;
    dt::Notification<dt::IndicatorState>::ListenerId indicatorListener_ = 0;
    dt::Ref<CarBehaviour> listenedBehaviour_;
    dt::Notification<CarPart*, bool>::ListenerId partListener_ = 0;
};
